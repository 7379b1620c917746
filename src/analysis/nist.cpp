// SPDX-License-Identifier: BSD-2-Clause
#include "analysis/nist.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "analysis/nist_internal.h"
#include "analysis/nist_tests.h"
#include "analysis/special.h"

namespace analysis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The battery's parameters (the reference suite's defaults).
constexpr size_t kBlockFrequencyBlock = 128;
constexpr unsigned kTemplateBits = 9;
constexpr size_t kTemplateBlocks = 8;
constexpr unsigned kApproximateEntropyM = 10;
constexpr unsigned kSerialM = 16;
constexpr size_t kLinearComplexityBlock = 500;

bool aperiodic(unsigned t, unsigned m) {
  // No proper prefix of the template equals its suffix of the same length.
  for (unsigned shift = 1; shift < m; ++shift) {
    const unsigned keep = m - shift;
    const unsigned mask = (1u << keep) - 1;
    if ((t >> shift) == (t & mask)) return false;
  }
  return true;
}

std::vector<uint16_t> make_templates() {
  std::vector<uint16_t> t;
  for (unsigned v = 0; v < (1u << kTemplateBits); ++v) {
    if (aperiodic(v, kTemplateBits)) t.push_back(static_cast<uint16_t>(v));
  }
  return t;
}

NistBits& sequence(NistWorkspace* w) { return w->buffers().seq; }

void run_frequency(NistWorkspace* w, double* p) { p[0] = nist_frequency(sequence(w)); }
void run_block_frequency(NistWorkspace* w, double* p) { p[0] = nist_block_frequency(sequence(w), kBlockFrequencyBlock); }
void run_cumulative_sums(NistWorkspace* w, double* p) { nist_cumulative_sums(sequence(w), &p[0], &p[1]); }
void run_runs(NistWorkspace* w, double* p) { p[0] = nist_runs(sequence(w)); }
void run_longest_run(NistWorkspace* w, double* p) { p[0] = nist_longest_run(sequence(w)); }
void run_rank(NistWorkspace* w, double* p) { p[0] = nist_rank(sequence(w)); }
void run_dft(NistWorkspace* w, double* p) {
  NistWorkspace::Buffers& b = w->buffers();
  p[0] = nist_dft(b.seq, w->plan()->fft(), &b.fft);
}
void run_non_overlapping(NistWorkspace* w, double* p) {
  nist_non_overlapping(sequence(w), kTemplateBits, w->plan()->template_index(), nist_templates().size(),
                       kTemplateBlocks, p);
}
void run_overlapping(NistWorkspace* w, double* p) { p[0] = nist_overlapping(sequence(w)); }
void run_universal(NistWorkspace* w, double* p) {
  p[0] = nist_universal(sequence(w), w->plan()->log2_table(), NistPlan::kLogTable, &w->buffers().table);
}
// The shared walk and pattern counts of the loaded sequence.
const NistWalk& walk_of(NistWorkspace* w) {
  NistWorkspace::Buffers& b = w->buffers();
  if (!b.have_walk) nist_walk(b.seq, &b.walk);
  b.have_walk = true;
  return b.walk;
}
constexpr unsigned kSharedCountBits = 16;
static_assert(kApproximateEntropyM + 1 <= kSharedCountBits && kSerialM <= kSharedCountBits, "counts fold down only");
const std::vector<uint32_t>& counts16_of(NistWorkspace* w) {
  NistWorkspace::Buffers& b = w->buffers();
  if (!b.have_counts16) nist_pattern_counts(b.seq, kSharedCountBits, &b.counts16);
  b.have_counts16 = true;
  return b.counts16;
}

void run_approximate_entropy(NistWorkspace* w, double* p) {
  std::vector<uint32_t>& counts = w->buffers().counts;
  nist_fold_counts(counts16_of(w), kApproximateEntropyM + 1, &counts);
  p[0] = nist_approximate_entropy_of_counts(counts, kApproximateEntropyM, sequence(w).n);
}
void run_random_excursions(NistWorkspace* w, double* p) { nist_random_excursions(walk_of(w), sequence(w).n, p); }
void run_random_excursions_variant(NistWorkspace* w, double* p) {
  nist_random_excursions_variant(walk_of(w), sequence(w).n, p);
}
void run_serial(NistWorkspace* w, double* p) {
  std::vector<uint32_t>& counts = w->buffers().counts;
  nist_fold_counts(counts16_of(w), kSerialM, &counts);
  nist_serial_of_counts(counts, kSerialM, sequence(w).n, &p[0], &p[1]);
}
void run_linear_complexity(NistWorkspace* w, double* p) {
  p[0] = nist_linear_complexity(sequence(w), kLinearComplexityBlock);
}

