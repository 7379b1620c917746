// SPDX-License-Identifier: BSD-2-Clause
// The chained cells of sixteen selectors at once, one selector in each 32-bit
// lane: the stage list of every lane is a word of eight 4-bit fields, and
// each of its 15 swaps exchanges two fields of all sixteen words by per-lane
// shifts (swaps past a lane's count shift by 0 and change nothing there).
#if defined(__x86_64__)

// GCC 12's unmasked AVX-512 intrinsics pass an intentionally undefined
// vector as the merge source, which -Wmaybe-uninitialized (and, inlined,
// -Wuninitialized) reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#include <immintrin.h>

#include <cstring>

#include "common/bytes.h"
#include "common/words16_avx512.h"
#include "core/tarnix_cells.h"

#define SORVEX_CELLS512 __attribute__((target("avx512f")))

namespace sorvex {

namespace {

// Byte i of every selector of the group, in the low byte of its lane (higher
// bits are left in).
SORVEX_CELLS512 SORVEX_INLINE __m512i byte_at(const __m512i* x, int i) {
  return _mm512_srli_epi32(x[i / 4], 8 * (i % 4));
}

// The cells of the sixteen selectors of `y` (256 bytes) for stage position k,
// in `out[k]`.
SORVEX_CELLS512 SORVEX_INLINE void cells16(const uint8_t* y, __m128i out[8]) {
  __m512i x[4];
  for (int i = 0; i < 4; ++i) x[i] = _mm512_loadu_si512(y + 64 * i);
  transpose16(x);  // x[c]: bytes 4c to 4c + 3 of every selector
  const __m512i low3 = _mm512_set1_epi32(7), low4 = _mm512_set1_epi32(15);
  // The list before the swaps: field k = (Y[k] >> 4) & 7.
  __m512i w = _mm512_setzero_si512();
  for (int k = 0; k < 8; ++k) {
    const __m512i f = _mm512_and_si512(_mm512_srli_epi32(byte_at(x, k), 4), low3);
    w = _mm512_or_si512(w, _mm512_slli_epi32(f, 4 * k));
  }
  // Swap i (i = 0 to 14) runs where i < 8 + (Y[0] & 7).
  const __m512i extra = _mm512_and_si512(x[0], low3);
  for (int i = 0; i < 15; ++i) {
    __m512i shift = _mm512_add_epi32(byte_at(x, i), _mm512_set1_epi32(i));
    shift = _mm512_slli_epi32(_mm512_and_si512(shift, low3), 2);
    if (i >= 8) shift = _mm512_maskz_mov_epi32(_mm512_cmpgt_epi32_mask(extra, _mm512_set1_epi32(i - 8)), shift);
    const __m512i f = _mm512_and_si512(_mm512_xor_si512(w, _mm512_srlv_epi32(w, shift)), low4);
    w = _mm512_ternarylogic_epi32(w, f, _mm512_sllv_epi32(f, shift), 0x96);
  }
  // Lane 4L + d holds selector 4d + L (the transpose's order): put lane j on
  // selector j.
  const __m512i order = _mm512_set_epi32(15, 11, 7, 3, 14, 10, 6, 2, 13, 9, 5, 1, 12, 8, 4, 0);
  w = _mm512_permutexvar_epi32(order, w);
  const __m512i variant = _mm512_permutexvar_epi32(order, _mm512_and_si512(x[0], low4));
  for (int k = 0; k < 8; ++k) {
    const __m512i slot = _mm512_and_si512(_mm512_srli_epi32(w, 4 * k), low3);
    out[k] = _mm512_cvtepi32_epi8(_mm512_or_si512(_mm512_slli_epi32(slot, 4), variant));
  }
}

}  // namespace

SORVEX_CELLS512 void chained_cells_avx512(const uint8_t (*Y)[16], size_t m, uint8_t* cells, size_t stride) {
  __m128i out[8];
  size_t j = 0;
  for (; j + 16 <= m; j += 16) {
    cells16(Y[j], out);
    for (int k = 0; k < 8; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + k * stride + j), out[k]);
  }
  if (j < m) {
    alignas(64) uint8_t tail[16][16] = {};
    std::memcpy(tail, Y[j], 16 * (m - j));
    cells16(tail[0], out);
    for (int k = 0; k < 8; ++k) std::memcpy(cells + k * stride + j, &out[k], m - j);
    wipe(tail, sizeof tail);
  }
  wipe(out, sizeof out);
}

}  // namespace sorvex

#endif
