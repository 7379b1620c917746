// SPDX-License-Identifier: BSD-2-Clause
#include "analysis/fips140.h"

#include <algorithm>
#include <cstring>

namespace analysis {

namespace {

uint32_t load_word(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Acceptance intervals of the runs test for run lengths 1 to 5 and 6 or more.
constexpr int kRunMin[6] = {2315, 1114, 527, 240, 103, 103};
constexpr int kRunMax[6] = {2685, 1386, 723, 384, 209, 209};
constexpr int kLongRun = 26;

// Bits set in x, without the POPCNT instruction (not in the baseline).
inline unsigned ones(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<unsigned>((x * 0x0101010101010101ull) >> 56);
}

constexpr size_t kBlockBits = 8 * kFipsBlockBytes;
constexpr size_t kWords = (kBlockBits + 63) / 64;

// The runs of ones of one side of a block (its bits, or their complement,
// as words most significant bit first, a zero word after): how many of
// each length 1 to 5 and 6 or more, and whether one reaches kLongRun.
struct SideRuns {
  unsigned count[6];
  bool long_run;
};

SideRuns side_runs(const uint64_t a[kWords + 1]) {
  // A run starts at bit j where bit j - 1 is not set; it is at least k long
  // where bits j .. j + k - 1 all are (at_least[k - 1] at j).
  unsigned at_least[6] = {};
  uint64_t six[kWords + 1];
  uint64_t previous = 0;
  for (size_t i = 0; i < kWords; ++i) {
    const uint64_t x = a[i], next = a[i + 1];
    const uint64_t start = x & ~((x >> 1) | (previous << 63));
    previous = x;
    uint64_t run = x;
    at_least[0] += ones(start);
    for (unsigned k = 1; k < 6; ++k) {
      run &= (x << k) | (next >> (64 - k));
      at_least[k] += ones(start & run);
    }
    six[i] = run;
  }
  six[kWords] = 0;
  // Twenty-six set bits from j: six from j, j + 6, j + 12, j + 18 and j + 20.
  uint64_t long_runs = 0;
  for (size_t i = 0; i < kWords; ++i) {
    uint64_t r = six[i];
    for (unsigned k : {6u, 12u, 18u, 20u}) r &= (six[i] << k) | (six[i + 1] >> (64 - k));
    long_runs |= r;
  }
  static_assert(kLongRun == 26, "the long run is found as 6 + 6 + 6 + 2 + 6 bits");
  SideRuns r;
  for (unsigned k = 0; k < 5; ++k) r.count[k] = at_least[k] - at_least[k + 1];
  r.count[5] = at_least[5];
  r.long_run = long_runs != 0;
  return r;
}

// The set bits of each byte value.
struct ByteCounts {
  uint8_t bits[256];
  constexpr ByteCounts() : bits() {
    for (unsigned v = 0; v < 256; ++v) {
      unsigned c = 0;
      for (unsigned k = 0; k < 8; ++k) c += (v >> k) & 1;
      bits[v] = static_cast<uint8_t>(c);
    }
  }
};
constexpr ByteCounts kByteCounts;

}  // namespace

unsigned fips_test_block(const uint8_t block[kFipsBlockBytes], FipsCarry* carry) {
  unsigned failed = 0;
  // The byte values' counts give the ones and the nibbles.
  unsigned histogram[256] = {};
  for (size_t i = 0; i < kFipsBlockBytes; ++i) ++histogram[block[i]];
  int ones_count = 0;
  int nibbles[16] = {};
  for (unsigned v = 0; v < 256; ++v) {
    ones_count += static_cast<int>(histogram[v] * kByteCounts.bits[v]);
    nibbles[v >> 4] += static_cast<int>(histogram[v]);
    nibbles[v & 15] += static_cast<int>(histogram[v]);
  }
  if (ones_count <= 9725 || ones_count >= 10275) failed |= kFipsMonobit;
  // runs[side][length - 1], lengths of 6 and more in the last bucket. A
  // run that ends at a change of bit is tallied on the side of the bit that
  // follows it (1 - its own), the block's last run on its own side. The
  // runs of each bit are counted a word at a time, on the bits and on their
  // complement, the block's edges ending runs.
  uint64_t words[2][kWords + 1];
  for (size_t i = 0; i < kWords; ++i) {
    uint8_t bytes[8] = {};
    const size_t take = std::min<size_t>(8, kFipsBlockBytes - 8 * i);
    std::memcpy(bytes, block + 8 * i, take);
    uint64_t w;
    std::memcpy(&w, bytes, 8);
    w = __builtin_bswap64(w);
    const uint64_t inside = take == 8 ? ~uint64_t{0} : ~uint64_t{0} << (64 - 8 * take);
    words[1][i] = w;
    words[0][i] = ~w & inside;
  }
  words[0][kWords] = words[1][kWords] = 0;
  int runs[2][6] = {};
  bool long_run = false;
  for (unsigned v = 0; v < 2; ++v) {
    const SideRuns r = side_runs(words[v]);
    for (unsigned k = 0; k < 6; ++k) runs[1 - v][k] += static_cast<int>(r.count[k]);
    long_run |= r.long_run;
  }
  // The last run: its length (up to 6) from the end of the block.
  const unsigned last = block[kFipsBlockBytes - 1] & 1u;
  unsigned length = 0;
  for (size_t i = kFipsBlockBytes; i > 0 && length < 6; --i) {
    const unsigned same = static_cast<unsigned>(last ? block[i - 1] : static_cast<uint8_t>(~block[i - 1]));
    unsigned trailing = 0;
    while (trailing < 8 && ((same >> trailing) & 1u)) ++trailing;
    length += trailing;
    if (trailing < 8) break;
  }
  length = std::min(length, 6u);
  --runs[1 - last][length - 1];
  ++runs[last][length - 1];
  // Where the block's first bit differs from the previous block's last bit,
  // rngtest's one extra tally.
  const unsigned first = block[0] >> 7;
  if (first != carry->last_bit) {
    if (first == 1) ++runs[0][5];
    else ++nibbles[15];
  }
  carry->last_bit = last;
  for (int v = 0; v < 2; ++v) {
    for (int k = 0; k < 6; ++k) {
      if (runs[v][k] < kRunMin[k] || runs[v][k] > kRunMax[k]) failed |= kFipsRuns;
    }
  }
  if (long_run) failed |= kFipsLongRun;
  // X = 16/5000 * sum(f^2) - 5000 must lie strictly between 2.16 and 46.17,
  // that is sum(f^2) from 1563176 to 1576928.
  int64_t squares = 0;
  for (int f : nibbles) squares += int64_t{f} * f;
  if (squares < 1563176 || squares > 1576928) failed |= kFipsPoker;
  for (size_t i = 0; i < kFipsBlockBytes; i += 4) {
    const uint32_t word = load_word(block + i);
    if (word == carry->previous_word) failed |= kFipsContinuousRun;
    carry->previous_word = word;
  }
  return failed;
}

FipsCarry fips_carry_at(const uint8_t* end) {
  FipsCarry c;
  c.previous_word = load_word(end - 4);
  c.last_bit = end[-1] & 1u;
  return c;
}

size_t FipsAccumulator::bytes_to_block() const {
  if (!primed_) return 4 - fill_;
  return fill_ == 0 ? 0 : kFipsBlockBytes - fill_;
}

void FipsAccumulator::add_tested(const unsigned* failed, size_t blocks, const FipsCarry& after) {
  for (size_t i = 0; i < blocks; ++i) count(failed[i]);
  if (blocks > 0) carry_ = after;
}

void FipsAccumulator::count(unsigned failed) {
  if (failed == 0) {
    ++counts_.successes;
    return;
  }
  ++counts_.failures;
  if (failed & kFipsMonobit) ++counts_.monobit;
  if (failed & kFipsPoker) ++counts_.poker;
  if (failed & kFipsRuns) ++counts_.runs;
  if (failed & kFipsLongRun) ++counts_.long_run;
  if (failed & kFipsContinuousRun) ++counts_.continuous_run;
}

void FipsAccumulator::add(const uint8_t* data, size_t length) {
  while (length > 0) {
    const size_t want = primed_ ? kFipsBlockBytes : 4;
    const size_t take = std::min(want - fill_, length);
    std::copy(data, data + take, block_ + fill_);
    fill_ += take;
    data += take;
    length -= take;
    if (fill_ < want) break;
    fill_ = 0;
    if (!primed_) {
      carry_.previous_word = load_word(block_);
      primed_ = true;
    } else {
      count(fips_test_block(block_, &carry_));
    }
  }
}

}  // namespace analysis
