// SPDX-License-Identifier: BSD-2-Clause
// Discrete Fourier transform of complex sequences of any length: Stockham
// passes over the factors 4, 2, 3 and 5 on split real and imaginary arrays
// (so that neighbouring butterflies run in vector lanes), and a direct sum
// for any other prime factor.
#pragma once

#include <complex>
#include <memory>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace analysis {

class FftPlan {
 public:
  explicit FftPlan(size_t n);
  size_t size() const { return n_; }
  // data[k] becomes sum_j data[j] * exp(-2 pi i j k / n); `scratch` holds
  // size() values and is overwritten.
  void forward(std::complex<double>* data, std::complex<double>* scratch) const;
  // The same on split arrays of size() values each; the scratch arrays are overwritten.
  void forward_split(double* re, double* im, double* scratch_re, double* scratch_im) const;

  // Sequences transformed at once by forward_lanes.
  static constexpr size_t kLanes = 8;
  // kLanes sequences, point j of sequence b at j kLanes + b, in place.
  void forward_lanes(double* re, double* im, double* scratch_re, double* scratch_im) const;

 private:
  FftPlan(size_t n, bool allow_four_step);
  // Long transforms as n1 x n2 (both near sqrt n): each step's data stays in
  // the caches, and the lanes run the short transforms side by side.
  void forward_four_step(double* re, double* im, double* t_re, double* t_im) const;

  struct Pass {
    size_t p, m, s;   // radix, points per stream, streams
    size_t twiddles;  // offset of W^(u i), u = 1..p-1, i < m, in twiddle_re_ / twiddle_im_
    size_t roots;     // offset of the p-th roots of unity (radices above 5)
  };
  size_t n_;
  std::vector<Pass> passes_;
  std::vector<double> twiddle_re_, twiddle_im_, root_re_, root_im_;
  size_t n1_ = 0, n2_ = 0;                           // four-step split, 0: none
  std::unique_ptr<FftPlan> first_, second_;          // lengths n1 and n2
  std::vector<double> four_step_re_, four_step_im_;  // W_n^(j2 k1) at k1 n2 + j2
};

// Transform of a real sequence: of even length n through one complex
// transform of n / 2 points, of odd length through one of n points.
class RealFftPlan {
 public:
  explicit RealFftPlan(size_t n);
  size_t size() const { return n_; }
  // Values of the `work` buffer the transforms want.
  size_t work_size() const { return (n_ % 2 != 0 ? 4 * n_ : 2 * n_) + 4; }
  // The squared moduli |X_k|^2, k < n / 2, of the transform of x_j = +1 or
  // -1 as bit j of `bits` (most significant bit of each byte first) is 1 or 0.
  void signs_power(const uint8_t* bits, double* work, double* power) const;

 private:
  size_t n_;
  FftPlan half_;
  std::vector<double> twiddle_re_, twiddle_im_;  // exp(-2 pi i k / n), k < n / 2
};

}  // namespace analysis
