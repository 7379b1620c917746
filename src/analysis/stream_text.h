// SPDX-License-Identifier: BSD-2-Clause
// The analysis of a byte stream as text for a terminal and as JSON.
#pragma once

#include <string>

#include "analysis/stream.h"

namespace analysis {

// ent's five lines in ent's precisions, the FIPS counts as rngtest gives
// them, the NIST table (one row per statistic: passed of applicable
// sequences, the acceptable range, the uniformity P-value), and the verdict
// line.
std::string stream_text(const StreamReport& report);

// One JSON object: bytes, entropy, chi_square, chi_square_percent, mean,
// monte_carlo_pi, serial_correlation, fips140_2 {successes, failures,
// monobit, poker, runs, long_run, continuous_run}, nist_sequence_bits,
// nist_sequences, nist [{test, statistic, applicable, passed, proportion,
// proportion_min, proportion_max, uniformity_p (null when not judged),
// corrected_uniformity_p (FFT only), proportion_ok, uniformity_ok, bins,
// p_values (null where not applicable)}], failed and verdict.
std::string stream_json(const StreamReport& report);

// One row of the NIST table.
std::string nist_row_text(const NistSummary& summary);

// "Verdict: all tests pass" or "Verdict: outside the acceptance range: ...".
std::string stream_verdict(const StreamReport& report);

// ent's text for the chi-square percentage: "less than 0.01", "more than
// 99.99" or the value with two decimals.
std::string ent_percent_text(double percent);

}  // namespace analysis
