// SPDX-License-Identifier: BSD-2-Clause
// The fifteen SP 800-22 tests on a sequence of packed bits. Each computes its
// statistic the way the reference suite (sts-2.1.2) does, in the same order
// of floating-point operations where that order shows in six decimals, but
// counts on bytes and machine words instead of bit by bit.
#include "analysis/nist_tests.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/lane_paths.h"
#include "analysis/nist_lc_lanes.h"
#include "analysis/special.h"
#include "common/paths.h"

namespace analysis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Per byte value: the walk's net step, its highest and lowest partial sums,
// and the runs of ones at its start, at its end and anywhere in it.
struct ByteTables {
  int8_t net[256], high[256], low[256];
  uint8_t lead[256], trail[256], inner[256];
  ByteTables() {
    for (int b = 0; b < 256; ++b) {
      int s = 0, hi = -9, lo = 9, run = 0, best = 0;
      for (int k = 7; k >= 0; --k) {
        const int bit = (b >> k) & 1;
        s += bit ? 1 : -1;
        hi = std::max(hi, s);
        lo = std::min(lo, s);
        run = bit ? run + 1 : 0;
        best = std::max(best, run);
      }
      int lead_ones = 0;
      while (lead_ones < 8 && ((b >> (7 - lead_ones)) & 1)) ++lead_ones;
      int trail_ones = 0;
      while (trail_ones < 8 && ((b >> trail_ones) & 1)) ++trail_ones;
      net[b] = static_cast<int8_t>(s);
      high[b] = static_cast<int8_t>(hi);
      low[b] = static_cast<int8_t>(lo);
      lead[b] = static_cast<uint8_t>(lead_ones);
      trail[b] = static_cast<uint8_t>(trail_ones);
      inner[b] = static_cast<uint8_t>(best);
    }
  }
};

const ByteTables& byte_tables() {
  static const ByteTables tables;
  return tables;
}

inline unsigned parity(uint64_t x) { return static_cast<unsigned>(__builtin_popcountll(x) & 1); }

}  // namespace

uint64_t nist_count_ones(const NistBits& s, size_t start, size_t length) {
  uint64_t ones = 0;
  size_t i = start;
  const size_t end = start + length;
  for (; i + 64 <= end; i += 64) ones += static_cast<uint64_t>(__builtin_popcountll(s.word(i)));
  if (i < end) ones += static_cast<uint64_t>(__builtin_popcountll(s.word(i) >> (64 - (end - i))));
  return ones;
}

double nist_frequency(const NistBits& s) {
  const double sum = 2.0 * static_cast<double>(nist_count_ones(s, 0, s.n)) - static_cast<double>(s.n);
  const double s_obs = std::fabs(sum) / std::sqrt(static_cast<double>(s.n));
  return std::erfc(s_obs / std::sqrt(2.0));
}

double nist_block_frequency(const NistBits& s, size_t block) {
  const size_t blocks = s.n / block;
  if (blocks == 0) return kNaN;
  double sum = 0.0;
  for (size_t b = 0; b < blocks; ++b) {
    const double pi = static_cast<double>(nist_count_ones(s, b * block, block)) / static_cast<double>(block);
    const double v = pi - 0.5;
    sum += v * v;
  }
  const double chi = 4.0 * static_cast<double>(block) * sum;
  return igamc(static_cast<double>(blocks) / 2.0, chi / 2.0);
}

namespace {

// The suite's p-value of the cumulative sums test for the largest excursion z.
double cusum_p(size_t n, int64_t z) {
  const int64_t ni = static_cast<int64_t>(n);
  const double root = std::sqrt(static_cast<double>(n));
  const double zd = static_cast<double>(z);
  double sum1 = 0.0, sum2 = 0.0;
  for (int64_t k = (-ni / z + 1) / 4; k <= (ni / z - 1) / 4; ++k) {
    sum1 += normal_cdf(static_cast<double>(4 * k + 1) * zd / root);
    sum1 -= normal_cdf(static_cast<double>(4 * k - 1) * zd / root);
  }
  for (int64_t k = (-ni / z - 3) / 4; k <= (ni / z - 1) / 4; ++k) {
    sum2 += normal_cdf(static_cast<double>(4 * k + 3) * zd / root);
    sum2 -= normal_cdf(static_cast<double>(4 * k + 1) * zd / root);
  }
  return 1.0 - sum1 + sum2;
}

}  // namespace

