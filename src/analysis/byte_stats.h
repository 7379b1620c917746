// SPDX-License-Identifier: BSD-2-Clause
// The five statistics of a byte stream that `ent` prints: entropy, chi-square
// of the byte counts, arithmetic mean, Monte Carlo value of pi and serial
// correlation, accumulated block by block in the order and arithmetic `ent`
// uses, so that the printed values agree with it to the last printed digit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace analysis {

struct ByteStatistics {
  uint64_t bytes = 0;
  std::array<uint64_t, 256> counts{};  // occurrences of each byte value
  double entropy = 0.0;                // bits per byte
  double chi_square = 0.0;
  double chi_square_percent = 100.0;   // how often random data would exceed it, in percent
  double mean = 0.0;
  // NaN when undefined: pi without a whole point (fewer than 6 bytes), the
  // correlation of a stream whose bytes are all equal (no variance). ent
  // prints "nan" and "undefined" there.
  double monte_carlo_pi = 0.0;
  double serial_correlation = 0.0;
};

// The number of bytes from which the chi-square of the byte counts is judged:
// an expected count of at least 5 for each of the 256 values.
constexpr uint64_t kChiSquareJudgedBytes = 5 * 256;

class ByteStatisticsAccumulator {
 public:
  void add(const uint8_t* data, size_t length);
  ByteStatistics result() const;
  // Bytes of an unfinished Monte Carlo point (0 to 5).
  unsigned pending_point_bytes() const { return monte_fill_; }
  // Adds `later`, the accumulator of the bytes that follow this one's, as if
  // they had been added here. This one must hold no unfinished point, so
  // that the pieces of a stream counted apart (on several threads) start at
  // a multiple of six bytes.
  void append(const ByteStatisticsAccumulator& later);

 private:
  void add_counts(const uint8_t* data, size_t length);
  void add_point(const uint8_t p[6]);
  std::array<uint64_t, 256> counts_{};
  uint64_t total_ = 0;
  // Monte Carlo: six bytes make one point (x, y) of 24-bit coordinates.
  uint8_t monte_[6] = {};
  unsigned monte_fill_ = 0;
  uint64_t points_ = 0, inside_ = 0;
  // Serial correlation: sums of x[i] * x[i+1], x[i] and x[i]^2, kept exact.
  uint64_t sum_products_ = 0, sum_ = 0, sum_squares_ = 0;
  uint8_t first_ = 0, last_ = 0;
};

}  // namespace analysis
