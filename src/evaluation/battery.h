// SPDX-License-Identifier: BSD-2-Clause
// The statistical battery an evaluation runs on each derived sequence, as a
// parameter: the evaluation sees only a list of statistics, a per-thread
// workspace for one sequence length, the p-values of one sequence and the
// second-level summary of one statistic over many sequences. The SP 800-22
// battery is nist_battery(); tests use small batteries of their own.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/second_level.h"

namespace evaluation {

// One p-value of the battery: the test's name and the statistic within it
// (template, state, direction; empty where a test gives one p-value).
struct Statistic {
  std::string test;
  std::string statistic;
};

// The second-level assessment of one statistic over many sequences (the
// proportion passing at alpha 0.01 and the uniformity of the p-values), with
// the battery's verdict on it. Where the battery judges a statistic under a
// corrected distribution of its p-values, `corrected` is set and the
// corrected counts judge it; NaN stands where nothing applied.
struct Summary : analysis::SecondLevel {
  bool corrected = false;
  bool proportion_ok = true;
  bool uniformity_ok = true;
  bool ok() const { return proportion_ok && uniformity_ok; }
  double judged_proportion() const { return corrected ? corrected_proportion : proportion; }
  size_t judged_passed() const { return corrected ? corrected_passed : passed; }
};

// What one thread needs to test sequences of one length.
class BatteryWorkspace {
 public:
  virtual ~BatteryWorkspace() = default;
};

struct Battery {
  std::string name;                   // written into the results: runs merge only under the same battery
  std::vector<Statistic> statistics;  // in report order
  // A workspace for sequences of `bits` bits.
  std::function<std::unique_ptr<BatteryWorkspace>(size_t bits)> workspace;
  // All statistics.size() p-values of the sequence of `bits` bits in `bytes`
  // (most significant bit first); NaN where a statistic does not apply.
  std::function<void(const uint8_t* bytes, size_t bits, BatteryWorkspace* ws, double* p_values)> run;
  // Statistic `index` over the p-values of many sequences (NaN skipped).
  std::function<Summary(size_t index, const std::vector<double>& p_values)> summarise;
  // The p-value histogram of a summary as an SVG picture, for the report.
  std::function<std::string(const Summary&)> histogram_svg;
};

// NIST SP 800-22 as the analysis provides it (src/analysis/nist.h).
const Battery& nist_battery();

}  // namespace evaluation
