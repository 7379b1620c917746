// SPDX-License-Identifier: BSD-2-Clause
// Discrete Fourier transform of complex sequences of any length: Stockham
// passes over the factors 4, 2, 3 and 5 on split real and imaginary arrays
// (so that neighbouring butterflies run in vector lanes), and a direct sum
// for any other prime factor.
#pragma once

#include <algorithm>
#include <complex>
#include <memory>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace analysis {

class FftPlan;
class RealFftPlan;

// One path of the fft family: the lane code (analysis/fft_lanes.h) at one
// width, kLanes = 2 in the portable path (SSE2 registers on x86-64) and 4 in
// the AVX2 path (fft_avx2.cpp). Lane by lane the arithmetic is the same,
// operation for operation, so every path gives the same bits. The plans run
// the path chosen for this process (common/paths.h); tests and the known
// answers name one.
struct FftPath {
  // The four-step transform of a plan that has one, in place (`t_re`, `t_im`:
  // size() values each, overwritten).
  void (*four_step)(const FftPlan& plan, double* re, double* im, double* t_re, double* t_im);
  // RealFftPlan::count_power_below on a long even length.
  size_t (*count_below)(const RealFftPlan& plan, const uint8_t* bits, double threshold, double* work);
};

// The paths in the order of the family's names (portable first).
extern const FftPath kFftPaths[];

// Split complex arrays: real parts and imaginary parts apart, so that the
// compiler can run the butterflies of neighbouring points in vector lanes.
struct Split {
  double* re;
  double* im;
};

// The lane code at L lanes, a friend of both plans (analysis/fft_lanes.h).
template <size_t L>
struct FftLanes;

class FftPlan {
 public:
  explicit FftPlan(size_t n);
  size_t size() const { return n_; }
  // data[k] becomes sum_j data[j] * exp(-2 pi i j k / n); `scratch` holds
  // size() values and is overwritten.
  void forward(std::complex<double>* data, std::complex<double>* scratch) const;
  // The same on split arrays of size() values each; the scratch arrays are
  // overwritten. `path`: the fft path to run (null: the chosen one).
  void forward_split(double* re, double* im, double* scratch_re, double* scratch_im,
                     const FftPath* path = nullptr) const;

  // The most sequences a path transforms side by side (buffers are sized for it).
  static constexpr size_t kMaxLanes = 4;

 private:
  friend class RealFftPlan;
  template <size_t L>
  friend struct FftLanes;
  FftPlan(size_t n, bool allow_four_step);
  // L sequences, point j of sequence b at j L + b: their transforms land in
  // the arrays returned, re and im or the scratch arrays (by the count of
  // passes); the other pair is overwritten.
  template <size_t L>
  Split forward_lanes(double* re, double* im, double* scratch_re, double* scratch_im) const;
  // Long transforms as n1 x n2 (both near sqrt n): each step's data stays in
  // the caches, and the lanes run the short transforms side by side.
  template <size_t L>
  void forward_four_step(double* re, double* im, double* t_re, double* t_im) const;
  // The four-step's first step: for each L columns j2 .. j2 + L - 1,
  // load(j2, lanes, re, im) puts x[n2 j1 + j2 + b] at j1 L + b of the two
  // buffers (lanes of them, the others zero); their transforms over j1,
  // twiddled by W_n^(j2 k1), land in t by blocks of columns: the block of
  // columns j2 .. j2 + w - 1 (w = min(L, n2 - j2)) at j2 n1, value (k1, j2 +
  // c) at j2 n1 + k1 w + c, so that each batch writes one run of memory.
  // `buffer` holds four_step_buffer() values.
  template <size_t L, typename Load>
  void four_step_columns(Load load, double* t_re, double* t_im, double* buffer) const;
  // (the lanes, their scratch and the first step's twiddles, each kMaxLanes
  // x the longer side).
  size_t four_step_buffer() const { return 6 * kMaxLanes * std::max(n1_, n2_); }
  // The passes from re and im, ping-ponging with the scratch arrays, to the
  // pair returned; run(radix, pass, twiddles, roots, x, y) runs one, radix
  // an integral_constant of 2, 3, 4, 5, or 0 for the direct sums.
  template <typename RunPass>
  Split run_passes(double* re, double* im, double* scratch_re, double* scratch_im, RunPass run) const;
  // W_n^e for any e < n, as the product of two entries of short tables.
  void root(size_t e, double* re, double* im) const {
    const size_t h = e / kRootLow, l = e % kRootLow;
    *re = high_re_[h] * low_re_[l] - high_im_[h] * low_im_[l];
    *im = high_re_[h] * low_im_[l] + high_im_[h] * low_re_[l];
  }
  // Rows rows[b] (b < L) of the n1 x n2 array t (in blocks of L columns, as
  // four_step_columns<L> leaves it) into lane b of the buffers.
  template <size_t L>
  void gather_rows(const double* t_re, const double* t_im, const size_t* rows, double* re, double* im) const;