void nist_cumulative_sums(const NistBits& s, double* forward, double* reverse) {
  const ByteTables& t = byte_tables();
  int64_t sum = 0, high = 0, low = 0;
  const size_t whole = s.n / 8;
  for (size_t i = 0; i < whole; ++i) {
    const uint8_t b = s.bytes[i];
    high = std::max<int64_t>(high, sum + t.high[b]);
    low = std::min<int64_t>(low, sum + t.low[b]);
    sum += t.net[b];
  }
  for (size_t i = whole * 8; i < s.n; ++i) {
    sum += s.bit(i) ? 1 : -1;
    high = std::max(high, sum);
    low = std::min(low, sum);
  }
  // Forward: the largest |S_k|; reverse: the largest |S_n - S_k|.
  *forward = cusum_p(s.n, std::max(high, -low));
  *reverse = cusum_p(s.n, std::max(high - sum, sum - low));
}

double nist_runs(const NistBits& s) {
  const double nd = static_cast<double>(s.n);
  const double pi = static_cast<double>(nist_count_ones(s, 0, s.n)) / nd;
  // The frequency prerequisite: a biased sequence fails the runs test outright.
  if (std::fabs(pi - 0.5) > 2.0 / std::sqrt(nd)) return 0.0;
  // Changes between bits i and i + 1 for i < n - 1.
  uint64_t changes = 0;
  const size_t last = s.n - 1;
  size_t i = 0;
  for (; i + 64 <= last; i += 64) changes += static_cast<uint64_t>(__builtin_popcountll(s.word(i) ^ s.word(i + 1)));
  if (i < last) changes += static_cast<uint64_t>(__builtin_popcountll((s.word(i) ^ s.word(i + 1)) >> (64 - (last - i))));
  const double v = static_cast<double>(changes + 1);
  const double arg = std::fabs(v - 2.0 * nd * pi * (1 - pi)) / (2.0 * pi * (1 - pi) * std::sqrt(2.0 * nd));
  return std::erfc(arg);
}

double nist_longest_run(const NistBits& s) {
  size_t m;
  unsigned k, v_low;
  const double* pi;
  // The class probabilities of the suite: exact for blocks of 8 and 128 bits,
  // the document's four decimals for blocks of 10^4.
  static const double kPi8[] = {0.21484375, 0.3671875, 0.23046875, 0.1875};
  static const double kPi128[] = {0.1174035788, 0.242955959, 0.249363483, 0.17517706, 0.102701071, 0.112398847};
  static const double kPi10000[] = {0.0882, 0.2092, 0.2483, 0.1933, 0.1208, 0.0675, 0.0727};
  const size_t n = s.n;
  if (n < 128) return kNaN;
  if (n < 6272) {
    m = 8, k = 3, v_low = 1, pi = kPi8;
  } else if (n < 750000) {
    m = 128, k = 5, v_low = 4, pi = kPi128;
  } else {
    m = 10000, k = 6, v_low = 10, pi = kPi10000;
  }
  const ByteTables& t = byte_tables();
  const size_t blocks = n / m;
  unsigned nu[7] = {};
  for (size_t b = 0; b < blocks; ++b) {
    const uint8_t* p = s.bytes + b * (m / 8);
    unsigned longest = 0, run = 0;
    for (size_t j = 0; j < m / 8; ++j) {
      const uint8_t x = p[j];
      if (x == 0xFF) {
        run += 8;
        continue;
      }
      longest = std::max({longest, run + t.lead[x], static_cast<unsigned>(t.inner[x])});
      run = t.trail[x];
    }
    longest = std::max(longest, run);
    ++nu[longest <= v_low ? 0 : std::min(longest - v_low, k)];
  }
  const double nb = static_cast<double>(blocks);
  double chi = 0.0;
  for (unsigned i = 0; i <= k; ++i) chi += ((nu[i] - nb * pi[i]) * (nu[i] - nb * pi[i])) / (nb * pi[i]);
  return igamc(k / 2.0, chi / 2.0);
}

