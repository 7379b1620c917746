// SPDX-License-Identifier: BSD-2-Clause
// What the analysis path families with lane-width templates (fft and
// linear_complexity) share: the names of their paths and the bytes their
// known answers and timing jobs run on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/paths.h"

namespace analysis {

// A portable path (two 64-bit lanes) and, in x86-64 builds, an AVX2 one
// (four lanes), in the order of the family's table of operations.
inline constexpr sorvex::PathName kPortableAvx2PathNames[] = {
    {"portable", sorvex::CpuFeature::none},
    SORVEX_ON_X86_64({"avx2", sorvex::CpuFeature::avx2})
};

// `n` bytes of check data from `seed`: the top byte of each step of a
// linear congruential generator.
inline void fill_check_bytes(uint32_t seed, uint8_t* bytes, size_t n) {
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    bytes[i] = static_cast<uint8_t>(x >> 24);
  }
}

}  // namespace analysis