  struct Pass {
    size_t p, m, s;   // radix, points per stream, streams
    size_t twiddles;  // offset of W^(u i), u = 1..p-1, i < m, in twiddle_re_ / twiddle_im_
    size_t roots;     // offset of the p-th roots of unity (radices above 5)
  };
  size_t n_;
  std::vector<Pass> passes_;
  std::vector<double> twiddle_re_, twiddle_im_, root_re_, root_im_;
  size_t n1_ = 0, n2_ = 0;                   // four-step split, 0: none
  std::unique_ptr<FftPlan> first_, second_;  // lengths n1 and n2
  // The first step's twiddles W_n^(j k1) go by pairs of columns at any lane
  // width (the same bits on every path): W_n^(j' k1) for the even j' from
  // the root tables below, times W_n^(b k1), b = j - j' < 2, at k1 kMaxLanes
  // + lane in lane_re_ / lane_im_ (a lane's b is its index mod 2).
  std::vector<double> lane_re_, lane_im_;
  // W_n^e = W_n^(e - e mod kRootLow) W_n^(e mod kRootLow): high and low tables.
  static constexpr size_t kRootLow = 1024;
  std::vector<double> high_re_, high_im_, low_re_, low_im_;
};

// Transform of a real sequence: of even length n through one complex
// transform of n / 2 points, of odd length through one of n points.
class RealFftPlan {
 public:
  explicit RealFftPlan(size_t n);
  size_t size() const { return n_; }
  // Values of the `work` buffer the transforms want.
  size_t work_size() const;
  // The squared moduli |X_k|^2, k < n / 2, of the transform of x_j = +1 or
  // -1 as bit j of `bits` (most significant bit of each byte first) is 1 or 0.
  // `path`: the fft path to run (null: the chosen one), here and below.
  void signs_power(const uint8_t* bits, double* work, double* power, const FftPath* path = nullptr) const;
  // How many of those |X_k|^2 are below `threshold`. A long even length
  // never stores the transform: the first step reads the bits, and the last
  // counts each pair of rows as they come out (twice less memory traffic).
  size_t count_power_below(const uint8_t* bits, double threshold, double* work,
                           const FftPath* path = nullptr) const;

 private:
  template <size_t L>
  friend struct FftLanes;
  // The steps of count_power_below on the long even lengths: the half
  // transform's columns from the bits into t_re/t_im, then its rows, pairs of
  // rows (each beside its partner) and the two rows that are their own
  // partners, each counting its powers below the threshold.
  // A batch of rows and the second step's scratch, each L x the longer side
  // of the half transform.
  struct RowBuffers {
    double *re, *im, *scratch_re, *scratch_im;
  };
  template <size_t L>
  size_t count_rows(const uint8_t* bits, double threshold, double* work) const;
  template <size_t L>
  void sign_columns(const uint8_t* bits, double* t_re, double* t_im, double* buffer) const;
  template <size_t L>
  size_t count_paired_rows(const double* t_re, const double* t_im, double threshold, const RowBuffers& b) const;
  template <size_t L>
  size_t count_single_rows(const double* t_re, const double* t_im, double threshold, const RowBuffers& b) const;

  size_t n_;
  FftPlan half_;
  std::vector<double> twiddle_re_, twiddle_im_;  // exp(-2 pi i k / n), k < n / 2
  // The long even lengths: the half transform's rows k1 < n1 by batches of
  // L, each row beside the one holding the conjugate partners of its points
  // (k1 and n1 - k1, in lanes 2 i and 2 i + 1); the pairs fill 2 pairs_
  // entries, then up to a multiple of kMaxLanes with a pair again (counted
  // once). Rows 0 and n1 / 2 hold their own partners and go last.
  std::vector<size_t> row_order_;
  size_t pairs_ = 0;
  std::vector<double> row_re_, row_im_;      // W_n^k1, k1 < n1
  std::vector<double> column_re_, column_im_;  // W_n^(n1 k2), k2 < n2
};

}  // namespace analysis
