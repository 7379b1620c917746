#include "analysis/fft.h"

#include <cmath>
#include <utility>

namespace analysis {

namespace {

// The radices of n, largest first among 4, 2, 3 and 5, then any other
// prime factor.
std::vector<size_t> factor(size_t n) {
  std::vector<size_t> radices;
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

}  // namespace

FftPlan::FftPlan(size_t n) : n_(n), twiddles_(n), radices_(factor(n)) {
  const double step = -2.0 * M_PI / static_cast<double>(n);
  for (size_t k = 0; k < n; ++k) {
    const double angle = step * static_cast<double>(k);
    twiddles_[k] = std::complex<double>(std::cos(angle), std::sin(angle));
  }
}

// Stockham's self-sorting decimation in frequency: each pass splits the
// remaining length by one radix p, reading p streams of stride s and writing
// the butterflies' outputs, twiddled, in the order the next pass reads them;
// the passes alternate between the two buffers.
void FftPlan::forward(std::complex<double>* data, std::complex<double>* scratch) const {
  using C = std::complex<double>;
  C* x = data;
  C* y = scratch;
  size_t len = n_, s = 1;
  C a[8];
  std::vector<C> big;
  for (size_t p : radices_) {
    C* t = a;
    if (p > 8) {
      big.resize(p);
      t = big.data();
    }
    const size_t m = len / p;
    const size_t wp_step = n_ / p;  // W_p = twiddles_[wp_step]
    for (size_t i = 0; i < m; ++i) {
      for (size_t q = 0; q < s; ++q) {
        for (size_t r = 0; r < p; ++r) t[r] = x[q + s * (i + r * m)];
        C* out = y + q + s * p * i;
        if (p == 2) {
          out[0] = t[0] + t[1];
          out[s] = (t[0] - t[1]) * twiddles_[i * s];
        } else if (p == 4) {
          const C b0 = t[0] + t[2], b1 = t[0] - t[2], b2 = t[1] + t[3], d = t[1] - t[3];
          const C b3(d.imag(), -d.real());  // (t1 - t3) * -i
          out[0] = b0 + b2;
          out[s] = (b1 + b3) * twiddles_[i * s];
          out[2 * s] = (b0 - b2) * twiddles_[2 * i * s];
          out[3 * s] = (b1 - b3) * twiddles_[3 * i * s];
        } else if (p == 5) {
          const C b1 = t[1] + t[4], b2 = t[2] + t[3], d1 = t[1] - t[4], d2 = t[2] - t[3];
          const C a1 = t[0] + kCos1 * b1 + kCos2 * b2, a2 = t[0] + kCos2 * b1 + kCos1 * b2;
          const C e1 = kSin1 * d1 + kSin2 * d2, e2 = kSin2 * d1 - kSin1 * d2;
          const C m1(e1.imag(), -e1.real()), m2(e2.imag(), -e2.real());  // times -i
          out[0] = t[0] + b1 + b2;
          out[s] = (a1 + m1) * twiddles_[i * s];
          out[2 * s] = (a2 + m2) * twiddles_[2 * i * s];
          out[3 * s] = (a2 - m2) * twiddles_[3 * i * s];
          out[4 * s] = (a1 - m1) * twiddles_[4 * i * s];
        } else {
          for (size_t u = 0; u < p; ++u) {
            C sum = t[0];
            size_t ru = 0;  // r * u mod p
            for (size_t r = 1; r < p; ++r) {
              ru += u;
              if (ru >= p) ru -= p;
              sum += t[r] * twiddles_[ru * wp_step];
            }
            out[u * s] = u == 0 ? sum : sum * twiddles_[u * i * s];
          }
        }
      }
    }
    std::swap(x, y);
    len = m;
    s *= p;
  }
  if (x != data) {
    for (size_t k = 0; k < n_; ++k) data[k] = x[k];
  }
}

RealFftPlan::RealFftPlan(size_t n) : n_(n), half_(n % 2 == 0 ? n / 2 : n), twiddles_(n / 2) {
  const double step = -2.0 * M_PI / static_cast<double>(n);
  for (size_t k = 0; k < n / 2; ++k) {
    const double angle = step * static_cast<double>(k);
    twiddles_[k] = std::complex<double>(std::cos(angle), std::sin(angle));
  }
}

void RealFftPlan::signs_moduli(const uint8_t* bits, std::complex<double>* work, double* moduli) const {
  auto sign = [bits](size_t j) { return ((bits[j >> 3] >> (7 - (j & 7))) & 1) ? 1.0 : -1.0; };
  const size_t h = n_ / 2;
  if (n_ % 2 != 0) {
    for (size_t j = 0; j < n_; ++j) work[j] = std::complex<double>(sign(j), 0.0);
    half_.forward(work, work + n_);
    for (size_t k = 0; k < h; ++k) moduli[k] = std::abs(work[k]);
    return;
  }
  for (size_t j = 0; j < h; ++j) work[j] = std::complex<double>(sign(2 * j), sign(2 * j + 1));
  std::complex<double>* f = work;
  half_.forward(work, work + h);
  // Even and odd halves: E_k = (Z_k + conj Z_{h-k}) / 2, O_k = (Z_k - conj Z_{h-k}) / 2i,
  // and X_k = E_k + W_n^k O_k.
  for (size_t k = 0; k < h; ++k) {
    const std::complex<double> a = f[k];
    const std::complex<double> b = std::conj(f[k == 0 ? 0 : h - k]);
    const std::complex<double> e = 0.5 * (a + b);
    const std::complex<double> o = std::complex<double>(0.0, -0.5) * (a - b);
    moduli[k] = std::abs(e + twiddles_[k] * o);
  }
}

}  // namespace analysis
