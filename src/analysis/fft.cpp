// SPDX-License-Identifier: BSD-2-Clause
#include "analysis/fft.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "analysis/fft_lanes.h"
#include "analysis/lane_paths.h"
#include "common/paths.h"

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
    lane_re_.resize(n1_ * kMaxLanes);
    lane_im_.resize(n1_ * kMaxLanes);
    for (size_t k1 = 0; k1 < n1_; ++k1) {
      for (size_t lane = 0; lane < kMaxLanes; ++lane) {
        const size_t b = lane % 2;
        lane_re_[k1 * kMaxLanes + lane] = std::cos(angle((b * k1) % n));
        lane_im_[k1 * kMaxLanes + lane] = std::sin(angle((b * k1) % n));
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

void FftPlan::forward_split(double* re, double* im, double* scratch_re, double* scratch_im,
                            const FftPath* path) const {
  if (n1_ != 0) {
    if (path == nullptr) path = &kFftPaths[sorvex::path_index(sorvex::kFftFamily)];
    return path->four_step(*this, re, im, scratch_re, scratch_im);
  }
  const Split out = run_passes(re, im, scratch_re, scratch_im,
                               [](auto radix, const Pass& ps, const double* twr, const double* twi,
                                  const double* rr, const double* ri, Split x, Split y) {
                                 constexpr int P = decltype(radix)::value;
                                 if constexpr (P != 0) {
                                   pass<P>(ps.m, ps.s, twr, twi, x, y);
                                 } else {
                                   pass_direct(ps.p, ps.m, ps.s, twr, twi, rr, ri, x, y);
                                 }
                               });
  if (out.re != re) {
    std::memcpy(re, out.re, n_ * sizeof(double));
    std::memcpy(im, out.im, n_ * sizeof(double));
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
  if (n % 2 != 0 || half_.n1_ == 0) return;
  const size_t n1 = half_.n1_, n2 = half_.n2_;
  for (size_t r = 1; r < n1 - r; ++r) {
    row_order_.push_back(r);
    row_order_.push_back(n1 - r);
  }
  pairs_ = row_order_.size() / 2;
  // The widest last batch filled up with its first pair again (counted once).
  const size_t first = row_order_.size() / FftPlan::kMaxLanes * FftPlan::kMaxLanes;
  while (row_order_.size() % FftPlan::kMaxLanes != 0) row_order_.push_back(row_order_[first + row_order_.size() % 2]);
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

const SignTable& sign_table() {
  static const SignTable table = [] {
    SignTable t;
    for (int b = 0; b < 256; ++b) {
      for (int k = 0; k < 4; ++k) {
        t.even[b][k] = ((b >> (7 - 2 * k)) & 1) ? 1.0 : -1.0;
        t.odd[b][k] = ((b >> (6 - 2 * k)) & 1) ? 1.0 : -1.0;
      }
    }
    return t;
  }();
  return table;
}

void RealFftPlan::signs_power(const uint8_t* bits, double* work, double* power, const FftPath* path) const {
  double* w = work;
  const size_t h = n_ / 2;
  auto bit = [bits](size_t j) { return ((bits[j >> 3] >> (7 - (j & 7))) & 1) ? 1.0 : -1.0; };
  if (n_ % 2 != 0) {
    double *re = w, *im = w + n_;
    for (size_t j = 0; j < n_; ++j) {
      re[j] = bit(j);
      im[j] = 0.0;
    }
    half_.forward_split(re, im, w + 2 * n_, w + 3 * n_, path);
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
  half_.forward_split(re, im, w + 2 * h, w + 3 * h, path);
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

size_t RealFftPlan::count_power_below(const uint8_t* bits, double threshold, double* work,
                                      const FftPath* path) const {
  const size_t h = n_ / 2;
  if (row_order_.empty()) {
    double* power = work + (n_ % 2 != 0 ? 4 * n_ : 2 * n_) + 4;
    signs_power(bits, work, power, path);
    size_t below = 0;
    for (size_t k = 0; k < h; ++k) below += power[k] < threshold;
    return below;
  }
  if (path == nullptr) path = &kFftPaths[sorvex::path_index(sorvex::kFftFamily)];
  return path->count_below(*this, bits, threshold, work);
}

// ---- the fft family: the lane code at two lanes (portable) and at four (AVX2)

#if defined(__x86_64__)
void fft_four_step_avx2(const FftPlan& plan, double* re, double* im, double* t_re, double* t_im);
size_t fft_count_below_avx2(const RealFftPlan& plan, const uint8_t* bits, double threshold, double* work);
#endif

constexpr FftPath kFftPaths[] = {
    {&FftLanes<2>::four_step, &FftLanes<2>::count_below},
    SORVEX_ON_X86_64({&fft_four_step_avx2, &fft_count_below_avx2})
};

namespace {

// The known answers and the timing job: a fixed sequence of the shortest
// length whose half transform takes the four steps (32768 = 256 x 128), its
// moduli and its count at the DFT test's threshold.
constexpr size_t kCheckBits = 65536;

struct FftCheck {
  RealFftPlan plan{kCheckBits};
  std::vector<uint8_t> bits = std::vector<uint8_t>(kCheckBits / 8);
  double threshold = 2.995732274 * kCheckBits;
  FftCheck() { fill_check_bytes(0x2545F491u, bits.data(), bits.size()); }
};

const FftCheck& fft_check() {
  static const FftCheck check;
  return check;
}

// |X_k|^2 of the check sequence by the defining sum, the rotation by
// W_n^k carried in long double.
double direct_power(const FftCheck& c, size_t k) {
  const long double angle = -2.0L * M_PIl * static_cast<long double>(k) / kCheckBits;
  const std::complex<long double> w(std::cos(angle), std::sin(angle));
  std::complex<long double> z = 1, sum = 0;
  for (size_t j = 0; j < kCheckBits; ++j) {
    sum += ((c.bits[j / 8] >> (7 - j % 8)) & 1) ? z : -z;
    z *= w;
  }
  return static_cast<double>(std::norm(sum));
}

// The moduli and the count on `path`: the portable path's against the
// defining sums (moduli) and its own moduli (count), any other path's equal
// to the portable path's, bit for bit.
bool fft_known_answers(const FftPath& path) {
  const FftCheck& c = fft_check();
  const size_t h = kCheckBits / 2;
  std::vector<double> work(c.plan.work_size()), power(h), reference(h);
  c.plan.signs_power(c.bits.data(), work.data(), power.data(), &path);
  const size_t below = c.plan.count_power_below(c.bits.data(), c.threshold, work.data(), &path);
  if (&path != &kFftPaths[0]) {
    c.plan.signs_power(c.bits.data(), work.data(), reference.data(), &kFftPaths[0]);
    return std::memcmp(power.data(), reference.data(), h * sizeof(double)) == 0 &&
           below == c.plan.count_power_below(c.bits.data(), c.threshold, work.data(), &kFftPaths[0]);
  }
  for (size_t k : {size_t{1}, size_t{4097}, size_t{20000}, h - 1}) {
    if (!(std::fabs(power[k] - direct_power(c, k)) < 1e-6 * kCheckBits)) return false;
  }
  size_t expected = 0;
  for (size_t k = 0; k < h; ++k) expected += power[k] < c.threshold;
  return below == expected;
}

void fft_job(const FftPath& path, uint8_t*) {
  const FftCheck& c = fft_check();
  const std::unique_ptr<double[]> work(new double[c.plan.work_size()]);
  path.count_below(c.plan, c.bits.data(), c.threshold, work.get());
}

}  // namespace

}  // namespace analysis

namespace sorvex {

constexpr PathFamily kFftFamily =
    path_family<Primitive::fft, analysis::kFftPaths, analysis::kPortableAvx2PathNames, analysis::fft_known_answers,
                analysis::fft_job>();

}  // namespace sorvex
