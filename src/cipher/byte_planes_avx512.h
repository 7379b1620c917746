// SPDX-License-Identifier: BSD-2-Clause
// Byte planes of 64 words for the many-blocks forms that look up byte
// S-boxes with VPERMI2B (AVX-512 VBMI): a 32-bit word of 64 blocks sits in
// four registers of sixteen lanes each ("word form", as transpose16 leaves
// them for 16 blocks a register); its byte k of all 64 blocks sits in one
// register ("plane" k). A 256-entry byte table is four registers; one lookup
// of 64 bytes is two two-table permutes and a select on the index's top bit.
//
// Include only after the file's "#pragma GCC target" for AVX-512 F, BW and
// VBMI; every function is internal to the including file.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "cipher/lanes16_avx512.h"
#include "common/compiler.h"

namespace sorvex {
namespace {

// Within every 128-bit lane, the 4 x 4 transpose of bytes: byte 4m + i takes
// byte 4i + m (its own inverse).
SORVEX_INLINE __m512i bytes_transpose4(__m512i x) {
  const __m512i order = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
  return _mm512_shuffle_epi8(x, order);
}

// Word form w[0..3] to planes p[0..3] (p[k]: byte k of each of the 64
// words, in a fixed order of the blocks that to_words undoes).
SORVEX_INLINE void to_planes(const __m512i* w, __m512i* p) {
  for (int s = 0; s < 4; ++s) p[s] = bytes_transpose4(w[s]);
  transpose16(p);
}

SORVEX_INLINE void to_words(const __m512i* p, __m512i* w) {
  __m512i t[4] = {p[0], p[1], p[2], p[3]};
  transpose16(t);
  for (int s = 0; s < 4; ++s) w[s] = bytes_transpose4(t[s]);
}

// table[x] for each byte x of `index`; `table` holds 256 bytes.
SORVEX_INLINE __m512i lookup256(const uint8_t* table, __m512i index) {
  const __m512i t0 = _mm512_loadu_si512(table), t1 = _mm512_loadu_si512(table + 64);
  const __m512i t2 = _mm512_loadu_si512(table + 128), t3 = _mm512_loadu_si512(table + 192);
  const __m512i low = _mm512_permutex2var_epi8(t0, index, t1);
  const __m512i high = _mm512_permutex2var_epi8(t2, index, t3);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

}  // namespace
}  // namespace sorvex