namespace {

// The rank of a 32 x 32 matrix over GF(2) (row i = rows[i], column j at bit
// 31 - j) by the suite's own elimination: forward then backward over the
// diagonal, swapping in a row with a one where the diagonal holds a zero,
// and counting the rows left nonzero.
unsigned suite_rank(uint32_t rows[32]) {
  auto col = [](unsigned i) { return uint32_t{1} << (31 - i); };
  for (unsigned i = 0; i < 31; ++i) {
    if (!(rows[i] & col(i))) {
      unsigned j = i + 1;
      while (j < 32 && !(rows[j] & col(i))) ++j;
      if (j == 32) continue;
      std::swap(rows[i], rows[j]);
    }
    const uint32_t pivot = rows[i] & (i == 0 ? ~0u : (uint32_t{1} << (32 - i)) - 1);  // columns i..31
    const unsigned shift = 31 - i;
    for (unsigned j = i + 1; j < 32; ++j) rows[j] ^= pivot & (0u - ((rows[j] >> shift) & 1u));
  }
  for (unsigned i = 31; i > 0; --i) {
    if (!(rows[i] & col(i))) {
      int j = static_cast<int>(i) - 1;
      while (j >= 0 && !(rows[j] & col(i))) --j;
      if (j < 0) continue;
      std::swap(rows[i], rows[j]);
    }
    const uint32_t pivot = rows[i];
    const unsigned shift = 31 - i;
    for (unsigned j = 0; j < i; ++j) rows[j] ^= pivot & (0u - ((rows[j] >> shift) & 1u));
  }
  unsigned rank = 32;
  for (unsigned i = 0; i < 32; ++i) rank -= rows[i] == 0;
  return rank;
}

double rank_probability(int r) {
  double product = 1;
  for (int i = 0; i <= r - 1; ++i)
    product *= ((1.e0 - std::pow(2, i - 32)) * (1.e0 - std::pow(2, i - 32))) / (1.e0 - std::pow(2, i - r));
  return std::pow(2, r * (32 + 32 - r) - 32 * 32) * product;
}

}  // namespace

double nist_rank(const NistBits& s) {
  const size_t matrices = s.n / 1024;
  if (matrices == 0) return kNaN;
  const double p32 = rank_probability(32), p31 = rank_probability(31);
  const double p30 = 1 - (p32 + p31);
  double f32 = 0, f31 = 0;
  for (size_t k = 0; k < matrices; ++k) {
    uint32_t rows[32];
    const uint8_t* p = s.bytes + k * 128;
    for (int i = 0; i < 32; ++i) {
      rows[i] = (uint32_t{p[4 * i]} << 24) | (uint32_t{p[4 * i + 1]} << 16) | (uint32_t{p[4 * i + 2]} << 8) | p[4 * i + 3];
    }
    const unsigned r = suite_rank(rows);
    f32 += r == 32;
    f31 += r == 31;
  }
  const double nd = static_cast<double>(matrices);
  const double f30 = nd - (f32 + f31);
  const double chi = std::pow(f32 - nd * p32, 2) / (nd * p32) + std::pow(f31 - nd * p31, 2) / (nd * p31) +
                     std::pow(f30 - nd * p30, 2) / (nd * p30);
  return std::exp(-chi / 2.e0);
}

double nist_dft(const NistBits& s, const RealFftPlan& plan, std::vector<double>* work) {
  const size_t n = s.n;
  work->resize(plan.work_size());
  // The suite's threshold: sqrt(log(1 / 0.05) n) with the logarithm to ten
  // digits, compared with the squared moduli.
  const double nd = static_cast<double>(n);
  const double upper = std::sqrt(2.995732274 * nd);
  const size_t below = plan.count_power_below(s.bytes, upper * upper, work->data());
  const double n0 = 0.95 * nd / 2.0;
  const double d = (static_cast<double>(below) - n0) / std::sqrt(nd / 4.0 * 0.95 * 0.05);
  return std::erfc(std::fabs(d) / std::sqrt(2.0));
}

