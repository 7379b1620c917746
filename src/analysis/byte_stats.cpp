// SPDX-License-Identifier: BSD-2-Clause
#include "analysis/byte_stats.h"

#include <cmath>
#include <limits>

#include "analysis/special.h"

namespace analysis {

namespace {

// A point is inside the circle when x^2 + y^2 <= (2^24 - 1)^2.
constexpr uint64_t kCircle = 16777215ull * 16777215ull;

}  // namespace

void ByteStatisticsAccumulator::add(const uint8_t* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = data[i];
    ++counts_[c];
    monte_[monte_fill_++] = c;
    if (monte_fill_ == 6) {
      monte_fill_ = 0;
      ++points_;
      const uint64_t x = (uint64_t{monte_[0]} << 16) | (uint64_t{monte_[1]} << 8) | monte_[2];
      const uint64_t y = (uint64_t{monte_[3]} << 16) | (uint64_t{monte_[4]} << 8) | monte_[5];
      if (x * x + y * y <= kCircle) ++inside_;
    }
    if (total_ == 0) first_ = c;
    else sum_products_ += uint64_t{last_} * c;
    sum_ += c;
    sum_squares_ += uint64_t{c} * c;
    last_ = c;
    ++total_;
  }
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
