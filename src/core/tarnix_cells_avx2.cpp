// SPDX-License-Identifier: BSD-2-Clause
// The chained cells of eight selectors at once, one selector in each 32-bit
// lane of a 256-bit register: as the AVX-512 form does sixteen, the stage list
// of every lane is a word of eight 4-bit fields, and each of its 15 swaps
// exchanges two fields of all eight words by per-lane shifts (swaps past a
// lane's count shift by 0 and change nothing there).
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

#include "common/bytes.h"
#include "common/words8_avx2.h"
#include "core/tarnix_cells.h"

#define SORVEX_CELLS256 __attribute__((target("avx2")))

namespace sorvex {

namespace {

// Byte i of every selector of the group, in the low byte of its lane (higher
// bits are left in).
SORVEX_CELLS256 SORVEX_INLINE __m256i byte_at(const __m256i* x, int i) {
  return _mm256_srli_epi32(x[i / 4], 8 * (i % 4));
}

// The cells of the eight selectors of `y` (128 bytes): out[k / 4] holds
// stage positions k = 4 (k / 4) to 4 (k / 4) + 3, eight bytes each.
SORVEX_CELLS256 SORVEX_INLINE void cells8(const uint8_t* y, __m256i out[2]) {
  __m256i x[4];
  for (int i = 0; i < 4; ++i) x[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + 32 * i));
  transpose8(x);  // x[c]: bytes 4c to 4c + 3 of every selector
  const __m256i low3 = _mm256_set1_epi32(7), low4 = _mm256_set1_epi32(15);
  // The list before the swaps: field k = (Y[k] >> 4) & 7.
  __m256i w = _mm256_setzero_si256();
  for (int k = 0; k < 8; ++k) {
    const __m256i f = _mm256_and_si256(_mm256_srli_epi32(byte_at(x, k), 4), low3);
    w = _mm256_or_si256(w, _mm256_slli_epi32(f, 4 * k));
  }
  // Swap i (i = 0 to 14) runs where i < 8 + (Y[0] & 7).
  const __m256i extra = _mm256_and_si256(x[0], low3);
  for (int i = 0; i < 15; ++i) {
    __m256i shift = _mm256_add_epi32(byte_at(x, i), _mm256_set1_epi32(i));
    shift = _mm256_slli_epi32(_mm256_and_si256(shift, low3), 2);
    if (i >= 8) shift = _mm256_and_si256(shift, _mm256_cmpgt_epi32(extra, _mm256_set1_epi32(i - 8)));
    const __m256i f = _mm256_and_si256(_mm256_xor_si256(w, _mm256_srlv_epi32(w, shift)), low4);
    w = _mm256_xor_si256(w, _mm256_xor_si256(f, _mm256_sllv_epi32(f, shift)));
  }
  // Element 4L + d holds selector 2d + L (the transpose's order): put
  // element j on selector j.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  w = _mm256_permutevar8x32_epi32(w, order);
  const __m256i variant = _mm256_permutevar8x32_epi32(_mm256_and_si256(x[0], low4), order);
  __m256i c[8];
  for (int k = 0; k < 8; ++k) {
    const __m256i slot = _mm256_and_si256(_mm256_srli_epi32(w, 4 * k), low3);
    c[k] = _mm256_or_si256(_mm256_slli_epi32(slot, 4), variant);
  }
  // Bytes of four positions per register: the packs interleave the 128-bit
  // lanes (positions k, k + 1, k + 2, k + 3 of selectors 0-3, then of 4-7),
  // and the same permutation puts each position's eight bytes together.
  for (int h = 0; h < 2; ++h) {
    const __m256i p01 = _mm256_packus_epi32(c[4 * h], c[4 * h + 1]);
    const __m256i p23 = _mm256_packus_epi32(c[4 * h + 2], c[4 * h + 3]);
    out[h] = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(p01, p23), order);
  }
}

}  // namespace

SORVEX_CELLS256 void chained_cells_avx2(const uint8_t (*Y)[16], size_t m, uint8_t* cells, size_t stride) {
  alignas(32) uint8_t out[2][32];
  size_t j = 0;
  for (; j + 8 <= m; j += 8) {
    __m256i v[2];
    cells8(Y[j], v);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out[0]), v[0]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out[1]), v[1]);
    for (int k = 0; k < 8; ++k) std::memcpy(cells + k * stride + j, &out[k / 4][8 * (k % 4)], 8);
  }
  if (j < m) {
    alignas(32) uint8_t tail[8][16] = {};
    std::memcpy(tail, Y[j], 16 * (m - j));
    __m256i v[2];
    cells8(tail[0], v);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out[0]), v[0]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(out[1]), v[1]);
    for (int k = 0; k < 8; ++k) std::memcpy(cells + k * stride + j, &out[k / 4][8 * (k % 4)], m - j);
    wipe(tail, sizeof tail);
  }
  wipe(out, sizeof out);
}

}  // namespace sorvex

#endif
