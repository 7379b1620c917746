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
    static_cast<analysis::SecondLevel&>(s) = n;
    if (n.applicable == 0) s.proportion = s.proportion_min = s.proportion_max = NAN;
    if (!n.uniformity_judged) s.uniformity_p = NAN;
    s.corrected = n.applicable > 0 && !std::isnan(n.corrected_proportion);
    if (!s.corrected) {
      s.corrected_passed = 0;
      s.corrected_proportion = NAN;
    }
    if (!s.corrected || !n.uniformity_judged) s.corrected_uniformity_p = NAN;
    s.proportion_ok = n.proportion_ok();
    s.uniformity_ok = n.uniformity_ok();
    return s;
  };
  b.histogram_svg = [](const Summary& s) {
    analysis::NistSummary n;
    static_cast<analysis::SecondLevel&>(n) = s;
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
