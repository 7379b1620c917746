// SPDX-License-Identifier: BSD-2-Clause
// Sixteen 16-byte blocks in four 512-bit registers, four blocks to a
// register, and the same blocks word-sliced: word i of every block in
// register i. The AVX-512 forms of several primitives and of the chained
// cascade's plans load their blocks this way.
#pragma once

#if defined(__x86_64__)

#include <immintrin.h>

#include "common/compiler.h"

namespace sorvex {

// 4 x 4 transpose of 32-bit words inside every 128-bit lane: blocks 4i to
// 4i + 3 in register i become word i of all sixteen blocks, and back (the
// transpose is its own inverse; the lanes keep one fixed order of blocks).
// Inlined into code built for AVX-512 F or more.
__attribute__((target("avx512f"))) SORVEX_INLINE void transpose16(__m512i* x) {
  const __m512i t0 = _mm512_unpacklo_epi32(x[0], x[1]);
  const __m512i t1 = _mm512_unpackhi_epi32(x[0], x[1]);
  const __m512i t2 = _mm512_unpacklo_epi32(x[2], x[3]);
  const __m512i t3 = _mm512_unpackhi_epi32(x[2], x[3]);
  x[0] = _mm512_unpacklo_epi64(t0, t2);
  x[1] = _mm512_unpackhi_epi64(t0, t2);
  x[2] = _mm512_unpacklo_epi64(t1, t3);
  x[3] = _mm512_unpackhi_epi64(t1, t3);
}

}  // namespace sorvex

#endif
