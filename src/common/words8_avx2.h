// SPDX-License-Identifier: BSD-2-Clause
// Eight 16-byte blocks in four 256-bit registers, two blocks to a register,
// and the same blocks word-sliced: word i of every block in register i. The
// AVX2 forms load their blocks this way, as the AVX-512 ones do sixteen.
#pragma once

#if defined(__x86_64__)

#include <immintrin.h>

#include "common/compiler.h"

namespace sorvex {

// 4 x 4 transpose of 32-bit words inside every 128-bit lane: blocks 2i and
// 2i + 1 in register i become word i of all eight blocks, and back (the
// transpose is its own inverse). After it, element 4L + d of a register
// belongs to block 2d + L. Inlined into code built for AVX2 or more (the
// RC6, Serpent and SEED many-blocks paths and the tarnix cells use it).
__attribute__((target("avx2"))) SORVEX_INLINE void transpose8(__m256i* x) {
  const __m256i t0 = _mm256_unpacklo_epi32(x[0], x[1]);
  const __m256i t1 = _mm256_unpackhi_epi32(x[0], x[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(x[2], x[3]);
  const __m256i t3 = _mm256_unpackhi_epi32(x[2], x[3]);
  x[0] = _mm256_unpacklo_epi64(t0, t2);
  x[1] = _mm256_unpackhi_epi64(t0, t2);
  x[2] = _mm256_unpacklo_epi64(t1, t3);
  x[3] = _mm256_unpackhi_epi64(t1, t3);
}

}  // namespace sorvex

#endif
