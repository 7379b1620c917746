// SPDX-License-Identifier: BSD-2-Clause
// The SP 800-22 battery of the analysis as the evaluation's battery: the one
// place that knows the analysis's interface.
#include <cmath>
#include <memory>

#include "analysis/nist.h"
#include "analysis/svg.h"
#include "evaluation/battery.h"

namespace evaluation {

namespace {

struct NistBatteryWorkspace : BatteryWorkspace {
  explicit NistBatteryWorkspace(size_t bits) : workspace(bits) {}
  analysis::NistWorkspace workspace;
};

Battery make_nist_battery() {
  Battery b;
  b.name = "NIST SP 800-22";
  for (const analysis::NistStatistic& s : analysis::nist_statistics()) b.statistics.push_back({s.test, s.statistic});
  b.workspace = [](size_t bits) -> std::unique_ptr<BatteryWorkspace> {
    return std::make_unique<NistBatteryWorkspace>(bits);
  };
  b.run = [](const uint8_t* bytes, size_t, BatteryWorkspace* ws, double* p) {
    analysis::nist_run_all(bytes, &static_cast<NistBatteryWorkspace*>(ws)->workspace, p);
  };
  b.summarise = [](size_t index, const std::vector<double>& p_values) {
    const analysis::NistSummary n = analysis::nist_summarise(analysis::nist_statistics()[index], p_values);
    Summary s;
    s.test = n.test;
    s.statistic = n.statistic;
    s.sequences = n.sequences;
    s.applicable = n.applicable;
    s.passed = n.passed;
    s.proportion = n.applicable ? n.proportion : NAN;
    s.proportion_min = n.applicable ? n.proportion_min : NAN;
    s.proportion_max = n.applicable ? n.proportion_max : NAN;
    s.uniformity_judged = n.uniformity_judged;
    s.uniformity_p = n.uniformity_judged ? n.uniformity_p : NAN;
    s.corrected = n.applicable > 0 && !std::isnan(n.corrected_proportion);
    if (s.corrected) {
      s.corrected_passed = n.corrected_passed;
      s.corrected_proportion = n.corrected_proportion;
      s.corrected_uniformity_p = n.uniformity_judged ? n.corrected_uniformity_p : NAN;
    }
    s.proportion_ok = n.proportion_ok();
    s.uniformity_ok = n.uniformity_ok();
    for (int k = 0; k < 10; ++k) s.bins[k] = n.bins[k];
    return s;
  };
  b.histogram_svg = [](const Summary& s) {
    analysis::NistSummary n;
    n.test = s.test;
    n.statistic = s.statistic;
    n.sequences = s.sequences;
    n.applicable = s.applicable;
    for (int k = 0; k < 10; ++k) n.bins[k] = s.bins[k];
    return analysis::svg_p_value_histogram(n);
  };
  return b;
}

}  // namespace

const Battery& nist_battery() {
  static const Battery battery = make_nist_battery();
  return battery;
}

}  // namespace evaluation
