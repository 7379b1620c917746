// SPDX-License-Identifier: BSD-2-Clause
#include "analysis/fft.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

inline void twiddle(double& re, double& im, double wr, double wi) {
  const double r = re * wr - im * wi;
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
  for (size_t i = 0; i < m; ++i) {
    double wr[P], wi[P];
    for (int u = 1; u < P; ++u) {
      wr[u] = twr[(u - 1) * m + i];
      wi[u] = twi[(u - 1) * m + i];
    }
    const size_t in = s * i, out = s * P * i, stride = s * m;
    for (size_t q = 0; q < s; ++q) {
      double ar[P], ai[P], orr[P], oi[P];
      for (int r = 0; r < P; ++r) {
        ar[r] = xr[in + q + r * stride];
        ai[r] = xi[in + q + r * stride];
      }
      Butterfly<P>::run(ar, ai, orr, oi);
      for (int u = 1; u < P; ++u) twiddle(orr[u], oi[u], wr[u], wi[u]);
      for (int u = 0; u < P; ++u) {
        yr[out + q + u * s] = orr[u];
        yi[out + q + u * s] = oi[u];
      }
    }
  }
}

// The same pass on kLanes sequences at once, point j of lane b at j kLanes + b:
// the lanes are the vector lanes.
typedef double Lanes __attribute__((vector_size(FftPlan::kLanes * sizeof(double))));

inline void load_lanes(Lanes* v, const double* p) { std::memcpy(v, p, sizeof *v); }
inline void store_lanes(double* p, const Lanes* v) { std::memcpy(p, v, sizeof *v); }