namespace {

// No proper prefix of the m-bit template t equals its suffix of the same length.
bool aperiodic(unsigned t, unsigned m) {
  for (unsigned shift = 1; shift < m; ++shift) {
    if ((t >> shift) == (t & ((1u << (m - shift)) - 1))) return false;
  }
  return true;
}

bool all_aperiodic(unsigned m, const int16_t* index) {
  for (unsigned w = 0; w < (1u << m); ++w) {
    if (index[w] >= 0 && !aperiodic(w, m)) return false;
  }
  return true;
}

// counts[v] = how many of the m-bit windows starting at start .. start +
// positions - 1 equal v (m <= 16); counts has 2^m entries.
void window_counts(const NistBits& s, size_t start, size_t positions, unsigned m, uint32_t* counts) {
  std::fill(counts, counts + (size_t{1} << m), 0u);
  const size_t step = 64 - m + 1;  // windows read from one word
  size_t j = 0;
  for (; j + step <= positions; j += step) {
    const uint64_t w = s.word(start + j);
    for (size_t r = 0; r < step; ++r) ++counts[(w << r) >> (64 - m)];
  }
  if (j < positions) {
    const uint64_t w = s.word(start + j);
    for (size_t r = 0; r < positions - j; ++r) ++counts[(w << r) >> (64 - m)];
  }
}

}  // namespace

void nist_non_overlapping(const NistBits& s, unsigned m, const int16_t* index, size_t templates, size_t blocks,
                          double* p) {
  const size_t big_m = s.n / blocks;
  const double lambda = static_cast<double>(big_m - m + 1) / std::pow(2, m);
  const double var = static_cast<double>(big_m) * (1.0 / std::pow(2.0, m) - (2.0 * m - 1.0) / std::pow(2.0, 2.0 * m));
  if (big_m < m || lambda <= 0.0) {
    for (size_t t = 0; t < templates; ++t) p[t] = kNaN;
    return;
  }
  std::vector<uint32_t> counts(templates * blocks, 0);
  const size_t positions = big_m - m + 1;
  if (all_aperiodic(m, index)) {
    // An aperiodic template cannot match again within m bits of a match
    // (that would make a proper prefix of it equal its suffix), so its
    // non-overlapping matches are all its matches: the counts of the
    // m-bit windows of each block.
    std::vector<uint32_t> windows(size_t{1} << m);
    for (size_t b = 0; b < blocks; ++b) {
      window_counts(s, b * big_m, positions, m, windows.data());
      for (size_t w = 0; w < windows.size(); ++w) {
        if (index[w] >= 0) counts[static_cast<size_t>(index[w]) * blocks + b] = windows[w];
      }
    }
  } else {
    std::vector<size_t> next(templates);
    for (size_t b = 0; b < blocks; ++b) {
      std::fill(next.begin(), next.end(), 0);
      const size_t base = b * big_m;
      for (size_t j = 0; j < positions; j += 8) {
        // Eight windows from one word.
        const uint64_t w = s.word(base + j);
        const size_t stop = std::min<size_t>(8, positions - j);
        for (size_t r = 0; r < stop; ++r) {
          const int t = index[(w << r) >> (64 - m)];
          if (t < 0 || j + r < next[static_cast<size_t>(t)]) continue;
          ++counts[static_cast<size_t>(t) * blocks + b];
          next[static_cast<size_t>(t)] = j + r + m;
        }
      }
    }
  }
  for (size_t t = 0; t < templates; ++t) {
    double chi = 0.0;
    for (size_t b = 0; b < blocks; ++b)
      chi += std::pow((static_cast<double>(counts[t * blocks + b]) - lambda) / std::pow(var, 0.5), 2);
    p[t] = igamc(static_cast<double>(blocks) / 2.0, chi / 2.0);
  }
}

double nist_overlapping(const NistBits& s) {
  // Nine ones in blocks of 1032 bits, with the corrected class probabilities
  // of SP 800-22 rev1a section 3.8.
  static const double kPi[6] = {0.364091, 0.185659, 0.139381, 0.100571, 0.0704323, 0.139865};
  constexpr size_t kBlock = 1032;
  constexpr unsigned kM = 9;
  const size_t blocks = s.n / kBlock;
  if (blocks == 0) return kNaN;
  unsigned nu[6] = {};
  constexpr size_t kStep = 64 - kM + 1;  // windows read from one word
  for (size_t i = 0; i < blocks; ++i) {
    const size_t base = i * kBlock;
    const size_t positions = kBlock - kM + 1;
    unsigned w = 0;
    for (size_t j = 0; j < positions; j += kStep) {
      const uint64_t x = s.word(base + j);
      uint64_t y = x;
      for (unsigned k = 1; k < kM; ++k) y &= x << k;  // top bit r: bits r..r+8 all ones
      const size_t take = std::min(kStep, positions - j);
      y >>= 64 - take;
      w += static_cast<unsigned>(__builtin_popcountll(y));
    }
    ++nu[std::min(w, 5u)];
  }
  const double nb = static_cast<double>(blocks);
  double chi = 0.0;
  for (int i = 0; i < 6; ++i) chi += std::pow(static_cast<double>(nu[i]) - nb * kPi[i], 2) / (nb * kPi[i]);
  return igamc(5 / 2.0, chi / 2.0);
}

