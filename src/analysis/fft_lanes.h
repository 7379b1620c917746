// SPDX-License-Identifier: BSD-2-Clause
// The FFT's passes and its lane code, as one body over the lane width L:
// included by fft.cpp (the portable path, L = 2, and the passes of the
// transforms without lanes) and by fft_avx2.cpp after its "#pragma GCC
// target" (L = 4). Every helper is internal to the including file, and each
// file instantiates the plans' lane members at its own width only, so no
// function compiled for one instruction set stands in for the other's.
//
// The lanes are independent sequences: lane by lane the arithmetic is the
// same operations in the same order at any width (no reassociation, and no
// contraction into fused multiply-adds: the files are built with
// -ffp-contract=off), so every path gives the same bits.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "analysis/fft.h"

namespace analysis {

// Per byte value, its eight bits as +1 or -1: the even bits (the real parts
// of z_j = x_2j + i x_2j+1) and the odd ones (fft.cpp).
struct SignTable {
  double even[256][4], odd[256][4];
};
const SignTable& sign_table();

namespace {

// The five-point transform's constants: cos and sin of 2 pi / 5 and 4 pi / 5.
const double kCos1 = std::cos(2 * M_PI / 5), kCos2 = std::cos(4 * M_PI / 5);
const double kSin1 = std::sin(2 * M_PI / 5), kSin2 = std::sin(4 * M_PI / 5);
const double kSin3 = std::sin(2 * M_PI / 3);

// (re, im) times (wr, wi): W a double, or lanes of one point's twiddles.
template <typename T, typename W>
inline void twiddle(T& re, T& im, const W& wr, const W& wi) {
  const T r = re * wr - im * wi;
  im = re * wi + im * wr;
  re = r;
}

// One Stockham pass of radix P over the split arrays: for every i < m and
// q < s, the P points x[q + s (i + r m)] (r < P) go through a P-point
// transform, are twiddled by W_len^(u i) and land at y[q + s (P i + u)].
// Inner loops run over q where s is large, over i where it is small.
template <int P>
struct Butterfly;

template <>
struct Butterfly<2> {
  template <typename T>
  static inline void run(const T* ar, const T* ai, T* orr, T* oi) {
    orr[0] = ar[0] + ar[1];
    oi[0] = ai[0] + ai[1];
    orr[1] = ar[0] - ar[1];
    oi[1] = ai[0] - ai[1];
  }
};

template <>
struct Butterfly<3> {
  template <typename T>
  static inline void run(const T* ar, const T* ai, T* orr, T* oi) {
    const T br = ar[1] + ar[2], bi = ai[1] + ai[2];
    const T dr = ar[1] - ar[2], di = ai[1] - ai[2];
    const T tr = ar[0] - 0.5 * br, ti = ai[0] - 0.5 * bi;
    const T er = kSin3 * di, ei = -kSin3 * dr;  // -i sin(2 pi / 3) d
    orr[0] = ar[0] + br;
    oi[0] = ai[0] + bi;
    orr[1] = tr + er;
    oi[1] = ti + ei;
    orr[2] = tr - er;
    oi[2] = ti - ei;
  }
};

template <>
struct Butterfly<4> {
  template <typename T>
  static inline void run(const T* ar, const T* ai, T* orr, T* oi) {
    const T b0r = ar[0] + ar[2], b0i = ai[0] + ai[2];
    const T b1r = ar[0] - ar[2], b1i = ai[0] - ai[2];
    const T b2r = ar[1] + ar[3], b2i = ai[1] + ai[3];
    const T dr = ar[1] - ar[3], di = ai[1] - ai[3];
    const T b3r = di, b3i = -dr;  // -i d
    orr[0] = b0r + b2r;
    oi[0] = b0i + b2i;
    orr[1] = b1r + b3r;
    oi[1] = b1i + b3i;
    orr[2] = b0r - b2r;
    oi[2] = b0i - b2i;
    orr[3] = b1r - b3r;
    oi[3] = b1i - b3i;
  }
};

template <>
struct Butterfly<5> {
  template <typename T>
  static inline void run(const T* ar, const T* ai, T* orr, T* oi) {
    const T b1r = ar[1] + ar[4], b1i = ai[1] + ai[4], b2r = ar[2] + ar[3], b2i = ai[2] + ai[3];
    const T d1r = ar[1] - ar[4], d1i = ai[1] - ai[4], d2r = ar[2] - ar[3], d2i = ai[2] - ai[3];
    const T a1r = ar[0] + kCos1 * b1r + kCos2 * b2r, a1i = ai[0] + kCos1 * b1i + kCos2 * b2i;
    const T a2r = ar[0] + kCos2 * b1r + kCos1 * b2r, a2i = ai[0] + kCos2 * b1i + kCos1 * b2i;
    const T e1r = kSin1 * d1r + kSin2 * d2r, e1i = kSin1 * d1i + kSin2 * d2i;
    const T e2r = kSin2 * d1r - kSin1 * d2r, e2i = kSin2 * d1i - kSin1 * d2i;
    // m = -i e
    const T m1r = e1i, m1i = -e1r, m2r = e2i, m2i = -e2r;
    orr[0] = ar[0] + b1r + b2r;
    oi[0] = ai[0] + b1i + b2i;
    orr[1] = a1r + m1r;
    oi[1] = a1i + m1i;
    orr[2] = a2r + m2r;
    oi[2] = a2i + m2i;
    orr[3] = a2r - m2r;
    oi[3] = a2i - m2i;
    orr[4] = a1r - m1r;
    oi[4] = a1i - m1i;
  }
};

// The pass where s > 1 on points of type T (a double, or Lanes of
// several sequences side by side): the inner loop runs over q. A point is
// read and written as one value (a vector through a type of a double's
// alignment that may alias doubles), straight between memory and registers:
// a byte copy of a 256-bit vector goes by two 128-bit halves through the
// stack, and each load that follows waits on both stores.
template <typename T>
struct Loose {
  typedef T type __attribute__((aligned(alignof(double)), may_alias));
};
template <typename T>
inline void load_point(T* v, const double* p) {
  *v = *reinterpret_cast<const typename Loose<T>::type*>(p);
}
template <typename T>
inline void store_point(double* p, const T* v) {
  *reinterpret_cast<typename Loose<T>::type*>(p) = *v;
}

template <int P, typename T>
void pass_strided(size_t m, size_t s, const double* twr, const double* twi, Split x, Split y) {
  constexpr size_t W = sizeof(T) / sizeof(double);
  const double* __restrict xr = x.re;
  const double* __restrict xi = x.im;
  double* __restrict yr = y.re;
  double* __restrict yi = y.im;
  for (size_t i = 0; i < m; ++i) {
    double wr[P], wi[P];
    for (int u = 1; u < P; ++u) {
      wr[u] = twr[(u - 1) * m + i];
      wi[u] = twi[(u - 1) * m + i];
    }
    const size_t in = s * i, out = s * P * i, stride = s * m;
    for (size_t q = 0; q < s; ++q) {
      T ar[P], ai[P], orr[P], oi[P];
      for (int r = 0; r < P; ++r) {
        load_point(&ar[r], xr + (in + q + r * stride) * W);
        load_point(&ai[r], xi + (in + q + r * stride) * W);
      }
      Butterfly<P>::run(ar, ai, orr, oi);
      for (int u = 1; u < P; ++u) twiddle(orr[u], oi[u], wr[u], wi[u]);
      for (int u = 0; u < P; ++u) {
        store_point(yr + (out + q + u * s) * W, &orr[u]);
        store_point(yi + (out + q + u * s) * W, &oi[u]);
      }
    }
  }
}

// Any other radix: a direct sum of P terms.
void pass_direct(size_t p, size_t m, size_t s, const double* twr, const double* twi, const double* rootr,
                 const double* rooti, Split x, Split y) {
  std::vector<double> ar(p), ai(p);
  for (size_t i = 0; i < m; ++i) {
    for (size_t q = 0; q < s; ++q) {
      for (size_t r = 0; r < p; ++r) {
        ar[r] = x.re[q + s * (i + r * m)];
        ai[r] = x.im[q + s * (i + r * m)];
      }
      for (size_t u = 0; u < p; ++u) {
        double sr = ar[0], si = ai[0];
        size_t ru = 0;  // r * u mod p
        for (size_t r = 1; r < p; ++r) {
          ru += u;
          if (ru >= p) ru -= p;
          sr += ar[r] * rootr[ru] - ai[r] * rooti[ru];
          si += ar[r] * rooti[ru] + ai[r] * rootr[ru];
        }
        if (u > 0) twiddle(sr, si, twr[(u - 1) * m + i], twi[(u - 1) * m + i]);
        y.re[q + s * (p * i + u)] = sr;
        y.im[q + s * (p * i + u)] = si;
      }
    }
  }
}

// L doubles or L 64-bit masks, one per lane. (Vectors of these widths pass
// through memory or references only: their register form differs between
// instruction sets.)
template <size_t L>
struct LaneTypes {
  typedef double Lanes __attribute__((vector_size(L * sizeof(double))));
  typedef int64_t Mask __attribute__((vector_size(L * sizeof(int64_t))));
};

template <size_t L>
inline void load_lanes(typename LaneTypes<L>::Lanes* v, const double* p) {
  load_point(v, p);
}

// The same with lanes 2 i and 2 i + 1 exchanged.
template <size_t L>
inline void load_swapped(typename LaneTypes<L>::Lanes* v, const double* p) {
  typename LaneTypes<L>::Lanes w;
  load_point(&w, p);
  typename LaneTypes<L>::Mask pairs;
  for (size_t b = 0; b < L; ++b) pairs[b] = static_cast<int64_t>(b ^ 1);
  *v = __builtin_shuffle(w, pairs);
}

// |X_k|^2 from Z_k = (ar, ai), Z_(h-k) = (pr, pi) and W_n^k = (wr, wi):
// E_k = (Z_k + conj Z_(h-k)) / 2, O_k = (Z_k - conj Z_(h-k)) / 2i, X_k = E_k + W_n^k O_k.
template <typename T>
inline void real_power(const T& ar, const T& ai, const T& pr, const T& pi, const T& wr, const T& wi, T* power) {
  const T br = pr, bi = -pi;
  const T er = 0.5 * (ar + br), ei = 0.5 * (ai + bi);
  const T or_ = 0.5 * (ai - bi), oi = -0.5 * (ar - br);
  const T xr = er + wr * or_ - wi * oi;
  const T xi = ei + wr * oi + wi * or_;
  *power = xr * xr + xi * xi;
}

}  // namespace

template <size_t L>
Split FftPlan::forward_lanes(double* re, double* im, double* scratch_re, double* scratch_im) const {
  return run_passes(re, im, scratch_re, scratch_im,
                    [this](auto radix, const Pass& ps, const double* twr, const double* twi, const double* rr,
                           const double* ri, Split x, Split y) {
                      constexpr int P = decltype(radix)::value;
                      if constexpr (P != 0) {
                        pass_strided<P, typename LaneTypes<L>::Lanes>(ps.m, ps.s, twr, twi, x, y);
                      } else {
                        // Lane by lane through the direct sums.
                        std::vector<double> a(4 * n_);
                        for (size_t b = 0; b < L; ++b) {
                          for (size_t j = 0; j < n_; ++j) {
                            a[j] = x.re[j * L + b];
                            a[n_ + j] = x.im[j * L + b];
                          }
                          pass_direct(ps.p, ps.m, ps.s, twr, twi, rr, ri, Split{a.data(), a.data() + n_},
                                      Split{a.data() + 2 * n_, a.data() + 3 * n_});
                          for (size_t j = 0; j < n_; ++j) {
                            y.re[j * L + b] = a[2 * n_ + j];
                            y.im[j * L + b] = a[3 * n_ + j];
                          }
                        }
                      }
                    });
       }

template <typename RunPass>
Split FftPlan::run_passes(double* re, double* im, double* scratch_re, double* scratch_im, RunPass run) const {
  Split x{re, im}, y{scratch_re, scratch_im};
  for (const Pass& ps : passes_) {
    const double* twr = twiddle_re_.data() + ps.twiddles;
    const double* twi = twiddle_im_.data() + ps.twiddles;
    const double* rr = root_re_.data() + ps.roots;
    const double* ri = root_im_.data() + ps.roots;
    switch (ps.p) {
      case 2: run(std::integral_constant<int, 2>(), ps, twr, twi, rr, ri, x, y); break;
      case 3: run(std::integral_constant<int, 3>(), ps, twr, twi, rr, ri, x, y); break;
      case 4: run(std::integral_constant<int, 4>(), ps, twr, twi, rr, ri, x, y); break;
      case 5: run(std::integral_constant<int, 5>(), ps, twr, twi, rr, ri, x, y); break;
      default: run(std::integral_constant<int, 0>(), ps, twr, twi, rr, ri, x, y);
    }
    std::swap(x, y);
  }
  return x;
}

template <size_t L, typename Load>
void FftPlan::four_step_columns(Load load, double* t_re, double* t_im, double* buffer) const {
  static_assert(L % 2 == 0 && L <= kMaxLanes, "whole pairs of columns");
  typedef typename LaneTypes<L>::Lanes Lanes;
  const size_t n1 = n1_, n2 = n2_;
  const size_t longest = std::max(n1, n2);
  double *br = buffer, *bi = br + L * longest, *sr = bi + L * longest, *si = sr + L * longest;
  double *cr = si + L * longest, *ci = cr + L * longest;
  for (size_t j2 = 0; j2 < n2; j2 += L) {
    const size_t lanes = std::min(L, n2 - j2);
    // W_n^((j' + b) k1) = W_n^(j' k1) W_n^(b k1) for the pair of columns
    // j' = j2 + 2 p, b < 2: W_n^(j' k1) into both lanes of the pair at
    // k1 L + 2 p of cr / ci, e[p] = j' k1 mod n. (Stored well before the
    // lanes are read together, so no load waits on the scalar stores.)
    size_t e[L / 2] = {};
    for (size_t k1 = 0; k1 < n1; ++k1) {
      for (size_t p = 0; p < L / 2; ++p) {
        double* c_r = cr + k1 * L + 2 * p;
        double* c_i = ci + k1 * L + 2 * p;
        root(e[p], c_r, c_i);
        c_r[1] = c_r[0];
        c_i[1] = c_i[0];
        e[p] += j2 + 2 * p;
        if (e[p] >= n_) e[p] -= n_;
      }
    }
    load(j2, lanes, br, bi);
    const Split z = first_->forward_lanes<L>(br, bi, sr, si);
    for (size_t k1 = 0; k1 < n1; ++k1) {
      Lanes vr, vi, c_r, c_i, l_r, l_i;
      load_lanes<L>(&vr, z.re + k1 * L);
      load_lanes<L>(&vi, z.im + k1 * L);
      load_lanes<L>(&c_r, cr + k1 * L);
      load_lanes<L>(&c_i, ci + k1 * L);
      load_lanes<L>(&l_r, lane_re_.data() + k1 * kMaxLanes);
      load_lanes<L>(&l_i, lane_im_.data() + k1 * kMaxLanes);
      const Lanes wr = c_r * l_r - c_i * l_i, wi = c_r * l_i + c_i * l_r;
      twiddle(vr, vi, wr, wi);
      double* tr = t_re + j2 * n1 + k1 * lanes;
      double* ti = t_im + j2 * n1 + k1 * lanes;
      if (lanes == L) {
        store_point(tr, &vr);
        store_point(ti, &vi);
      } else {
        for (size_t b = 0; b < lanes; ++b) {
          tr[b] = vr[b];
          ti[b] = vi[b];
        }
      }
    }
  }
}

template <size_t L>
void FftPlan::gather_rows(const double* t_re, const double* t_im, const size_t* rows, double* br, double* bi) const {
  const size_t n1 = n1_, n2 = n2_;
  // Block by block of columns, each row's part of it (`width` values at
  // row width) into its lane.
  for (size_t j0 = 0; j0 < n2; j0 += L) {
    const size_t width = std::min(L, n2 - j0);
    const double* block_re = t_re + j0 * n1;
    const double* block_im = t_im + j0 * n1;
    for (size_t b = 0; b < L; ++b) {
      const double* rr = block_re + rows[b] * width;
      const double* ri = block_im + rows[b] * width;
      for (size_t c = 0; c < width; ++c) {
        br[(j0 + c) * L + b] = rr[c];
        bi[(j0 + c) * L + b] = ri[c];
      }
    }
  }
}

template <size_t L>
void FftPlan::forward_four_step(double* re, double* im, double* t_re, double* t_im) const {
  const size_t n1 = n1_, n2 = n2_;
  std::vector<double> buffer(four_step_buffer());
  double *br = buffer.data(), *bi = br + L * std::max(n1, n2);
  // Columns j2 .. j2 + L - 1: x[n2 j1 + j2] over j1, into T[k1][j2] twiddled.
  four_step_columns<L>(
      [&](size_t j2, size_t lanes, double* lr, double* li) {
        for (size_t j1 = 0; j1 < n1; ++j1) {
          for (size_t b = 0; b < L; ++b) {
            lr[j1 * L + b] = b < lanes ? re[n2 * j1 + j2 + b] : 0.0;
            li[j1 * L + b] = b < lanes ? im[n2 * j1 + j2 + b] : 0.0;
          }
        }
      },
      t_re, t_im, buffer.data());
  // Rows k1 .. k1 + L - 1 of T over j2, into X[k1 + n1 k2].
  double* sr = bi + L * std::max(n1, n2);
  double* si = sr + L * std::max(n1, n2);
  for (size_t k1 = 0; k1 < n1; k1 += L) {
    const size_t lanes = std::min(L, n1 - k1);
    size_t rows[L];
    for (size_t b = 0; b < L; ++b) rows[b] = k1 + std::min(b, lanes - 1);
    gather_rows<L>(t_re, t_im, rows, br, bi);
    const Split z = second_->forward_lanes<L>(br, bi, sr, si);
    for (size_t k2 = 0; k2 < n2; ++k2) {
      for (size_t b = 0; b < lanes; ++b) {
        re[k1 + b + n1 * k2] = z.re[k2 * L + b];
        im[k1 + b + n1 * k2] = z.im[k2 * L + b];
      }
    }
  }
}

template <size_t L>
size_t RealFftPlan::count_rows(const uint8_t* bits, double threshold, double* work) const {
  const size_t h = n_ / 2;
  double *t_re = work, *t_im = work + h, *buffer = work + 2 * h;
  sign_columns<L>(bits, t_re, t_im, buffer);
  const size_t longest = L * std::max(half_.n1_, half_.n2_);
  const RowBuffers rows{buffer, buffer + longest, buffer + 2 * longest, buffer + 3 * longest};
  return count_paired_rows<L>(t_re, t_im, threshold, rows) + count_single_rows<L>(t_re, t_im, threshold, rows);
}

template <size_t L>
void RealFftPlan::sign_columns(const uint8_t* bits, double* t_re, double* t_im, double* buffer) const {
  const size_t n1 = half_.n1_, n2 = half_.n2_;
  const size_t n = n_;
  const SignTable& signs = sign_table();
  auto sign = [bits](size_t j) { return ((bits[j >> 3] >> (7 - (j & 7))) & 1) ? 1.0 : -1.0; };
  // z_j = x_2j + i x_2j+1 at j = n2 j1 + j2 + b: 2 L bits from bit 2 j for a
  // whole set of lanes.
  half_.four_step_columns<L>(
      [&](size_t j2, size_t lanes, double* re, double* im) {
        for (size_t j1 = 0; j1 < n1; ++j1) {
          const size_t o = 2 * (n2 * j1 + j2);
          if (L <= 8 && lanes == L && o + 24 <= n) {
            // Each byte of the 2 L bits gives four points.
            const uint8_t* p = bits + (o >> 3);
            const uint32_t v = ((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]) << (o & 7);
            for (size_t q = 0; 4 * q < L; ++q) {
              const uint8_t byte = static_cast<uint8_t>(v >> (16 - 8 * q));
              const size_t points = std::min<size_t>(4, L - 4 * q);
              std::memcpy(re + j1 * L + 4 * q, signs.even[byte], points * sizeof(double));
              std::memcpy(im + j1 * L + 4 * q, signs.odd[byte], points * sizeof(double));
            }
          } else {
            for (size_t b = 0; b < L; ++b) {
              re[j1 * L + b] = b < lanes ? sign(o + 2 * b) : 0.0;
              im[j1 * L + b] = b < lanes ? sign(o + 2 * b + 1) : 0.0;
            }
          }
        }
      },
      t_re, t_im, buffer);
}

template <size_t L>
size_t RealFftPlan::count_paired_rows(const double* t_re, const double* t_im, double threshold,
                                      const RowBuffers& rb) const {
  typedef typename LaneTypes<L>::Lanes Lanes;
  typedef typename LaneTypes<L>::Mask LaneMask;
  const size_t n2 = half_.n2_;
  // Rows of T over j2 by batches: Z_k at k = k1 + n1 k2, lane b, k2 L + b.
  const Lanes limit = Lanes{} + threshold;
  LaneMask count = {};
  const size_t batches_end = (2 * pairs_ + L - 1) / L * L;
  for (size_t batch = 0; batch < batches_end; batch += L) {
    const size_t* rows = row_order_.data() + batch;
    half_.gather_rows<L>(t_re, t_im, rows, rb.re, rb.im);
    const Split z = half_.second_->forward_lanes<L>(rb.re, rb.im, rb.scratch_re, rb.scratch_im);
    const double *br = z.re, *bi = z.im;
    // Row k1's partner row n1 - k1 in the next lane: Z_(h-k) at k2' = n2 - 1 - k2.
    Lanes row_wr, row_wi;
    LaneMask counted;
    for (size_t b = 0; b < L; ++b) {
      row_wr[b] = row_re_[rows[b]];
      row_wi[b] = row_im_[rows[b]];
      counted[b] = (batch + b) / 2 < pairs_ ? -1 : 0;
    }
    for (size_t k2 = 0; k2 < n2; ++k2) {
      Lanes ar, ai, pr, pi, power;
      load_lanes<L>(&ar, br + k2 * L);
      load_lanes<L>(&ai, bi + k2 * L);
      load_swapped<L>(&pr, br + (n2 - 1 - k2) * L);
      load_swapped<L>(&pi, bi + (n2 - 1 - k2) * L);
      // W_n^(k1 + n1 k2) = W_n^k1 W_n^(n1 k2).
      const double cr = column_re_[k2], ci = column_im_[k2];
      const Lanes wr = row_wr * cr - row_wi * ci, wi = row_wr * ci + row_wi * cr;
      real_power(ar, ai, pr, pi, wr, wi, &power);
      count -= (power < limit) & counted;
    }
  }
  size_t below = 0;
  for (size_t b = 0; b < L; ++b) below += static_cast<size_t>(count[b]);
  return below;
}

template <size_t L>
size_t RealFftPlan::count_single_rows(const double* t_re, const double* t_im, double threshold,
                                      const RowBuffers& rb) const {
  const size_t n1 = half_.n1_, n2 = half_.n2_;
  // Rows 0 and n1 / 2 hold their own partners: Z_(h-k) at k2' = n2 - k2 (mod
  // n2) and n2 - 1 - k2.
  size_t singles[L] = {};
  singles[1] = n1 / 2;
  half_.gather_rows<L>(t_re, t_im, singles, rb.re, rb.im);
  const Split z = half_.second_->forward_lanes<L>(rb.re, rb.im, rb.scratch_re, rb.scratch_im);
  const double *br = z.re, *bi = z.im;
  size_t below = 0;
  for (size_t b = 0; b < (n1 % 2 == 0 ? 2 : 1); ++b) {
    const size_t k1 = singles[b];
    for (size_t k2 = 0; k2 < n2; ++k2) {
      const size_t partner = k1 == 0 ? (n2 - k2) % n2 : n2 - 1 - k2;
      const size_t k = k1 + n1 * k2;
      double power;
      real_power(br[k2 * L + b], bi[k2 * L + b], br[partner * L + b], bi[partner * L + b], twiddle_re_[k],
                 twiddle_im_[k], &power);
      below += power < threshold;
    }
  }
  return below;
}

// The two operations of a path at L lanes.
template <size_t L>
struct FftLanes {
  static void four_step(const FftPlan& plan, double* re, double* im, double* t_re, double* t_im) {
    plan.forward_four_step<L>(re, im, t_re, t_im);
  }
  static size_t count_below(const RealFftPlan& plan, const uint8_t* bits, double threshold, double* work) {
    return plan.count_rows<L>(bits, threshold, work);
  }
};

}  // namespace analysis