std::vector<NistStatistic> make_statistics() {
  std::vector<NistStatistic> all;
  for (const NistTest& t : nist_tests()) {
    const std::string name = t.name;
    for (size_t i = 0; i < t.statistics; ++i) {
      std::string statistic;
      if (name == "CumulativeSums") statistic = i == 0 ? "forward" : "reverse";
      else if (name == "NonOverlappingTemplate") statistic = nist_template_text(nist_templates()[i]);
      else if (name == "RandomExcursions") statistic = format_state(i < 4 ? static_cast<int>(i) - 4 : static_cast<int>(i) - 3);
      else if (name == "RandomExcursionsVariant") statistic = format_state(i < 9 ? static_cast<int>(i) - 9 : static_cast<int>(i) - 8);
      else if (name == "Serial") statistic = i == 0 ? "1" : "2";
      all.push_back({name, statistic});
    }
  }
  return all;
}

}  // namespace

std::string format_state(int x) { return (x > 0 ? "+" : "") + std::to_string(x); }

const std::vector<uint16_t>& nist_templates() {
  static const std::vector<uint16_t> templates = make_templates();
  return templates;
}

std::string nist_template_text(uint16_t t) {
  std::string s;
  for (int k = static_cast<int>(kTemplateBits) - 1; k >= 0; --k) s += ((t >> k) & 1) ? '1' : '0';
  return s;
}

// The minimum lengths are the input sizes SP 800-22 recommends for each test
// (its sections 2.x.7), where the suite itself runs any length.
const std::vector<NistTest>& nist_tests() {
  static const std::vector<NistTest> tests = {
      {"Frequency", 1, 100, run_frequency},
      {"BlockFrequency", 1, 128, run_block_frequency},
      {"CumulativeSums", 2, 100, run_cumulative_sums},
      {"Runs", 1, 100, run_runs},
      {"LongestRun", 1, 128, run_longest_run},
      {"Rank", 1, 38912, run_rank},
      {"FFT", 1, 1000, run_dft},
      {"NonOverlappingTemplate", 148, kTemplateBlocks * kTemplateBits, run_non_overlapping},
      {"OverlappingTemplate", 1, 1000000, run_overlapping},
      {"Universal", 1, 387840, run_universal},
      {"ApproximateEntropy", 1, 65536, run_approximate_entropy},  // m < log2(n) - 5
      {"RandomExcursions", 8, 1000000, run_random_excursions},
      {"RandomExcursionsVariant", 18, 1000000, run_random_excursions_variant},
      {"Serial", 2, 524288, run_serial},  // m < log2(n) - 2
      {"LinearComplexity", 1, 1000000, run_linear_complexity},
  };
  return tests;
}

const std::vector<NistStatistic>& nist_statistics() {
  static const std::vector<NistStatistic> all = make_statistics();
  return all;
}

std::string nist_label(const NistStatistic& s) { return s.statistic.empty() ? s.test : s.test + " " + s.statistic; }

NistBits nist_load(const uint8_t* bytes, size_t n, std::vector<uint8_t>* store) {
  const size_t whole = n / 8;
  store->assign((n + kNistWrapBits) / 8 + 24, 0);
  uint8_t* out = store->data();
  std::memcpy(out, bytes, (n + 7) / 8);
  if (n % 8) out[whole] &= static_cast<uint8_t>(0xFF00u >> (n % 8));
  // Bits n .. n + kNistWrapBits - 1 repeat the sequence from its start.
  for (size_t k = 0; k < kNistWrapBits && n > 0; ++k) {
    const size_t from = k % n;
    const unsigned bit = (bytes[from >> 3] >> (7 - (from & 7))) & 1u;
    const size_t to = n + k;
    if (bit) out[to >> 3] |= static_cast<uint8_t>(0x80u >> (to & 7));
  }
  return NistBits{out, n};
}