double nist_universal(const NistBits& s, const double* log2_table, size_t log2_size, std::vector<int64_t>* table) {
  static const double kExpected[17] = {0,         0,         0,         0,         0,         0,
                                       5.2177052, 6.1962507, 7.1836656, 8.1764248, 9.1723243, 10.170032,
                                       11.168765, 12.168070, 13.167693, 14.167488, 15.167379};
  static const double kVariance[17] = {0,     0,     0,     0,     0,     0,     2.954, 3.125, 3.238,
                                       3.311, 3.356, 3.384, 3.401, 3.410, 3.416, 3.419, 3.421};
  static const size_t kFrom[] = {387840,   904960,    2068480,   4654080,   10342400,  22753280,
                                 49643520, 107560960, 231669760, 496435200, 1059061760};
  const size_t n = s.n;
  int l = 5;
  for (size_t from : kFrom) l += n >= from;
  if (l < 6) return kNaN;
  const size_t p = size_t{1} << l;
  const size_t q = 10 * p;
  const size_t k = n / static_cast<size_t>(l) - q;
  const double ld = l, kd = static_cast<double>(k);
  const double c = 0.7 - 0.8 / ld + (4 + 32 / ld) * std::pow(kd, -3 / ld) / 15;
  const double sigma = c * std::sqrt(kVariance[l] / kd);
  table->assign(p, 0);
  int64_t* t = table->data();
  const unsigned width = static_cast<unsigned>(l);
  for (size_t i = 1; i <= q; ++i) t[s.window((i - 1) * width, width)] = static_cast<int64_t>(i);
  double sum = 0.0;
  for (size_t i = q + 1; i <= q + k; ++i) {
    const uint32_t v = s.window((i - 1) * width, width);
    const size_t d = i - static_cast<size_t>(t[v]);
    sum += d < log2_size ? log2_table[d] : std::log(static_cast<double>(d)) / std::log(2.0);
    t[v] = static_cast<int64_t>(i);
  }
  const double phi = sum / kd;
  const double arg = std::fabs(phi - kExpected[l]) / (std::sqrt(2.0) * sigma);
  return std::erfc(arg);
}

void nist_pattern_counts(const NistBits& s, unsigned m, std::vector<uint32_t>* counts) {
  counts->assign(size_t{1} << m, 0);
  uint32_t* c = counts->data();
  const size_t n = s.n;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t w = s.word(i);
    for (unsigned r = 0; r < 8; ++r) ++c[(w << r) >> (64 - m)];
  }
  for (; i < n; ++i) ++c[s.window(i, m)];
}

namespace {

// The suite's sum of c ln(c / n) over the patterns in ascending order, divided by n afterwards.
double ap_en_phi(const std::vector<uint32_t>& counts, size_t n) {
  const double blocks = static_cast<double>(n);
  double sum = 0.0;
  for (uint32_t c : counts) {
    if (c > 0) sum += c * std::log(c / blocks);
  }
  return sum / blocks;
}

double psi_squared(const std::vector<uint32_t>& counts, unsigned m, size_t n) {
  double sum = 0.0;
  for (uint32_t c : counts) sum += std::pow(c, 2);
  return (sum * std::pow(2, m) / static_cast<double>(n)) - static_cast<double>(n);
}

// Counts of the (m - 1)-bit patterns from those of the m-bit ones (cyclic).
void fold(const std::vector<uint32_t>& from, std::vector<uint32_t>* to) {
  to->resize(from.size() / 2);
  for (size_t i = 0; i < to->size(); ++i) (*to)[i] = from[2 * i] + from[2 * i + 1];
}

}  // namespace

double nist_approximate_entropy(const NistBits& s, unsigned m, std::vector<uint32_t>* counts) {
  nist_pattern_counts(s, m + 1, counts);
  return nist_approximate_entropy_of_counts(*counts, m, s.n);
}

