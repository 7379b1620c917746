// SPDX-License-Identifier: BSD-2-Clause
// The pictures of the analysis as SVG documents: they are inlined in the HTML
// reports and drawn by the bench's analysis window, so both show the same.
#pragma once

#include <string>
#include <vector>

#include "analysis/avalanche.h"
#include "analysis/byte_stats.h"
#include "analysis/nist.h"

namespace analysis {

// Counts of the 256 byte values as bars, with the expected count as a line
// and a band of two standard deviations around it. When the counts lie far
// from zero the count axis is cut (it starts at a round value below the
// smallest count, marked by a break on the axis and named in the legend).
std::string svg_byte_histogram(const ByteStatistics& stats);

// The test's p-values in ten bins of width 0.1, with the expected count per bin.
std::string svg_p_value_histogram(const NistSummary& summary);

// The 128 x 128 probabilities of a SAC matrix (rows: flipped input bit,
// columns: output bit) on a diverging colour scale centred on 0.5, with the
// scale beside it spanning 0.5 ± `span`.
std::string svg_sac_heatmap(const SacMatrix& matrix, double span);

// Round axis values: the multiples of a step of 1, 2 or 5 times a power of ten
// from the largest multiple at or below `low` to the smallest at or above
// `high`, about `count` steps apart (at least one step, ends included).
// `whole` keeps the step at 1 or more, for counts.
std::vector<double> axis_ticks(double low, double high, int count, bool whole);

// Text with &, <, >, " and ' replaced by entities.
std::string xml_escape(const std::string& text);

}  // namespace analysis