NistBits nist_load_bits(const uint8_t* bits, size_t n, std::vector<uint8_t>* store) {
  std::vector<uint8_t> packed((n + 7) / 8, 0);
  for (size_t i = 0; i < n; ++i) {
    if (bits[i]) packed[i >> 3] |= static_cast<uint8_t>(0x80u >> (i & 7));
  }
  return nist_load(packed.data(), n, store);
}

NistPlan::NistPlan(size_t bits) : bits_(bits), fft_(bits), log2_(kLogTable) {
  log2_[0] = 0.0;
  for (size_t d = 1; d < kLogTable; ++d) log2_[d] = std::log(static_cast<double>(d)) / std::log(2.0);
  std::fill(template_index_, template_index_ + 512, int16_t{-1});
  const std::vector<uint16_t>& t = nist_templates();
  for (size_t i = 0; i < t.size(); ++i) template_index_[t[i]] = static_cast<int16_t>(i);
}

std::shared_ptr<const NistPlan> make_nist_plan(size_t bits) { return std::make_shared<const NistPlan>(bits); }

NistWorkspace::NistWorkspace(size_t bits) : NistWorkspace(make_nist_plan(bits)) {}
NistWorkspace::NistWorkspace(std::shared_ptr<const NistPlan> plan)
    : plan_(std::move(plan)), buffers_(new Buffers) {}
NistWorkspace::~NistWorkspace() = default;
size_t NistWorkspace::bits() const { return plan_->bits(); }

void nist_load_sequence(const uint8_t* bytes, NistWorkspace* ws) {
  NistWorkspace::Buffers& b = ws->buffers();
  b.seq = nist_load(bytes, ws->bits(), &b.store);
  b.have_walk = false;
  b.have_counts16 = false;
}

void nist_run_all(const uint8_t* bytes, NistWorkspace* ws, double* p) {
  const size_t n = ws->bits();
  nist_load_sequence(bytes, ws);
  for (const NistTest& t : nist_tests()) {
    if (n >= t.min_bits) {
      t.run(ws, p);
    } else {
      std::fill(p, p + t.statistics, kNaN);
    }
    p += t.statistics;
  }
}

namespace {

// Kim, Umeno and Hasegawa (2004) measured the variance of the DFT test's
// count of moduli below the threshold as n p (1 - p) / 3.8, where the test
// assumes n p (1 - p) / 4. On 10^4 sequences of 10^6 bits of /dev/urandom
// the reference p-values give uniformity P 0.0055 and 98.69% passing (below
// the range), the corrected ones 0.12 and 98.94%; of 2^20 bits 0.014 and
// 98.75% against 0.52 and 98.95%.
constexpr double kDftVarianceRatio = 3.8 / 4.0;

// x >= 0 with erfc(x) = p, by bisection.
double erfc_inverse(double p) {
  if (p >= 1.0) return 0.0;
  if (p <= 0.0) return std::numeric_limits<double>::infinity();
  double lo = 0.0, hi = 30.0;
  for (int i = 0; i < 200 && hi - lo > 1e-15 * hi; ++i) {
    const double mid = 0.5 * (lo + hi);
    (std::erfc(mid) > p ? lo : hi) = mid;
  }
  return 0.5 * (lo + hi);
}

void chi_square_of_bins(NistSummary* s, const unsigned bins[10], double* uniformity) {
  const double expected = static_cast<double>(s->applicable) / 10.0;
  double chi = 0.0;
  for (int i = 0; i < 10; ++i) chi += (bins[i] - expected) * (bins[i] - expected) / expected;
  *uniformity = igamc(9.0 / 2.0, chi / 2.0);
}

int bin_of(double p) { return std::max(0, std::min(9, static_cast<int>(std::floor(p * 10.0)))); }

}  // namespace

double nist_dft_corrected_p(double reference_p, size_t /*bits*/) {
  if (std::isnan(reference_p)) return reference_p;
  return std::erfc(erfc_inverse(reference_p) * std::sqrt(kDftVarianceRatio));
}

