// Discrete Fourier transform of complex sequences of any length: mixed-radix
// passes over the factors 4, 2, 3 and 5, and a direct sum for any other prime
// factor.
#pragma once

#include <complex>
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

 private:
  size_t n_;
  std::vector<std::complex<double>> twiddles_;  // exp(-2 pi i k / n), k < n
  std::vector<size_t> radices_;                 // their product is n
};

// Transform of a real sequence: of even length n through one complex
// transform of n / 2 points, of odd length through one of n points.
class RealFftPlan {
 public:
  explicit RealFftPlan(size_t n);
  size_t size() const { return n_; }
  // Complex values of the `work` buffer the transforms want.
  size_t work_size() const { return 2 * n_ + 2; }
  // The moduli |X_k|, k < n / 2, of the transform of x_j = +1 or -1 as bit j
  // of `bits` (most significant bit of each byte first) is 1 or 0.
  void signs_moduli(const uint8_t* bits, std::complex<double>* work, double* moduli) const;

 private:
  size_t n_;
  FftPlan half_;
  std::vector<std::complex<double>> twiddles_;  // exp(-2 pi i k / n), k < n / 2
};

}  // namespace analysis
