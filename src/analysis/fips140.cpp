// SPDX-License-Identifier: BSD-2-Clause
#include "analysis/fips140.h"

#include <algorithm>

namespace analysis {

namespace {

uint32_t load_word(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Acceptance intervals of the runs test for run lengths 1 to 5 and 6 or more.
constexpr int kRunMin[6] = {2315, 1114, 527, 240, 103, 103};
constexpr int kRunMax[6] = {2685, 1386, 723, 384, 209, 209};
constexpr int kLongRun = 26;

// The runs of one byte, most significant bit first.
struct ByteRuns {
  uint8_t first, last;    // first and last bit
  uint8_t uniform;        // all eight bits equal: one run through the byte
  uint8_t prefix, suffix; // lengths of the first and last run (when not uniform)
  uint8_t inner;          // complete runs between them
  uint8_t inner_slot[6];  // their tallies: side (the bit after the run) * 6 + length - 1
};

struct ByteRunTable {
  ByteRuns entry[256];
};

constexpr ByteRunTable make_byte_runs() {
  ByteRunTable t{};
  for (unsigned v = 0; v < 256; ++v) {
    ByteRuns r{};
    unsigned lengths[8] = {}, bits[8] = {}, count = 0;
    unsigned current = (v >> 7) & 1, length = 0;
    for (int j = 7; j >= 0; --j) {
      const unsigned b = (v >> j) & 1;
      if (b == current) {
        ++length;
      } else {
        bits[count] = current;
        lengths[count++] = length;
        current = b;
        length = 1;
      }
    }
    bits[count] = current;
    lengths[count++] = length;
    r.first = static_cast<uint8_t>(bits[0]);
    r.last = static_cast<uint8_t>(bits[count - 1]);
    r.uniform = count == 1;
    r.prefix = static_cast<uint8_t>(lengths[0]);
    r.suffix = static_cast<uint8_t>(lengths[count - 1]);
    for (unsigned k = 1; k + 1 < count; ++k) {
      r.inner_slot[r.inner++] = static_cast<uint8_t>((1 - bits[k]) * 6 + lengths[k] - 1);
    }
    t.entry[v] = r;
  }
  return t;
}

constexpr ByteRunTable kByteRuns = make_byte_runs();

}  // namespace

unsigned fips_test_block(const uint8_t block[kFipsBlockBytes], FipsCarry* carry) {
  unsigned failed = 0;

  int ones = 0;
  int nibbles[16] = {};
  for (size_t i = 0; i < kFipsBlockBytes; ++i) {
    ones += __builtin_popcount(block[i]);
    ++nibbles[block[i] >> 4];
    ++nibbles[block[i] & 15];
  }
  if (ones <= 9725 || ones >= 10275) failed |= kFipsMonobit;

  // runs[side][length - 1], lengths of 6 and more in the last bucket. The
  // block is walked a byte at a time: a byte's inner runs are complete in it,
  // only its first and last run join its neighbours'.
  int runs[2][6] = {};
  const unsigned first = block[0] >> 7;
  if (first != carry->last_bit) {
    if (first == 1) ++runs[0][5];
    else ++nibbles[15];
  }
  int* const tally = &runs[0][0];
  int longest = 0, length = 0;
  unsigned bit = first;
  for (size_t i = 0; i < kFipsBlockBytes; ++i) {
    const ByteRuns& r = kByteRuns.entry[block[i]];
    if (r.first != bit) {
      // The current run ends where this byte begins.
      ++tally[(1 - bit) * 6 + std::min(length, 6) - 1];
      longest = std::max(longest, length);
      bit = r.first;
      length = 0;
    }
    if (r.uniform) {
      length += 8;
      continue;
    }
    length += r.prefix;
    ++tally[(1 - bit) * 6 + std::min(length, 6) - 1];
    longest = std::max(longest, length);
    for (unsigned k = 0; k < r.inner; ++k) ++tally[r.inner_slot[k]];
    bit = r.last;
    length = r.suffix;
  }
  ++runs[bit][std::min(length, 6) - 1];
  longest = std::max(longest, length);
  carry->last_bit = bit;
  for (int v = 0; v < 2; ++v) {
    for (int k = 0; k < 6; ++k) {
      if (runs[v][k] < kRunMin[k] || runs[v][k] > kRunMax[k]) failed |= kFipsRuns;
    }
  }
  if (longest >= kLongRun) failed |= kFipsLongRun;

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
