// SPDX-License-Identifier: BSD-2-Clause
// The fifteen tests of NIST SP 800-22 rev1a, "A Statistical Test Suite for
// Random and Pseudorandom Number Generators for Cryptographic Applications",
// with the parameters of the reference suite's (sts-2.1.2) default run: 188
// p-values per sequence, in the order of the suite's final report; and the
// second-level assessment of many sequences (proportion passing and
// uniformity of the p-values, section 4.2).
//
// The battery is a table of tests (nist_tests()): one row per test with its
// name, the number of p-values it gives, its minimum sequence length and its
// function. A statistic that does not apply to a sequence (too short, or too
// few cycles for the random excursions) is NaN for that sequence.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/fft.h"
#include "analysis/second_level.h"

namespace analysis {

constexpr size_t kNistSequenceBits = 1000000;
constexpr double kNistAlpha = 0.01;
// Uniformity is judged from this many applicable sequences on.
constexpr size_t kNistUniformityMinimum = 55;
constexpr double kNistUniformityThreshold = 0.0001;

// One of the 188 statistics: the test's name as the suite's report writes it
// and the statistic within the test: the template's bits, the state ("-4",
// "+1"), "forward" or "reverse", "1" or "2", or empty where a test gives one
// p-value.
struct NistStatistic {
  std::string test;
  std::string statistic;
};

// "CumulativeSums forward", "Frequency": the statistic's name on one line.
std::string nist_label(const NistStatistic& statistic);

// All 188 statistics in report order.
const std::vector<NistStatistic>& nist_statistics();

// What the tests of sequences of one length share and only read: the
// transform's plan and tables.
class NistPlan;

// What one thread needs to test sequences of bits() bits.
class NistWorkspace {
 public:
  explicit NistWorkspace(size_t bits);
  // Shares `plan` (made for the same length) with other workspaces.
  explicit NistWorkspace(std::shared_ptr<const NistPlan> plan);
  ~NistWorkspace();
  NistWorkspace(const NistWorkspace&) = delete;
  NistWorkspace& operator=(const NistWorkspace&) = delete;
  size_t bits() const;
  const std::shared_ptr<const NistPlan>& plan() const { return plan_; }

  struct Buffers;
  Buffers& buffers() { return *buffers_; }

