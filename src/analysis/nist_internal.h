// SPDX-License-Identifier: BSD-2-Clause
// What the SP 800-22 tests share inside the analysis: the sequence as the
// tests read it, the plan and the per-thread buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/fft.h"
#include "analysis/nist.h"

namespace analysis {

// A sequence of n bits, most significant bit of each byte first. The buffer
// continues past bit n with the sequence's first bits again (bit n + k is bit
// k mod n, for k < kNistWrapBits) and then at least 16 zero bytes, so that
// windows of up to 64 bits starting anywhere below n read the sequence
// cyclically.
struct NistBits {
  const uint8_t* bytes;
  size_t n;
  unsigned bit(size_t i) const { return (bytes[i >> 3] >> (7 - (i & 7))) & 1u; }
  // Bits i .. i + 63, bit i in the top position.
  uint64_t word(size_t i) const {
    const uint8_t* p = bytes + (i >> 3);
    uint64_t w;
    std::memcpy(&w, p, 8);
    w = __builtin_bswap64(w);
    const unsigned s = i & 7;
    return s == 0 ? w : (w << s) | (p[8] >> (8 - s));
  }
  // Bits i .. i + width - 1 as a number, bit i the most significant (width <= 57).
  uint32_t window(size_t i, unsigned width) const {
    return static_cast<uint32_t>(word(i) >> (64 - width));
  }
};

constexpr size_t kNistWrapBits = 128;

// Copies n bits into `store` as NistBits wants them.
NistBits nist_load(const uint8_t* bytes, size_t n, std::vector<uint8_t>* store);
// The same from one bit per byte.
NistBits nist_load_bits(const uint8_t* bits, size_t n, std::vector<uint8_t>* store);

// The random walk of the sequence: its cycles (returns to zero, and the
// unfinished last one), the cycles by visits (0..4, 5 or more) to each of
// the states -4..-1, +1..+4, and the visits to each of -9..-1, +1..+9.
struct NistWalk {
  uint64_t cycles = 0;
  uint64_t nu[6][8] = {};
  uint64_t visits[18] = {};
};
class NistPlan {
 public:
  explicit NistPlan(size_t bits);
  size_t bits() const { return bits_; }
  const RealFftPlan& fft() const { return fft_; }
  // log(d) / log(2) for d < kLogTable, as the universal test sums them.
  static constexpr size_t kLogTable = 1 << 15;
  const double* log2_table() const { return log2_.data(); }
  // Index of each 9-bit template among the aperiodic ones, -1 for the others.
  const int16_t* template_index() const { return template_index_; }

 private:
  size_t bits_;
  RealFftPlan fft_;
  std::vector<double> log2_;
  int16_t template_index_[512];
};

struct NistWorkspace::Buffers {
  std::vector<uint8_t> store;   // the loaded sequence (NistBits)
  NistBits seq{nullptr, 0};
  std::vector<double> fft;    // the DFT test's work buffer
  std::vector<uint32_t> counts;  // pattern counts
  std::vector<int64_t> table;    // the universal test's last positions
  // What two tests of the sequence share, made by the first that needs it:
  // the random walk and the counts of the cyclic 16-bit patterns (from
  // which the shorter ones fold). nist_load_sequence forgets them.
  NistWalk walk;
  bool have_walk = false;
  std::vector<uint32_t> counts16;
  bool have_counts16 = false;
};

// The 148 aperiodic templates of nine bits in the suite's order.
const std::vector<uint16_t>& nist_templates();
std::string nist_template_text(uint16_t t);
// "-4", "+1": a random excursions state as the statistics name it.
std::string format_state(int x);

}  // namespace analysis