NistSummary nist_summarise(const NistStatistic& statistic, const std::vector<double>& p_values) {
  NistSummary s;
  s.test = statistic.test;
  s.statistic = statistic.statistic;
  s.sequences = p_values.size();
  const bool dft = statistic.test == "FFT";
  unsigned corrected_bins[10] = {};
  for (double p : p_values) {
    if (std::isnan(p)) continue;
    ++s.applicable;
    if (p >= kNistAlpha) ++s.passed;
    ++s.bins[bin_of(p)];
    if (dft) {
      const double corrected = nist_dft_corrected_p(p, 0);
      ++corrected_bins[bin_of(corrected)];
      if (corrected >= kNistAlpha) ++s.corrected_passed;
    }
  }
  s.proportion = kNaN;
  s.proportion_min = kNaN;
  s.proportion_max = kNaN;
  s.uniformity_p = kNaN;
  s.corrected_proportion = kNaN;
  s.corrected_uniformity_p = kNaN;
  if (s.applicable == 0) return s;
  const double m = static_cast<double>(s.applicable);
  s.proportion = static_cast<double>(s.passed) / m;
  if (dft) s.corrected_proportion = static_cast<double>(s.corrected_passed) / m;
  const double p_hat = 1.0 - kNistAlpha;
  s.proportion_min = p_hat - 3.0 * std::sqrt(p_hat * kNistAlpha / m);
  s.proportion_max = p_hat + 3.0 * std::sqrt(p_hat * kNistAlpha / m);
  s.uniformity_judged = s.applicable >= kNistUniformityMinimum;
  if (!s.uniformity_judged) return s;
  chi_square_of_bins(&s, s.bins, &s.uniformity_p);
  if (dft) chi_square_of_bins(&s, corrected_bins, &s.corrected_uniformity_p);
  return s;
}

double nist_flag_probability(const NistSummary& s) {
  if (s.applicable == 0) return 0.0;
  // Binomial(m, 1 - alpha) outside [m lo, m hi], summed in logs.
  const double m = static_cast<double>(s.applicable);
  const double lq = std::log(1.0 - kNistAlpha), la = std::log(kNistAlpha);
  double outside = 0.0;
  for (size_t k = 0; k <= s.applicable; ++k) {
    const double proportion = static_cast<double>(k) / m;
    if (proportion >= s.proportion_min && proportion <= s.proportion_max) continue;
    const double kd = static_cast<double>(k);
    const double log_pmf = std::lgamma(m + 1) - std::lgamma(kd + 1) - std::lgamma(m - kd + 1) + kd * lq + (m - kd) * la;
    outside += std::exp(log_pmf);
  }
  outside = std::min(outside, 1.0);
  if (!s.uniformity_judged) return outside;
  return 1.0 - (1.0 - outside) * (1.0 - kNistUniformityThreshold);
}

NistBatteryJudgement nist_judge_battery(const std::vector<NistSummary>& summaries) {
  NistBatteryJudgement j;
  // The distribution of the number of flagged statistics (independent flags).
  std::vector<double> count(summaries.size() + 1, 0.0);
  count[0] = 1.0;
  size_t seen = 0;
  for (const NistSummary& s : summaries) {
    const double q = nist_flag_probability(s);
    j.expected += q;
    j.flagged += !s.ok();
    ++seen;
    for (size_t k = seen; k > 0; --k) count[k] = count[k] * (1.0 - q) + count[k - 1] * q;
    count[0] *= 1.0 - q;
  }
  double tail = 0.0;
  for (size_t k = j.flagged; k < count.size(); ++k) tail += count[k];
  j.probability = std::min(1.0, tail);
  return j;
}

std::vector<NistSummary> nist_pool_by_test(const std::vector<NistSummary>& summaries) {
  std::vector<NistSummary> pooled;
  for (const NistSummary& s : summaries) {
    if (pooled.empty() || pooled.back().test != s.test) {
      pooled.emplace_back();
      NistSummary& p = pooled.back();
      p.test = s.test;
      p.sequences = s.sequences;
      p.proportion = p.proportion_min = p.proportion_max = kNaN;
      p.uniformity_p = p.corrected_uniformity_p = p.corrected_proportion = kNaN;
    }
    NistSummary& p = pooled.back();
    p.applicable += s.applicable;
    p.passed += s.passed;
    for (int i = 0; i < 10; ++i) p.bins[i] += s.bins[i];
  }
  return pooled;
}

// The one-bit-per-byte entry points.