double nist_approximate_entropy_of_counts(const std::vector<uint32_t>& counts, unsigned m, size_t n) {
  std::vector<uint32_t> smaller;
  const double phi1 = ap_en_phi(counts, n);
  double phi0 = 0.0;
  if (m > 0) {
    fold(counts, &smaller);
    phi0 = ap_en_phi(smaller, n);
  }
  const double ap_en = phi0 - phi1;
  const double chi = 2.0 * static_cast<double>(n) * (std::log(2) - ap_en);
  return igamc(std::pow(2, static_cast<int>(m) - 1), chi / 2.0);
}

void nist_serial(const NistBits& s, unsigned m, std::vector<uint32_t>* counts, double* p1, double* p2) {
  nist_pattern_counts(s, m, counts);
  nist_serial_of_counts(*counts, m, s.n, p1, p2);
}

void nist_serial_of_counts(const std::vector<uint32_t>& counts, unsigned m, size_t n, double* p1, double* p2) {
  std::vector<uint32_t> c1, c2;
  const double psim0 = psi_squared(counts, m, n);
  double psim1 = 0.0, psim2 = 0.0;
  if (m >= 2) {
    fold(counts, &c1);
    psim1 = psi_squared(c1, m - 1, n);
  }
  if (m >= 3) {
    fold(c1, &c2);
    psim2 = psi_squared(c2, m - 2, n);
  }
  const double del1 = psim0 - psim1;
  const double del2 = psim0 - 2.0 * psim1 + psim2;
  *p1 = igamc(std::pow(2, static_cast<int>(m) - 1) / 2, del1 / 2.0);
  *p2 = igamc(std::pow(2, static_cast<int>(m) - 2) / 2, del2 / 2.0);
}

void nist_fold_counts(const std::vector<uint32_t>& from, unsigned m, std::vector<uint32_t>* to) {
  *to = from;
  while (to->size() > (size_t{1} << m)) {
    std::vector<uint32_t> half;
    fold(*to, &half);
    to->swap(half);
  }
}

unsigned nist_berlekamp_massey(const NistBits& s, size_t start, size_t n) {
  // Over GF(2) on 64-bit words. The block is held reversed (r bit k =
  // s[start + n - 1 - k]), so that the discrepancy at step N,
  // s[N] + sum c[i] s[N - i], is the parity of C AND (r shifted down by n - 1 - N).
  constexpr size_t kMaxWords = 4096 / 64 + 2;
  uint64_t r[2 * kMaxWords + 2] = {}, c[kMaxWords] = {}, b[kMaxWords] = {}, t[kMaxWords];
  const size_t words = (n + 63) / 64;
  for (size_t w = 0; w + 1 < words; ++w) r[w] = s.word(start + n - 64 * (w + 1));
  r[words - 1] = s.word(start) >> (64 - (n - 64 * (words - 1)));
  c[0] = b[0] = 1;
  size_t l = 0;
  size_t m_plus_1 = 0;  // m + 1, m = -1 at the start
  for (size_t step = 0; step < n; ++step) {
    const size_t offset = n - 1 - step;
    const size_t ow = offset >> 6, ob = offset & 63;
    uint64_t d = 0;
    const size_t used = (l >> 6) + 1;
    if (ob == 0) {
      for (size_t j = 0; j < used; ++j) d ^= c[j] & r[ow + j];
    } else {
      for (size_t j = 0; j < used; ++j) d ^= c[j] & ((r[ow + j] >> ob) | (r[ow + j + 1] << (64 - ob)));
    }
    if (!parity(d)) continue;
    // C ^= B shifted up by step - m; the degree of both stays at most the
    // new length max(l, step + 1 - l).
    const bool grow = 2 * l <= step;
    const size_t top = ((grow ? step + 1 - l : l) >> 6) + 1;
    if (grow) std::copy(c, c + top, t);
    const size_t shift = step + 1 - m_plus_1;
    const size_t sw = shift >> 6, sb = shift & 63;
    if (sb == 0) {
      for (size_t j = sw; j < top; ++j) c[j] ^= b[j - sw];
    } else {
      c[sw] ^= b[0] << sb;
      for (size_t j = sw + 1; j < top; ++j) c[j] ^= (b[j - sw] << sb) | (b[j - sw - 1] >> (64 - sb));
    }
    if (grow) {
      l = step + 1 - l;
      m_plus_1 = step + 1;
      std::copy(t, t + top, b);
    }
  }
  return static_cast<unsigned>(l);
}

