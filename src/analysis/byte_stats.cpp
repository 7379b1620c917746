// SPDX-License-Identifier: BSD-2-Clause
#include "analysis/byte_stats.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/special.h"

namespace analysis {

namespace {

// A point is inside the circle when x^2 + y^2 <= (2^24 - 1)^2.
constexpr uint64_t kCircle = 16777215ull * 16777215ull;

}  // namespace

void ByteStatisticsAccumulator::add(const uint8_t* data, size_t length) {
  // Pieces small enough for the 32-bit counts below.
  constexpr size_t kPiece = size_t{1} << 30;
  for (; length > kPiece; data += kPiece, length -= kPiece) add(data, kPiece);
  if (length == 0) return;
  if (total_ == 0) first_ = data[0];
  else sum_products_ += uint64_t{last_} * data[0];
  // The serial sums: x[i] x[i+1] within the piece, x[i] and x[i]^2 from
  // the counts at the end.
  uint64_t products = 0;
  for (size_t i = 0; i + 1 < length; ++i) products += uint64_t{data[i]} * data[i + 1];
  sum_products_ += products;
  last_ = data[length - 1];
  total_ += length;
  if (length < 1024) {
    for (size_t i = 0; i < length; ++i) {
      ++counts_[data[i]];
      sum_ += data[i];
      sum_squares_ += uint64_t{data[i]} * data[i];
    }
  } else {
    add_counts(data, length);
  }
  // Monte Carlo: an unfinished point first, then whole points of six bytes.
  size_t at = 0;
  if (monte_fill_ != 0) {
    for (unsigned k = monte_fill_; k < 6 && at < length; ++k) monte_[monte_fill_++] = data[at++];
    if (monte_fill_ < 6) return;
    monte_fill_ = 0;
    add_point(monte_);
  }
  for (; at + 6 <= length; at += 6) add_point(data + at);
  for (unsigned k = 0; k < 5 && at < length; ++k) monte_[monte_fill_++] = data[at++];
}

void ByteStatisticsAccumulator::add_counts(const uint8_t* data, size_t length) {
  // Four tables: neighbouring equal bytes do not wait on each other's
  // increment. Added at the end, with the sums of x and x^2 from them.
  uint32_t counts[4][256] = {};
  size_t i = 0;
  for (; i + 4 <= length; i += 4) {
    ++counts[0][data[i]];
    ++counts[1][data[i + 1]];
    ++counts[2][data[i + 2]];
    ++counts[3][data[i + 3]];
  }
  for (; i < length; ++i) ++counts[0][data[i]];
  for (int v = 0; v < 256; ++v) {
    const uint64_t c = uint64_t{counts[0][v]} + counts[1][v] + counts[2][v] + counts[3][v];
    counts_[v] += c;
    sum_ += c * static_cast<uint64_t>(v);
    sum_squares_ += c * static_cast<uint64_t>(v) * static_cast<uint64_t>(v);
  }
}

void ByteStatisticsAccumulator::add_point(const uint8_t p[6]) {
  ++points_;
  const uint64_t x = (uint64_t{p[0]} << 16) | (uint64_t{p[1]} << 8) | p[2];
  const uint64_t y = (uint64_t{p[3]} << 16) | (uint64_t{p[4]} << 8) | p[5];
  inside_ += x * x + y * y <= kCircle;
}

void ByteStatisticsAccumulator::append(const ByteStatisticsAccumulator& later) {
  if (later.total_ == 0) return;
  for (size_t i = 0; i < counts_.size(); ++i) counts_[i] += later.counts_[i];
  std::copy(later.monte_, later.monte_ + later.monte_fill_, monte_);
  monte_fill_ = later.monte_fill_;
  points_ += later.points_;
  inside_ += later.inside_;
  if (total_ == 0) first_ = later.first_;
  else sum_products_ += uint64_t{last_} * later.first_;
  sum_products_ += later.sum_products_;
  sum_ += later.sum_;
  sum_squares_ += later.sum_squares_;
  last_ = later.last_;
  total_ += later.total_;
}

ByteStatistics ByteStatisticsAccumulator::result() const {
  ByteStatistics r;
  r.bytes = total_;
  r.counts = counts_;
  if (total_ == 0) return r;
  const double n = static_cast<double>(total_);
  const double expected = n / 256.0;
  double chi = 0.0, entropy = 0.0, datasum = 0.0;
  for (int i = 0; i < 256; ++i) {
    const double count = static_cast<double>(counts_[i]);
    const double d = count - expected;
    chi += d * d / expected;
    datasum += static_cast<double>(i) * count;
    const double p = count / n;
    if (p > 0.0) entropy += p * (std::log(1.0 / p) * (1.0 / std::log(2.0)));
  }
  r.entropy = entropy;
  r.chi_square = chi;
  r.chi_square_percent = ent_chi_square_tail(chi, 255) * 100.0;
  r.mean = datasum / n;
  const double undefined = std::numeric_limits<double>::quiet_NaN();
  r.monte_carlo_pi =
      points_ > 0 ? 4.0 * (static_cast<double>(inside_) / static_cast<double>(points_)) : undefined;
  // The sums are exact integers below 2^53 for any file of less than 2^37
  // bytes, so as doubles they equal ent's double accumulators.
  const double t1 = static_cast<double>(sum_products_ + uint64_t{last_} * first_);
  const double t2 = static_cast<double>(sum_) * static_cast<double>(sum_);
  const double t3 = static_cast<double>(sum_squares_);
  const double denominator = n * t3 - t2;
  r.serial_correlation = denominator == 0.0 ? undefined : (n * t1 - t2) / denominator;
  return r;
}

}  // namespace analysis
