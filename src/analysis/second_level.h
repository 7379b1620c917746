// SPDX-License-Identifier: BSD-2-Clause
// What the second-level assessment of one statistic over many sequences
// counts: how many p-values passed at alpha, the proportion and its
// acceptable range, and the uniformity of the p-values over ten bins; also
// under a corrected distribution of the p-values where one judges the
// statistic (SP 800-22's DFT test). The SP 800-22 summary and the
// evaluation's battery summary each judge these counts in their own way.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>

namespace analysis {

struct SecondLevel {
  std::string test;
  std::string statistic;          // template, state or direction; empty where a test gives one p-value
  size_t sequences = 0;           // sequences run
  size_t applicable = 0;          // of those, where the statistic applied
  size_t passed = 0;              // applicable with p-value >= alpha
  double proportion = 0.0;        // passed / applicable
  double proportion_min = 0.0;    // acceptable proportions: p_hat -+ 3 sqrt(p_hat (1 - p_hat) / applicable),
  double proportion_max = 0.0;    // p_hat = 1 - alpha
  double uniformity_p = 0.0;      // chi-square of the p-values over ten bins (NaN when not judged)
  // The same under the corrected distribution; NaN where there is none.
  size_t corrected_passed = 0;
  double corrected_proportion = NAN;
  double corrected_uniformity_p = NAN;
  bool uniformity_judged = false;  // enough applicable sequences
  unsigned bins[10] = {};          // p-values in [0, 0.1), ..., [0.9, 1]

  double judged_uniformity_p() const {
    return corrected_uniformity_p == corrected_uniformity_p ? corrected_uniformity_p : uniformity_p;
  }
};

}  // namespace analysis