double nist_linear_complexity_counts(const uint64_t counts[7]) {
  // The class probabilities of the suite's code and its worked example (the
  // first is 0.01047 there; the text's table rounds it to 0.010417).
  static const double kPi[7] = {0.01047, 0.03125, 0.12500, 0.50000, 0.25000, 0.06250, 0.020833};
  uint64_t blocks = 0;
  for (int i = 0; i < 7; ++i) blocks += counts[i];
  const double nb = static_cast<double>(blocks);
  double chi = 0.0;
  for (int i = 0; i < 7; ++i) chi += std::pow(static_cast<double>(counts[i]) - nb * kPi[i], 2) / (nb * kPi[i]);
  return igamc(6 / 2.0, chi / 2.0);
}

// ---- the linear_complexity family: 128 blocks at once (portable) or 256 (AVX2)

#if defined(__x86_64__)
void nist_linear_complexities_avx2(const NistBits& s, size_t block, size_t blocks, unsigned* out);
#endif

constexpr NistLcPath kLinearComplexityPaths[] = {
    {&lc_lanes<2>},
    SORVEX_ON_X86_64({&nist_linear_complexities_avx2})
};

namespace {

// The known answers and the timing job: 300 blocks of 500 bits (whole and
// part groups at both widths), blocks of an LFSR of length 7 among them.
constexpr size_t kLcCheckBlock = 500, kLcCheckBlocks = 300;

struct LcCheck {
  std::vector<uint8_t> store;
  NistBits bits;
  LcCheck() {
    std::vector<uint8_t> bytes(kLcCheckBlock * kLcCheckBlocks / 8);
    fill_check_bytes(0x9E3779B9u, bytes.data(), bytes.size());
    bits = nist_load(bytes.data(), 8 * bytes.size(), &store);
  }
};

const LcCheck& lc_check() {
  static const LcCheck check;
  return check;
}

// Every block's complexity on `path` equals the one-block algorithm's.
bool lc_known_answers(const NistLcPath& path) {
  const LcCheck& c = lc_check();
  std::vector<unsigned> out(kLcCheckBlocks);
  path.complexities(c.bits, kLcCheckBlock, kLcCheckBlocks, out.data());
  for (size_t b = 0; b < kLcCheckBlocks; ++b) {
    if (out[b] != nist_berlekamp_massey(c.bits, b * kLcCheckBlock, kLcCheckBlock)) return false;
  }
  return true;
}

// The job: the first 256 blocks, one group at four words, two at two.
void lc_job(const NistLcPath& path, uint8_t* scratch) {
  path.complexities(lc_check().bits, kLcCheckBlock, 256, reinterpret_cast<unsigned*>(scratch));
}

}  // namespace

void nist_linear_complexities(const NistBits& s, size_t block, size_t blocks, unsigned* out) {
  kLinearComplexityPaths[sorvex::path_index(sorvex::kLinearComplexityFamily)].complexities(s, block, blocks, out);
}

double nist_linear_complexity(const NistBits& s, size_t block) {
  const size_t blocks = s.n / block;
  if (blocks == 0 || block > 4096) return kNaN;
  const double md = static_cast<double>(block);
  // The suite's mean, its sign taken from the parity of M + 1.
  const double sign_mean = ((block + 1) % 2 == 0) ? -1.0 : 1.0;
  const double mean = md / 2.0 + (9.0 + sign_mean) / 36.0 - 1.0 / std::pow(2, md) * (md / 3.0 + 2.0 / 9.0);
  const double sign = (block % 2 == 0) ? 1.0 : -1.0;
  std::vector<unsigned> complexities(blocks);
  nist_linear_complexities(s, block, blocks, complexities.data());
  uint64_t counts[7] = {};
  for (size_t b = 0; b < blocks; ++b) {
    const double l = complexities[b];
    const double t = sign * (l - mean) + 2.0 / 9.0;
    int cls;
    if (t <= -2.5) cls = 0;
    else if (t <= -1.5) cls = 1;
    else if (t <= -0.5) cls = 2;
    else if (t <= 0.5) cls = 3;
    else if (t <= 1.5) cls = 4;
    else if (t <= 2.5) cls = 5;
    else cls = 6;
    ++counts[cls];
  }
  return nist_linear_complexity_counts(counts);
}