template <int P>
void pass_lanes(size_t m, size_t s, const double* twr, const double* twi, Split x, Split y) {
  constexpr size_t L = FftPlan::kLanes;
  for (size_t i = 0; i < m; ++i) {
    double wr[P], wi[P];
    for (int u = 1; u < P; ++u) {
      wr[u] = twr[(u - 1) * m + i];
      wi[u] = twi[(u - 1) * m + i];
    }
    const size_t in = s * i, out = s * P * i, stride = s * m;
    for (size_t q = 0; q < s; ++q) {
      Lanes ar[P], ai[P], orr[P], oi[P];
      for (int r = 0; r < P; ++r) {
        load_lanes(&ar[r], x.re + (in + q + r * stride) * L);
        load_lanes(&ai[r], x.im + (in + q + r * stride) * L);
      }
      Butterfly<P>::run(ar, ai, orr, oi);
      for (int u = 1; u < P; ++u) {
        const Lanes r = orr[u] * wr[u] - oi[u] * wi[u];
        oi[u] = orr[u] * wi[u] + oi[u] * wr[u];
        orr[u] = r;
      }
      for (int u = 0; u < P; ++u) {
        store_lanes(y.re + (out + q + u * s) * L, &orr[u]);
        store_lanes(y.im + (out + q + u * s) * L, &oi[u]);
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
    four_step_re_.resize(n);
    four_step_im_.resize(n);
    for (size_t k1 = 0; k1 < n1_; ++k1) {
      for (size_t j2 = 0; j2 < n2_; ++j2) {
        const double angle = -2.0 * M_PI * static_cast<double>((j2 * k1) % n) / static_cast<double>(n);
        four_step_re_[k1 * n2_ + j2] = std::cos(angle);
        four_step_im_[k1 * n2_ + j2] = std::sin(angle);
      }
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

void FftPlan::forward_lanes(double* re, double* im, double* scratch_re, double* scratch_im) const {
  Split x{re, im}, y{scratch_re, scratch_im};
  for (const Pass& ps : passes_) {
    const double* twr = twiddle_re_.data() + ps.twiddles;
    const double* twi = twiddle_im_.data() + ps.twiddles;
    switch (ps.p) {
      case 2: pass_lanes<2>(ps.m, ps.s, twr, twi, x, y); break;
      case 3: pass_lanes<3>(ps.m, ps.s, twr, twi, x, y); break;
      case 4: pass_lanes<4>(ps.m, ps.s, twr, twi, x, y); break;
      case 5: pass_lanes<5>(ps.m, ps.s, twr, twi, x, y); break;
      default: {
        // Lane by lane through the direct sums.
        std::vector<double> a(4 * n_);
        for (size_t b = 0; b < kLanes; ++b) {
          for (size_t j = 0; j < n_; ++j) {
            a[j] = x.re[j * kLanes + b];
            a[n_ + j] = x.im[j * kLanes + b];
          }
          pass_direct(ps.p, ps.m, ps.s, twr, twi, root_re_.data() + ps.roots, root_im_.data() + ps.roots,
                      Split{a.data(), a.data() + n_}, Split{a.data() + 2 * n_, a.data() + 3 * n_});
          for (size_t j = 0; j < n_; ++j) {
            y.re[j * kLanes + b] = a[2 * n_ + j];
            y.im[j * kLanes + b] = a[3 * n_ + j];
          }
        }
      }
    }
    std::swap(x, y);
  }
  if (x.re != re) {
    std::memcpy(re, x.re, n_ * kLanes * sizeof(double));
    std::memcpy(im, x.im, n_ * kLanes * sizeof(double));
  }
}

void FftPlan::forward_four_step(double* re, double* im, double* t_re, double* t_im) const {
  constexpr size_t L = kLanes;
  const size_t n1 = n1_, n2 = n2_;
  const size_t longest = std::max(n1, n2);
  std::vector<double> buffer(4 * L * longest);
  double *br = buffer.data(), *bi = br + L * longest, *sr = bi + L * longest, *si = sr + L * longest;
  // Columns j2 .. j2 + 7: x[n2 j1 + j2] over j1, into T[k1][j2] twiddled.
  for (size_t j2 = 0; j2 < n2; j2 += L) {
    const size_t lanes = std::min(L, n2 - j2);
    if (lanes == L) {
      for (size_t j1 = 0; j1 < n1; ++j1) {
        std::memcpy(br + j1 * L, re + n2 * j1 + j2, L * sizeof(double));
        std::memcpy(bi + j1 * L, im + n2 * j1 + j2, L * sizeof(double));
      }
    } else {
      for (size_t j1 = 0; j1 < n1; ++j1) {
        for (size_t b = 0; b < L; ++b) {
          br[j1 * L + b] = b < lanes ? re[n2 * j1 + j2 + b] : 0.0;
          bi[j1 * L + b] = b < lanes ? im[n2 * j1 + j2 + b] : 0.0;
        }
      }
    }
    first_->forward_lanes(br, bi, sr, si);
    for (size_t k1 = 0; k1 < n1; ++k1) {
      const double* wr = four_step_re_.data() + k1 * n2 + j2;
      const double* wi = four_step_im_.data() + k1 * n2 + j2;
      for (size_t b = 0; b < lanes; ++b) {
        double vr = br[k1 * L + b], vi = bi[k1 * L + b];
        twiddle(vr, vi, wr[b], wi[b]);
        t_re[k1 * n2 + j2 + b] = vr;
        t_im[k1 * n2 + j2 + b] = vi;
      }
    }
  }
  // Rows k1 .. k1 + 7 of T over j2, into X[k1 + n1 k2].
  for (size_t k1 = 0; k1 < n1; k1 += L) {
    const size_t lanes = std::min(L, n1 - k1);
    for (size_t b = 0; b < L; ++b) {
      const double* rr = t_re + (k1 + std::min(b, lanes - 1)) * n2;
      const double* ri = t_im + (k1 + std::min(b, lanes - 1)) * n2;
      for (size_t j2 = 0; j2 < n2; ++j2) {
        br[j2 * L + b] = rr[j2];
        bi[j2 * L + b] = ri[j2];
      }
    }
    second_->forward_lanes(br, bi, sr, si);
    if (lanes == L) {
      for (size_t k2 = 0; k2 < n2; ++k2) {
        std::memcpy(re + k1 + n1 * k2, br + k2 * L, L * sizeof(double));
        std::memcpy(im + k1 + n1 * k2, bi + k2 * L, L * sizeof(double));
      }
    } else {
      for (size_t k2 = 0; k2 < n2; ++k2) {
        for (size_t b = 0; b < lanes; ++b) {
          re[k1 + b + n1 * k2] = br[k2 * L + b];
          im[k1 + b + n1 * k2] = bi[k2 * L + b];
        }
      }
    }
  }
}

void FftPlan::forward_split(double* re, double* im, double* scratch_re, double* scratch_im) const {
  if (n1_ != 0) return forward_four_step(re, im, scratch_re, scratch_im);
  Split x{re, im}, y{scratch_re, scratch_im};
  for (const Pass& ps : passes_) {
    const double* twr = twiddle_re_.data() + ps.twiddles;
    const double* twi = twiddle_im_.data() + ps.twiddles;
    switch (ps.p) {
      case 2: pass<2>(ps.m, ps.s, twr, twi, x, y); break;
      case 3: pass<3>(ps.m, ps.s, twr, twi, x, y); break;
      case 4: pass<4>(ps.m, ps.s, twr, twi, x, y); break;
      case 5: pass<5>(ps.m, ps.s, twr, twi, x, y); break;
      default:
        pass_direct(ps.p, ps.m, ps.s, twr, twi, root_re_.data() + ps.roots, root_im_.data() + ps.roots, x, y);
    }
    std::swap(x, y);
  }
  if (x.re != re) {
    std::memcpy(re, x.re, n_ * sizeof(double));
    std::memcpy(im, x.im, n_ * sizeof(double));
  }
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

}  // namespace analysis
