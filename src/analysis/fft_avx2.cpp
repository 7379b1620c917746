// SPDX-License-Identifier: BSD-2-Clause
// The fft family's "avx2" path: the lane code of analysis/fft_lanes.h at
// four lanes, one 256-bit register of doubles per point, for AVX2 without
// FMA (so the arithmetic stays that of the portable path, lane by lane).
#include "analysis/fft.h"

#if defined(__x86_64__)

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#pragma GCC push_options
#pragma GCC target("avx2")

#include "analysis/fft_lanes.h"

namespace analysis {

void fft_four_step_avx2(const FftPlan& plan, double* re, double* im, double* t_re, double* t_im) {
  FftLanes<4>::four_step(plan, re, im, t_re, t_im);
}

size_t fft_count_below_avx2(const RealFftPlan& plan, const uint8_t* bits, double threshold, double* work) {
  return FftLanes<4>::count_below(plan, bits, threshold, work);
}

}  // namespace analysis

#pragma GCC pop_options

#endif
