// SPDX-License-Identifier: BSD-2-Clause
// Self-contained HTML reports (inline SVG and CSS, nothing fetched, no
// scripts) of a stream analysis and of an avalanche run. Every section is a
// <section> with an id, so that readers and tests can find it.
#pragma once

#include <string>

#include "analysis/avalanche.h"
#include "analysis/stream.h"

namespace analysis {

// Sections "byte-statistics", "byte-histogram", "fips140-2", "nist" and
// "nist-histograms"; `source` names the input in the title.
std::string stream_report_html(const StreamReport& report, const std::string& source);

// Sections "avalanche-summary", "plaintext-matrix", "key-matrix",
// "aes-plaintext-matrix" and "aes-key-matrix".
std::string avalanche_report_html(const AvalancheReport& report);

// The text summary of an avalanche run, one line per matrix.
std::string avalanche_text(const AvalancheReport& report);

// "Verdict: ..." of an avalanche run: a matrix passes when its chi-square
// p-value is at least kAvalancheAlpha; the verdict names those that do not.
constexpr double kAvalancheAlpha = 0.0001;
std::string avalanche_verdict(const AvalancheReport& report);
// The run as one JSON object: its inputs, the verdict and the four matrices
// with their counts (what `sorvex-cli avalanche --json` prints).
std::string avalanche_json(const AvalancheReport& report);
// True when every matrix passes.
bool avalanche_passed(const AvalancheReport& report);

// One colour span for all heat maps of a run: the largest deviation found,
// and at least three standard deviations of a cell's sampling error.
double avalanche_colour_span(const AvalancheReport& report);

}  // namespace analysis
