// The SP 800-22 battery of the analysis as the evaluation's battery: the one
// place that knows the analysis's interface.
#include <cmath>
#include <memory>

#include "analysis/fft.h"
#include "analysis/nist.h"
#include "analysis/svg.h"
#include "evaluation/battery.h"

namespace evaluation {

namespace {

struct NistBatteryWorkspace : BatteryWorkspace {
  explicit NistBatteryWorkspace(size_t n) : plan(n), bits(n) {}
  analysis::RealFftPlan plan;
  std::vector<uint8_t> bits;
  std::vector<double> values;
  std::vector<std::complex<double>> fft;
};

Battery make_nist_battery() {
  Battery b;
  b.name = "NIST SP 800-22";
  b.statistics = {{"Frequency", ""}, {"BlockFrequency", ""}, {"CumulativeSums", "forward"},
                  {"CumulativeSums", "reverse"}, {"Runs", ""}, {"LongestRun", ""}, {"FFT", ""},
                  {"ApproximateEntropy", ""}, {"Serial", "1"}, {"Serial", "2"}, {"LinearComplexity", ""}};
  b.workspace = [](size_t n) -> std::unique_ptr<BatteryWorkspace> {
    return std::make_unique<NistBatteryWorkspace>(n);
  };
  b.run = [](const uint8_t* bytes, size_t n, BatteryWorkspace* base, double* p) {
    auto* w = static_cast<NistBatteryWorkspace*>(base);
    uint8_t* bits = w->bits.data();
    for (size_t i = 0; i < n; ++i) bits[i] = (bytes[i >> 3] >> (7 - (i & 7))) & 1;
    p[0] = analysis::nist_frequency(bits, n);
    p[1] = analysis::nist_block_frequency(bits, n, 128);
    p[2] = analysis::nist_cumulative_sums(bits, n, true);
    p[3] = analysis::nist_cumulative_sums(bits, n, false);
    p[4] = analysis::nist_runs(bits, n);
    p[5] = analysis::nist_longest_run(bits, n);
    p[6] = analysis::nist_dft(bits, n, w->plan, &w->values, &w->fft);
    p[7] = analysis::nist_approximate_entropy(bits, n, 10);
    analysis::nist_serial(bits, n, 16, &p[8], &p[9]);
    p[10] = analysis::nist_linear_complexity(bits, n, 500);
  };
  b.summarise = [](size_t index, const std::vector<double>& p_values) {
    static const char* const names[] = {"Frequency", "BlockFrequency", "CumulativeSums", "CumulativeSums",
                                        "Runs",      "LongestRun",     "FFT",            "ApproximateEntropy",
                                        "Serial",    "Serial",         "LinearComplexity"};
    static const char* const statistics[] = {"", "", "forward", "reverse", "", "", "", "", "1", "2", ""};
    std::vector<double> applicable;
    for (double p : p_values)
      if (!std::isnan(p)) applicable.push_back(p);
    const analysis::NistSummary n = analysis::nist_summarise(names[index], applicable);
    Summary s;
    s.test = names[index];
    s.statistic = statistics[index];
    s.sequences = p_values.size();
    s.applicable = n.sequences;
    s.passed = n.passed;
    s.proportion = n.sequences ? n.proportion : NAN;
    s.proportion_min = n.sequences ? n.proportion_min : NAN;
    s.proportion_max = n.sequences ? n.proportion_max : NAN;
    s.uniformity_judged = n.uniformity_judged;
    s.uniformity_p = n.uniformity_judged ? n.uniformity_p : NAN;
    s.proportion_ok = n.sequences == 0 || n.proportion_ok();
    s.uniformity_ok = n.uniformity_ok();
    for (int k = 0; k < 10; ++k) s.bins[k] = n.bins[k];
    return s;
  };
  b.histogram_svg = [](const Summary& s) {
    analysis::NistSummary n;
    n.test = s.test;
    n.sequences = s.applicable;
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