void nist_walk(const NistBits& s, NistWalk* w) {
  *w = NistWalk{};
  const ByteTables& t = byte_tables();
  int64_t sum = 0;
  unsigned cycle[8] = {};  // visits of -4..-1, +1..+4 in the current cycle
  auto close_cycle = [&] {
    ++w->cycles;
    for (int i = 0; i < 8; ++i) {
      ++w->nu[std::min(cycle[i], 5u)][i];
      cycle[i] = 0;
    }
  };
  auto step = [&](unsigned bit) {
    sum += bit ? 1 : -1;
    if (sum == 0) {
      close_cycle();
    } else if (sum >= -9 && sum <= 9) {
      ++w->visits[sum < 0 ? sum + 9 : sum + 8];
      if (sum >= -4 && sum <= 4) ++cycle[sum < 0 ? sum + 4 : sum + 3];
    }
  };
  const size_t whole = s.n / 8;
  for (size_t i = 0; i < whole; ++i) {
    const uint8_t b = s.bytes[i];
    if (sum > 17 || sum < -17) {
      sum += t.net[b];  // no state of interest within eight steps
      continue;
    }
    for (int k = 7; k >= 0; --k) step((b >> k) & 1);
  }
  for (size_t i = whole * 8; i < s.n; ++i) step(s.bit(i));
  if (sum != 0) close_cycle();
}

namespace {

// Cycles needed: max(0.005 sqrt(n), 500).
double excursion_constraint(size_t n) { return std::max(0.005 * std::pow(static_cast<double>(n), 0.5), 500.0); }

}  // namespace

void nist_random_excursions(const NistWalk& w, size_t n, double p[8]) {
  static const double kPi[5][6] = {
      {0.0000000000, 0.00000000000, 0.00000000000, 0.00000000000, 0.00000000000, 0.0000000000},
      {0.5000000000, 0.25000000000, 0.12500000000, 0.06250000000, 0.03125000000, 0.0312500000},
      {0.7500000000, 0.06250000000, 0.04687500000, 0.03515625000, 0.02636718750, 0.0791015625},
      {0.8333333333, 0.02777777778, 0.02314814815, 0.01929012346, 0.01607510288, 0.0803755143},
      {0.8750000000, 0.01562500000, 0.01367187500, 0.01196289063, 0.01046752930, 0.0732727051}};
  static const int kState[8] = {-4, -3, -2, -1, 1, 2, 3, 4};
  const double j = static_cast<double>(w.cycles);
  if (j < excursion_constraint(n)) {
    for (int i = 0; i < 8; ++i) p[i] = kNaN;
    return;
  }
  for (int i = 0; i < 8; ++i) {
    const int x = std::abs(kState[i]);
    double sum = 0.;
    for (int k = 0; k < 6; ++k) sum += std::pow(static_cast<double>(w.nu[k][i]) - j * kPi[x][k], 2) / (j * kPi[x][k]);
    p[i] = igamc(2.5, sum / 2.0);
  }
}

void nist_random_excursions_variant(const NistWalk& w, size_t n, double p[18]) {
  const int64_t j = static_cast<int64_t>(w.cycles);
  if (j < static_cast<int64_t>(excursion_constraint(n))) {
    for (int i = 0; i < 18; ++i) p[i] = kNaN;
    return;
  }
  for (int i = 0; i < 18; ++i) {
    const int x = i < 9 ? i - 9 : i - 8;
    const int64_t count = static_cast<int64_t>(w.visits[i]);
    p[i] = std::erfc(std::fabs(static_cast<double>(count - j)) /
                     (std::sqrt(2.0 * static_cast<double>(j) * (4.0 * std::fabs(x) - 2))));
  }
}

}  // namespace analysis

namespace sorvex {

constexpr PathFamily kLinearComplexityFamily =
    path_family<Primitive::linear_complexity, analysis::kLinearComplexityPaths, analysis::kPortableAvx2PathNames,
                analysis::lc_known_answers, analysis::lc_job>();

}  // namespace sorvex
