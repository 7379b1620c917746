// SPDX-License-Identifier: BSD-2-Clause
// The FIPS 140-2 tests of random number generators (monobit, poker, runs,
// long run, with the acceptance ranges of the 2001-10-10 change notice) and
// the continuous run test, on 20,000-bit blocks of a byte stream framed as
// `rngtest` frames them: the first 32 bits only prime the continuous run test,
// then every whole block of 2,500 bytes is tested and a shorter tail is left
// out.
//
// The run-length tallies follow rngtest's bookkeeping, so that its counts are
// met exactly: a run that ends at a change of bit is tallied on the side of
// the bit that follows it, the block's last run on its own side; and when a
// block's first bit differs from the previous block's last bit, one extra
// tally goes to 0-runs of length 6 or more (first bit 1) or, where rngtest's
// table index falls one below its run table, one extra count to the poker
// nibble 15 (first bit 0). Random data fails a test a few times more or less
// in 10^4 blocks through this; the counts are rngtest's all the same.
#pragma once

#include <cstddef>
#include <cstdint>

namespace analysis {

struct FipsCounts {
  uint64_t successes = 0;  // blocks that passed every test
  uint64_t failures = 0;   // blocks that failed at least one test
  uint64_t monobit = 0;    // failures of each test
  uint64_t poker = 0;
  uint64_t runs = 0;
  uint64_t long_run = 0;
  uint64_t continuous_run = 0;
};

constexpr size_t kFipsBlockBytes = 2500;

// Failed tests of one block, as bits.
enum FipsFailure : unsigned {
  kFipsMonobit = 1,
  kFipsPoker = 2,
  kFipsRuns = 4,
  kFipsLongRun = 8,
  kFipsContinuousRun = 16,
};

// What one block hands to the next: its last 32-bit word and last bit.
struct FipsCarry {
  uint32_t previous_word = 0;
  unsigned last_bit = 0;
};

// Tests one 2,500-byte block after the block that left `carry`, and updates
// it. Bits are taken most significant first.
unsigned fips_test_block(const uint8_t block[kFipsBlockBytes], FipsCarry* carry);

// The carry of the block that ends at `end` (its last four bytes before `end`).
FipsCarry fips_carry_at(const uint8_t* end);

class FipsAccumulator {
 public:
  void add(const uint8_t* data, size_t length);
  const FipsCounts& counts() const { return counts_; }

  // Blocks tested apart (on several threads): the bytes add() still takes
  // before the stream reaches the start of a block (0 when it is there),
  // the carry the next block starts from, and the results of the next
  // `blocks` blocks (fips_test_block of each), with the carry after them.
  size_t bytes_to_block() const;
  const FipsCarry& carry() const { return carry_; }
  void add_tested(const unsigned* failed, size_t blocks, const FipsCarry& after);

 private:
  void count(unsigned failed);

  uint8_t block_[kFipsBlockBytes] = {};
  size_t fill_ = 0;
  bool primed_ = false;
  FipsCarry carry_;
  FipsCounts counts_;
};

}  // namespace analysis
