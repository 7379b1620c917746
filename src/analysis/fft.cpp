// SPDX-License-Identifier: BSD-2-Clause
#include "analysis/fft.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace analysis {

namespace {

// The radices of n: fours, then a two, then threes, fives and any other
// prime factor.
std::vector<size_t> factor(size_t n) {
  std::vector<size_t> radices;
  if (n <= 1) return radices;
  while (n % 4 == 0) {
    radices.push_back(4);
    n /= 4;
  }
  for (size_t p : {size_t{2}, size_t{3}, size_t{5}}) {
    while (n % p == 0) {
      radices.push_back(p);
      n /= p;
    }
  }
  for (size_t p = 7; n > 1; p += 2) {
    while (n % p == 0) {
      radices.push_back(p);
      n /= p;
    }
  }
  return radices;
}

// The five-point transform's constants: cos and sin of 2 pi / 5 and 4 pi / 5.
const double kCos1 = std::cos(2 * M_PI / 5), kCos2 = std::cos(4 * M_PI / 5);
const double kSin1 = std::sin(2 * M_PI / 5), kSin2 = std::sin(4 * M_PI / 5);
const double kSin3 = std::sin(2 * M_PI / 3);

// Split complex arrays: real parts and imaginary parts apart, so that the
// compiler can run the butterflies of neighbouring points in vector lanes.
struct Split {
  double* re;
  double* im;
};

template <typename T>
inline void twiddle(T& re, T& im, double wr, double wi) {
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
// several sequences side by side): the inner loop runs over q.
template <typename T>
inline void load_point(T* v, const double* p) { std::memcpy(v, p, sizeof *v); }
template <typename T>
inline void store_point(double* p, const T* v) { std::memcpy(p, v, sizeof *v); }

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

template <int P>
void pass(size_t m, size_t s, const double* twr, const double* twi, Split x, Split y) {
  const double* __restrict xr = x.re;
  const double* __restrict xi = x.im;
  double* __restrict yr = y.re;
  double* __restrict yi = y.im;
  if (s == 1) {
    for (size_t i = 0; i < m; ++i) {
      double ar[P], ai[P], orr[P], oi[P];
      for (int r = 0; r < P; ++r) {
        ar[r] = xr[i + r * m];
        ai[r] = xi[i + r * m];
      }
      Butterfly<P>::run(ar, ai, orr, oi);
      for (int u = 1; u < P; ++u) twiddle(orr[u], oi[u], twr[(u - 1) * m + i], twi[(u - 1) * m + i]);
      for (int u = 0; u < P; ++u) {
        yr[P * i + u] = orr[u];
        yi[P * i + u] = oi[u];
      }
    }
    return;
  }
  pass_strided<P, double>(m, s, twr, twi, x, y);
}

// The same pass on kLanes sequences at once, point j of lane b at j kLanes + b:
// the lanes are the vector lanes.
typedef double Lanes __attribute__((vector_size(FftPlan::kLanes * sizeof(double))));

template <int P>
void pass_lanes(size_t m, size_t s, const double* twr, const double* twi, Split x, Split y) {
  pass_strided<P, Lanes>(m, s, twr, twi, x, y);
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

}  // namespace

// A length worth the four-step transform: a divisor near its square root.
size_t four_step_split(size_t n) {
  if (n < (size_t{1} << 15)) return 0;
  size_t best = 0;
  for (size_t d = 64; d * d <= n; ++d) {
    if (n % d == 0) best = d;
  }
  return best != 0 && n / best <= 16 * best ? best : 0;
}

FftPlan::FftPlan(size_t n) : FftPlan(n, true) {}

FftPlan::FftPlan(size_t n, bool allow_four_step) : n_(n) {
  const size_t n2 = allow_four_step ? four_step_split(n) : 0;
  if (n2 != 0) {
    // n = n1 n2: transforms of length n1 over j1 for each j2, the twiddles
    // W_n^(j2 k1), transforms of length n2 over j2 for each k1.
    n1_ = n / n2;
    n2_ = n2;
    first_.reset(new FftPlan(n1_, false));
    second_.reset(new FftPlan(n2_, false));
    auto angle = [n](size_t e) { return -2.0 * M_PI * static_cast<double>(e) / static_cast<double>(n); };
    lane_re_.resize(n1_ * kLanes);
    lane_im_.resize(n1_ * kLanes);
    for (size_t k1 = 0; k1 < n1_; ++k1) {
      for (size_t b = 0; b < kLanes; ++b) {
        lane_re_[k1 * kLanes + b] = std::cos(angle((b * k1) % n));
        lane_im_[k1 * kLanes + b] = std::sin(angle((b * k1) % n));
      }
    }
    for (size_t e = 0; e < n; e += kRootLow) {
      high_re_.push_back(std::cos(angle(e)));
      high_im_.push_back(std::sin(angle(e)));
    }
    for (size_t e = 0; e < kRootLow; ++e) {
      low_re_.push_back(std::cos(angle(e)));
      low_im_.push_back(std::sin(angle(e)));
    }
  }
  size_t len = n, s = 1;
  for (size_t p : factor(n)) {
    Pass pass_info;
    pass_info.p = p;
    pass_info.m = len / p;
    pass_info.s = s;
    pass_info.twiddles = twiddle_re_.size();
    for (size_t u = 1; u < p; ++u) {
      for (size_t i = 0; i < pass_info.m; ++i) {
        // W_len^(u i) = exp(-2 pi i u i s / n), reduced mod n for accuracy.
        const double angle = -2.0 * M_PI * static_cast<double>((u * i * s) % n) / static_cast<double>(n);
        twiddle_re_.push_back(std::cos(angle));
        twiddle_im_.push_back(std::sin(angle));
      }
    }
    pass_info.roots = root_re_.size();
    if (p > 5) {
      for (size_t k = 0; k < p; ++k) {
        const double angle = -2.0 * M_PI * static_cast<double>(k) / static_cast<double>(p);
        root_re_.push_back(std::cos(angle));
        root_im_.push_back(std::sin(angle));
      }
    }
    passes_.push_back(pass_info);
    len /= p;
    s *= p;
  }
}

template <typename RunPass>
void FftPlan::run_passes(double* re, double* im, double* scratch_re, double* scratch_im, size_t width,
                         RunPass run) const {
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
  if (x.re != re) {
    std::memcpy(re, x.re, n_ * width * sizeof(double));
    std::memcpy(im, x.im, n_ * width * sizeof(double));
  }
}

void FftPlan::forward_lanes(double* re, double* im, double* scratch_re, double* scratch_im) const {
  run_passes(re, im, scratch_re, scratch_im, kLanes,
             [this](auto radix, const Pass& ps, const double* twr, const double* twi, const double* rr,
                    const double* ri, Split x, Split y) {
               constexpr int P = decltype(radix)::value;
               if constexpr (P != 0) {
                 pass_lanes<P>(ps.m, ps.s, twr, twi, x, y);
               } else {
                 // Lane by lane through the direct sums.
                 std::vector<double> a(4 * n_);
                 for (size_t b = 0; b < kLanes; ++b) {
                   for (size_t j = 0; j < n_; ++j) {
                     a[j] = x.re[j * kLanes + b];
                     a[n_ + j] = x.im[j * kLanes + b];
                   }
                   pass_direct(ps.p, ps.m, ps.s, twr, twi, rr, ri, Split{a.data(), a.data() + n_},
                               Split{a.data() + 2 * n_, a.data() + 3 * n_});
                   for (size_t j = 0; j < n_; ++j) {
                     y.re[j * kLanes + b] = a[2 * n_ + j];
                     y.im[j * kLanes + b] = a[3 * n_ + j];
                   }
                 }
               }
             });
}

void FftPlan::root(size_t e, double* re, double* im) const {
  const size_t h = e / kRootLow, l = e % kRootLow;
  *re = high_re_[h] * low_re_[l] - high_im_[h] * low_im_[l];
  *im = high_re_[h] * low_im_[l] + high_im_[h] * low_re_[l];
}

template <typename Load>
void FftPlan::four_step_columns(Load load, double* t_re, double* t_im, double* buffer) const {
  constexpr size_t L = kLanes;
  const size_t n1 = n1_, n2 = n2_;
  const size_t longest = std::max(n1, n2);
  double *br = buffer, *bi = br + L * longest, *sr = bi + L * longest, *si = sr + L * longest;
  for (size_t j2 = 0; j2 < n2; j2 += L) {
    const size_t lanes = std::min(L, n2 - j2);
    load(j2, lanes, br, bi);
    first_->forward_lanes(br, bi, sr, si);
    // W_n^((j2 + b) k1) = W_n^(j2 k1) W_n^(b k1), e = j2 k1 mod n.
    size_t e = 0;
    for (size_t k1 = 0; k1 < n1; ++k1) {
      double cr, ci;
      root(e, &cr, &ci);
      e += j2;
      if (e >= n_) e -= n_;
      const double* lr = lane_re_.data() + k1 * L;
      const double* li = lane_im_.data() + k1 * L;
      for (size_t b = 0; b < lanes; ++b) {
        double vr = br[k1 * L + b], vi = bi[k1 * L + b];
        twiddle(vr, vi, cr * lr[b] - ci * li[b], cr * li[b] + ci * lr[b]);
        t_re[k1 * n2 + j2 + b] = vr;
        t_im[k1 * n2 + j2 + b] = vi;
      }
    }
  }
}

void FftPlan::gather_rows(const double* t_re, const double* t_im, const size_t* rows, double* br, double* bi) const {
  constexpr size_t L = kLanes;
  const double* rr[L];
  const double* ri[L];
  for (size_t b = 0; b < L; ++b) {
    rr[b] = t_re + rows[b] * n2_;
    ri[b] = t_im + rows[b] * n2_;
  }
  // Point by point, each point's lanes written at once.
  for (size_t j2 = 0; j2 < n2_; ++j2) {
    for (size_t b = 0; b < L; ++b) {
      br[j2 * L + b] = rr[b][j2];
      bi[j2 * L + b] = ri[b][j2];
    }
  }
}

void FftPlan::forward_four_step(double* re, double* im, double* t_re, double* t_im) const {
  constexpr size_t L = kLanes;
  const size_t n1 = n1_, n2 = n2_;
  std::vector<double> buffer(four_step_buffer());
  double *br = buffer.data(), *bi = br + L * std::max(n1, n2);
  // Columns j2 .. j2 + kLanes - 1: x[n2 j1 + j2] over j1, into T[k1][j2] twiddled.
  four_step_columns(
      [&](size_t j2, size_t lanes, double* lr, double* li) {
        for (size_t j1 = 0; j1 < n1; ++j1) {
          for (size_t b = 0; b < L; ++b) {
            lr[j1 * L + b] = b < lanes ? re[n2 * j1 + j2 + b] : 0.0;
            li[j1 * L + b] = b < lanes ? im[n2 * j1 + j2 + b] : 0.0;
          }
        }
      },
      t_re, t_im, buffer.data());
  // Rows k1 .. k1 + kLanes - 1 of T over j2, into X[k1 + n1 k2].
  double* sr = bi + L * std::max(n1, n2);
  double* si = sr + L * std::max(n1, n2);
  for (size_t k1 = 0; k1 < n1; k1 += L) {
    const size_t lanes = std::min(L, n1 - k1);
    size_t rows[L];
    for (size_t b = 0; b < L; ++b) rows[b] = k1 + std::min(b, lanes - 1);
    gather_rows(t_re, t_im, rows, br, bi);
    second_->forward_lanes(br, bi, sr, si);
    for (size_t k2 = 0; k2 < n2; ++k2) {
      for (size_t b = 0; b < lanes; ++b) {
        re[k1 + b + n1 * k2] = br[k2 * L + b];
        im[k1 + b + n1 * k2] = bi[k2 * L + b];
      }
    }
  }
}

void FftPlan::forward_split(double* re, double* im, double* scratch_re, double* scratch_im) const {
  if (n1_ != 0) return forward_four_step(re, im, scratch_re, scratch_im);
  run_passes(re, im, scratch_re, scratch_im, 1,
             [](auto radix, const Pass& ps, const double* twr, const double* twi, const double* rr, const double* ri,
                Split x, Split y) {
               constexpr int P = decltype(radix)::value;
               if constexpr (P != 0) {
                 pass<P>(ps.m, ps.s, twr, twi, x, y);
               } else {
                 pass_direct(ps.p, ps.m, ps.s, twr, twi, rr, ri, x, y);
               }
             });
}

void FftPlan::forward(std::complex<double>* data, std::complex<double>* scratch) const {
  // The split halves in `scratch`, their ping-pong partner in `data`.
  double* sr = reinterpret_cast<double*>(scratch);
  double* si = sr + n_;
  for (size_t k = 0; k < n_; ++k) {
    sr[k] = data[k].real();
    si[k] = data[k].imag();
  }
  double* dr = reinterpret_cast<double*>(data);
  forward_split(sr, si, dr, dr + n_);
  for (size_t k = 0; k < n_; ++k) data[k] = std::complex<double>(sr[k], si[k]);
}

RealFftPlan::RealFftPlan(size_t n) : n_(n), half_(n % 2 == 0 ? n / 2 : n), twiddle_re_(n / 2), twiddle_im_(n / 2) {
  for (size_t k = 0; k < n / 2; ++k) {
    const double angle = -2.0 * M_PI * static_cast<double>(k) / static_cast<double>(n);
    twiddle_re_[k] = std::cos(angle);
    twiddle_im_[k] = std::sin(angle);
  }
  if (n % 2 != 0 || half_.n1_ == 0) return;
  const size_t n1 = half_.n1_, n2 = half_.n2_;
  for (size_t r = 1; r < n1 - r; ++r) {
    row_order_.push_back(r);
    row_order_.push_back(n1 - r);
  }
  pairs_ = row_order_.size() / 2;
  // The last batch filled up with its first pair again (counted once).
  const size_t first = row_order_.size() / FftPlan::kLanes * FftPlan::kLanes;
  while (row_order_.size() % FftPlan::kLanes != 0) row_order_.push_back(row_order_[first + row_order_.size() % 2]);
  auto angle = [n](size_t e) { return -2.0 * M_PI * static_cast<double>(e) / static_cast<double>(n); };
  for (size_t r = 0; r < n1; ++r) {
    row_re_.push_back(std::cos(angle(r)));
    row_im_.push_back(std::sin(angle(r)));
  }
  for (size_t k2 = 0; k2 < n2; ++k2) {
    column_re_.push_back(std::cos(angle(n1 * k2)));
    column_im_.push_back(std::sin(angle(n1 * k2)));
  }
}

size_t RealFftPlan::work_size() const {
  const size_t h = n_ / 2;
  const size_t transforms = (n_ % 2 != 0 ? 4 * n_ : 2 * n_) + 4 + h;  // signs_power and the power
  return std::max(transforms, row_order_.empty() ? 0 : n_ + half_.four_step_buffer());
}

namespace {

// Per byte value, its eight bits as +1 or -1: the even bits (the real parts
// of z_j = x_2j + i x_2j+1) and the odd ones.
struct SignTable {
  double even[256][4], odd[256][4];
  SignTable() {
    for (int b = 0; b < 256; ++b) {
      for (int k = 0; k < 4; ++k) {
        even[b][k] = ((b >> (7 - 2 * k)) & 1) ? 1.0 : -1.0;
        odd[b][k] = ((b >> (6 - 2 * k)) & 1) ? 1.0 : -1.0;
      }
    }
  }
};

const SignTable& sign_table() {
  static const SignTable table;
  return table;
}

}  // namespace

void RealFftPlan::signs_power(const uint8_t* bits, double* work, double* power) const {
  double* w = work;
  const size_t h = n_ / 2;
  auto bit = [bits](size_t j) { return ((bits[j >> 3] >> (7 - (j & 7))) & 1) ? 1.0 : -1.0; };
  if (n_ % 2 != 0) {
    double *re = w, *im = w + n_;
    for (size_t j = 0; j < n_; ++j) {
      re[j] = bit(j);
      im[j] = 0.0;
    }
    half_.forward_split(re, im, w + 2 * n_, w + 3 * n_);
    for (size_t k = 0; k < h; ++k) power[k] = re[k] * re[k] + im[k] * im[k];
    return;
  }
  // z_j = x_2j + i x_2j+1: each byte gives four points.
  double *re = w, *im = w + h;
  const SignTable& t = sign_table();
  size_t j = 0;
  for (; j + 4 <= h; j += 4) {
    const uint8_t b = bits[j / 4];
    std::memcpy(re + j, t.even[b], sizeof t.even[b]);
    std::memcpy(im + j, t.odd[b], sizeof t.odd[b]);
  }
  for (; j < h; ++j) {
    re[j] = bit(2 * j);
    im[j] = bit(2 * j + 1);
  }
  half_.forward_split(re, im, w + 2 * h, w + 3 * h);
  // Even and odd halves: E_k = (Z_k + conj Z_{h-k}) / 2, O_k = (Z_k - conj Z_{h-k}) / 2i,
  // and X_k = E_k + W_n^k O_k.
  power[0] = 0.0;
  {
    const double er = re[0], oi_ = im[0];
    // k = 0: E = Re Z_0, O = Im Z_0, X_0 = E + O.
    power[0] = (er + oi_) * (er + oi_);
  }
  const double* __restrict wr = twiddle_re_.data();
  const double* __restrict wi = twiddle_im_.data();
  for (size_t k = 1; k < h; ++k) {
    const double ar = re[k], ai = im[k], br = re[h - k], bi = -im[h - k];
    const double er = 0.5 * (ar + br), ei = 0.5 * (ai + bi);
    // (a - b) / 2i = (a - b) * (-i / 2)
    const double or_ = 0.5 * (ai - bi), oi = -0.5 * (ar - br);
    const double xr = er + wr[k] * or_ - wi[k] * oi;
    const double xi = ei + wr[k] * oi + wi[k] * or_;
    power[k] = xr * xr + xi * xi;
  }
}

namespace {

typedef double Lanes __attribute__((vector_size(FftPlan::kLanes * sizeof(double))));
typedef int64_t LaneMask __attribute__((vector_size(FftPlan::kLanes * sizeof(int64_t))));

// (Vectors of this width pass through memory or references only: their
// register form differs between instruction sets.)
inline void load_lanes(Lanes* v, const double* p) { std::memcpy(v, p, sizeof *v); }

// The same with lanes 2 i and 2 i + 1 exchanged.
inline void load_swapped(Lanes* v, const double* p) {
  Lanes w;
  std::memcpy(&w, p, sizeof w);
  LaneMask pairs;
  for (size_t b = 0; b < FftPlan::kLanes; ++b) pairs[b] = static_cast<int64_t>(b ^ 1);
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

size_t RealFftPlan::count_power_below(const uint8_t* bits, double threshold, double* work) const {
  const size_t h = n_ / 2;
  if (row_order_.empty()) {
    double* power = work + (n_ % 2 != 0 ? 4 * n_ : 2 * n_) + 4;
    signs_power(bits, work, power);
    size_t below = 0;
    for (size_t k = 0; k < h; ++k) below += power[k] < threshold;
    return below;
  }
  double *t_re = work, *t_im = work + h, *buffer = work + 2 * h;
  sign_columns(bits, t_re, t_im, buffer);
  const size_t longest = FftPlan::kLanes * std::max(half_.n1_, half_.n2_);
  const RowBuffers rows{buffer, buffer + longest, buffer + 2 * longest, buffer + 3 * longest};
  return count_paired_rows(t_re, t_im, threshold, rows) + count_single_rows(t_re, t_im, threshold, rows);
}

void RealFftPlan::sign_columns(const uint8_t* bits, double* t_re, double* t_im, double* buffer) const {
  constexpr size_t L = FftPlan::kLanes;
  const size_t n1 = half_.n1_, n2 = half_.n2_;
  const size_t n = n_;
  const SignTable& signs = sign_table();
  auto sign = [bits](size_t j) { return ((bits[j >> 3] >> (7 - (j & 7))) & 1) ? 1.0 : -1.0; };
  // z_j = x_2j + i x_2j+1 at j = n2 j1 + j2 + b: 16 bits from bit 2 j for a
  // whole set of lanes.
  half_.four_step_columns(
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

size_t RealFftPlan::count_paired_rows(const double* t_re, const double* t_im, double threshold,
                                      const RowBuffers& rb) const {
  constexpr size_t L = FftPlan::kLanes;
  const size_t n2 = half_.n2_;
  // Rows of T over j2 by batches: Z_k at k = k1 + n1 k2, lane b, k2 L + b.
  double *br = rb.re, *bi = rb.im;
  const Lanes limit = Lanes{} + threshold;
  LaneMask count = {};
  for (size_t batch = 0; batch < row_order_.size(); batch += L) {
    const size_t* rows = row_order_.data() + batch;
    half_.gather_rows(t_re, t_im, rows, br, bi);
    half_.second_->forward_lanes(br, bi, rb.scratch_re, rb.scratch_im);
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
      load_lanes(&ar, br + k2 * L);
      load_lanes(&ai, bi + k2 * L);
      load_swapped(&pr, br + (n2 - 1 - k2) * L);
      load_swapped(&pi, bi + (n2 - 1 - k2) * L);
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

size_t RealFftPlan::count_single_rows(const double* t_re, const double* t_im, double threshold,
                                      const RowBuffers& rb) const {
  constexpr size_t L = FftPlan::kLanes;
  const size_t n1 = half_.n1_, n2 = half_.n2_;
  double *br = rb.re, *bi = rb.im;
  // Rows 0 and n1 / 2 hold their own partners: Z_(h-k) at k2' = n2 - k2 (mod
  // n2) and n2 - 1 - k2.
  size_t singles[L] = {};
  singles[1] = n1 / 2;
  half_.gather_rows(t_re, t_im, singles, br, bi);
  half_.second_->forward_lanes(br, bi, rb.scratch_re, rb.scratch_im);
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

}  // namespace analysis