 private:
  std::shared_ptr<const NistPlan> plan_;
  std::unique_ptr<Buffers> buffers_;
};

std::shared_ptr<const NistPlan> make_nist_plan(size_t bits);

// One test of the battery. `run` writes `statistics` p-values of the
// sequence loaded in the workspace; it is called only when the sequence has
// at least `min_bits` bits.
struct NistTest {
  const char* name;
  size_t statistics;
  size_t min_bits;
  void (*run)(NistWorkspace* workspace, double* p_values);
};
const std::vector<NistTest>& nist_tests();

// Loads one sequence of ws->bits() bits for the tests' `run` functions.
void nist_load_sequence(const uint8_t* bytes, NistWorkspace* ws);

// All p-values of one sequence of ws->bits() bits in `bytes` (most
// significant bit first), nist_statistics().size() of them in report order;
// NaN where a statistic does not apply.
void nist_run_all(const uint8_t* bytes, NistWorkspace* ws, double* p_values);

// The second-level assessment of one statistic over many sequences, judged
// as SP 800-22 does: the DFT test by its corrected counts (see
// nist_dft_corrected_p), every other statistic by its own.
struct NistSummary : SecondLevel {
  std::string label() const { return nist_label({test, statistic}); }
  double judged_proportion() const {
    return corrected_proportion == corrected_proportion ? corrected_proportion : proportion;
  }
  bool proportion_ok() const {
    return applicable == 0 || (judged_proportion() >= proportion_min && judged_proportion() <= proportion_max);
  }
  bool uniformity_ok() const { return !uniformity_judged || judged_uniformity_p() >= kNistUniformityThreshold; }
  bool ok() const { return proportion_ok() && uniformity_ok(); }
};

// NaN entries of `p_values` are skipped (not applicable).
NistSummary nist_summarise(const NistStatistic& statistic, const std::vector<double>& p_values);

// The chance that random data puts this statistic outside its range: its
// proportion outside the interval (binomial, 1 - alpha, over the applicable
// sequences) or, where judged, its uniformity P below 0.0001.
double nist_flag_probability(const NistSummary& summary);

// With 188 statistics random data puts a few outside their range; the
// battery as a whole is outside its range when the number that are is one
// random data reaches with probability below kNistBatteryThreshold (the
// count's distribution from nist_flag_probability of each).
constexpr double kNistBatteryThreshold = 0.0001;
struct NistBatteryJudgement {
  size_t flagged = 0;       // statistics outside their range
  double expected = 0.0;    // how many random data puts outside
  double probability = 1.0; // P(at least `flagged`) for random data
  bool ok() const { return probability >= kNistBatteryThreshold; }
};
NistBatteryJudgement nist_judge_battery(const std::vector<NistSummary>& summaries);

// Per test, its statistics' p-value bins and counts added up (for the
// histograms: one picture per test); proportions and uniformity are left NaN.
std::vector<NistSummary> nist_pool_by_test(const std::vector<NistSummary>& summaries);

// The DFT test's p-values are not uniform on random data: the statistic's
// reference variance n p (1 - p) / 4 (p = 0.95) is too small. This gives the
// p-value of the same count of moduli under the variance n p (1 - p) / 3.8
// that Kim, Umeno and Hasegawa (2004) measured, so that the test's
// proportion and uniformity can be judged beside the reference ones.
double nist_dft_corrected_p(double reference_p, size_t bits);

// The tests on a sequence held one bit per byte (0 or 1), with the parameters
// given: the document's worked examples use other parameters than the
// battery's defaults.
double nist_frequency(const uint8_t* bits, size_t n);
double nist_block_frequency(const uint8_t* bits, size_t n, size_t block);
// forward = true: partial sums from the first bit on; false: from the last.
double nist_cumulative_sums(const uint8_t* bits, size_t n, bool forward);
double nist_runs(const uint8_t* bits, size_t n);
// Block length 8, 128 or 10^4 as the sequence length asks (at least 128 bits).
double nist_longest_run(const uint8_t* bits, size_t n);
double nist_rank(const uint8_t* bits, size_t n);
double nist_dft(const uint8_t* bits, size_t n);
double nist_non_overlapping_template(const uint8_t* bits, size_t n, const std::string& templ, size_t blocks);
double nist_overlapping_template(const uint8_t* bits, size_t n);
double nist_universal(const uint8_t* bits, size_t n);
double nist_approximate_entropy(const uint8_t* bits, size_t n, unsigned m);
// The two p-values of the serial test with pattern length m.
void nist_serial(const uint8_t* bits, size_t n, unsigned m, double* p1, double* p2);
double nist_linear_complexity(const uint8_t* bits, size_t n, size_t block);
// p-values of the eight states -4..-1, +1..+4 (NaN with too few cycles).
void nist_random_excursions(const uint8_t* bits, size_t n, double p[8]);
// p-values of the eighteen states -9..-1, +1..+9 (NaN with too few cycles).
void nist_random_excursions_variant(const uint8_t* bits, size_t n, double p[18]);

// Linear complexity of `bits` by the Berlekamp-Massey algorithm (at most 4096 bits).
unsigned linear_complexity(const uint8_t* bits, size_t n);
// The linear complexities of the n / block consecutive blocks of `bits`, as
// the linear complexity test computes them (many blocks at once).
std::vector<unsigned> nist_block_linear_complexities(const uint8_t* bits, size_t n, size_t block);
// The linear complexity test's p-value from its seven class counts.
double nist_linear_complexity_from_counts(const uint64_t counts[7]);

}  // namespace analysis