double nist_frequency(const uint8_t* bits, size_t n) {
  std::vector<uint8_t> store;
  return nist_frequency(nist_load_bits(bits, n, &store));
}

double nist_block_frequency(const uint8_t* bits, size_t n, size_t block) {
  std::vector<uint8_t> store;
  return nist_block_frequency(nist_load_bits(bits, n, &store), block);
}

double nist_cumulative_sums(const uint8_t* bits, size_t n, bool forward) {
  std::vector<uint8_t> store;
  double f, r;
  nist_cumulative_sums(nist_load_bits(bits, n, &store), &f, &r);
  return forward ? f : r;
}

double nist_runs(const uint8_t* bits, size_t n) {
  std::vector<uint8_t> store;
  return nist_runs(nist_load_bits(bits, n, &store));
}

double nist_longest_run(const uint8_t* bits, size_t n) {
  std::vector<uint8_t> store;
  return nist_longest_run(nist_load_bits(bits, n, &store));
}

double nist_rank(const uint8_t* bits, size_t n) {
  std::vector<uint8_t> store;
  return nist_rank(nist_load_bits(bits, n, &store));
}

double nist_dft(const uint8_t* bits, size_t n) {
  std::vector<uint8_t> store;
  const RealFftPlan plan(n);
  std::vector<double> work;
  return nist_dft(nist_load_bits(bits, n, &store), plan, &work);
}

double nist_non_overlapping_template(const uint8_t* bits, size_t n, const std::string& templ, size_t blocks) {
  std::vector<uint8_t> store;
  const unsigned m = static_cast<unsigned>(templ.size());
  std::vector<int16_t> index(size_t{1} << m, -1);
  unsigned v = 0;
  for (char c : templ) v = (v << 1) | (c == '1');
  index[v] = 0;
  double p;
  nist_non_overlapping(nist_load_bits(bits, n, &store), m, index.data(), 1, blocks, &p);
  return p;
}

double nist_overlapping_template(const uint8_t* bits, size_t n) {
  std::vector<uint8_t> store;
  return nist_overlapping(nist_load_bits(bits, n, &store));
}

double nist_universal(const uint8_t* bits, size_t n) {
  std::vector<uint8_t> store;
  std::vector<int64_t> table;
  return nist_universal(nist_load_bits(bits, n, &store), nullptr, 0, &table);
}

double nist_approximate_entropy(const uint8_t* bits, size_t n, unsigned m) {
  std::vector<uint8_t> store;
  std::vector<uint32_t> counts;
  return nist_approximate_entropy(nist_load_bits(bits, n, &store), m, &counts);
}

void nist_serial(const uint8_t* bits, size_t n, unsigned m, double* p1, double* p2) {
  std::vector<uint8_t> store;
  std::vector<uint32_t> counts;
  nist_serial(nist_load_bits(bits, n, &store), m, &counts, p1, p2);
}

double nist_linear_complexity(const uint8_t* bits, size_t n, size_t block) {
  std::vector<uint8_t> store;
  return nist_linear_complexity(nist_load_bits(bits, n, &store), block);
}

void nist_random_excursions(const uint8_t* bits, size_t n, double p[8]) {
  std::vector<uint8_t> store;
  NistWalk walk;
  nist_walk(nist_load_bits(bits, n, &store), &walk);
  nist_random_excursions(walk, n, p);
}

void nist_random_excursions_variant(const uint8_t* bits, size_t n, double p[18]) {
  std::vector<uint8_t> store;
  NistWalk walk;
  nist_walk(nist_load_bits(bits, n, &store), &walk);
  nist_random_excursions_variant(walk, n, p);
}

unsigned linear_complexity(const uint8_t* bits, size_t n) {
  std::vector<uint8_t> store;
  return nist_berlekamp_massey(nist_load_bits(bits, n, &store), 0, n);
}

std::vector<unsigned> nist_block_linear_complexities(const uint8_t* bits, size_t n, size_t block) {
  std::vector<uint8_t> store;
  std::vector<unsigned> out(n / block);
  nist_linear_complexities(nist_load_bits(bits, n, &store), block, n / block, out.data());
  return out;
}

double nist_linear_complexity_from_counts(const uint64_t counts[7]) { return nist_linear_complexity_counts(counts); }

}  // namespace analysis
