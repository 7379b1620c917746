// SPDX-License-Identifier: BSD-2-Clause
// Sixty-four blocks byte-sliced across sixteen 512-bit registers, for the
// many-blocks forms that work on bytes (Anubis, Camellia): register p holds
// byte p of every block, so a byte permutation of the block is a renaming of
// registers and a 256-entry S-box is looked up for 64 blocks at once. The
// driver runs whole groups of 64 and the last 1 to 63 blocks as one more
// group on a stack copy (wiped after).
//
// Every function carries the target attribute SORVEX_AVX512_GFNI (AVX-512 F,
// BW, VBMI with GFNI) and is internal to the including file; only run where
// the processor has those extensions.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/bytes.h"
#include "common/compiler.h"
#include "common/words16_avx512.h"

#define SORVEX_AVX512_GFNI __attribute__((target("avx512f,avx512bw,avx512vbmi,gfni")))

namespace sorvex {
namespace {

constexpr size_t kSliceBlocks = 64;

// A 256-entry byte table in four registers of 64 entries.
struct ByteTable {
  __m512i q0, q1, q2, q3;
};

SORVEX_AVX512_GFNI SORVEX_INLINE ByteTable load_byte_table(const uint8_t* table256) {
  return {_mm512_loadu_si512(table256), _mm512_loadu_si512(table256 + 64), _mm512_loadu_si512(table256 + 128),
          _mm512_loadu_si512(table256 + 192)};
}

// table[x] for the 64 bytes of x: two 128-entry VPERMI2B lookups on the low
// seven index bits, chosen by the top one.
SORVEX_AVX512_GFNI SORVEX_INLINE __m512i lookup(const ByteTable& t, __m512i x) {
  const __m512i lo = _mm512_permutex2var_epi8(t.q0, x, t.q1);
  const __m512i hi = _mm512_permutex2var_epi8(t.q2, x, t.q3);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), lo, hi);
}

// Bit matrix of a GF(2)-linear byte map f for GF2P8AFFINEQB: output bit i is
// the parity of matrix byte 7 - i AND the input byte, so byte 7 - i has bit j
// set when bit i of f(1 << j) is set.
template <typename F>
constexpr uint64_t affine_matrix(F f) {
  uint64_t m = 0;
  for (int i = 0; i < 8; ++i) {
    uint64_t row = 0;
    for (int j = 0; j < 8; ++j)
      if ((f(uint8_t(1u << j)) >> i) & 1) row |= uint64_t{1} << j;
    m |= row << (8 * (7 - i));
  }
  return m;
}

// The 4 x 4 byte transpose of every 128-bit lane (byte 4k + b to 4b + k; its
// own inverse).
SORVEX_AVX512_GFNI SORVEX_INLINE __m512i transpose_bytes_index() {
  return _mm512_set4_epi32(0x0f0b0703, 0x0e0a0602, 0x0d090501, 0x0c080400);
}

// Sixty-four blocks to byte slices and back. Each step (the word transpose of
// each group of sixteen blocks, the byte transpose inside the words, the word
// transpose across the four groups) is its own inverse, so the way back runs
// the same steps in the opposite order. Byte p of every block ends in x[p];
// the order of the blocks inside a register is the same for every p.
SORVEX_AVX512_GFNI SORVEX_INLINE void slice64(const uint8_t* in, __m512i* x) {
  const __m512i bt = transpose_bytes_index();
  __m512i r[16];
  for (int i = 0; i < 16; ++i) r[i] = _mm512_loadu_si512(in + 64 * i);
  for (int g = 0; g < 4; ++g) transpose16(r + 4 * g);
  for (int i = 0; i < 16; ++i) r[i] = _mm512_shuffle_epi8(r[i], bt);
  for (int w = 0; w < 4; ++w) {
    __m512i t[4] = {r[w], r[4 + w], r[8 + w], r[12 + w]};
    transpose16(t);
    for (int b = 0; b < 4; ++b) x[4 * w + b] = t[b];
  }
}

SORVEX_AVX512_GFNI SORVEX_INLINE void unslice64(const __m512i* x, uint8_t* out) {
  const __m512i bt = transpose_bytes_index();
  __m512i r[16];
  for (int w = 0; w < 4; ++w) {
    __m512i t[4] = {x[4 * w], x[4 * w + 1], x[4 * w + 2], x[4 * w + 3]};
    transpose16(t);
    for (int g = 0; g < 4; ++g) r[4 * g + w] = t[g];
  }
  for (int i = 0; i < 16; ++i) r[i] = _mm512_shuffle_epi8(r[i], bt);
  for (int g = 0; g < 4; ++g) transpose16(r + 4 * g);
  for (int i = 0; i < 16; ++i) _mm512_storeu_si512(out + 64 * i, r[i]);
}

// `Kernel::run(state, x)` on the byte slices of every group of 64 blocks.
template <typename Kernel, typename State>
SORVEX_AVX512_GFNI void for_slices64(const State& state, const uint8_t* in, uint8_t* out, size_t blocks) {
  __m512i x[16];
  size_t i = 0;
  for (; i + kSliceBlocks <= blocks; i += kSliceBlocks) {
    slice64(in + 16 * i, x);
    Kernel::run(state, x);
    unslice64(x, out + 16 * i);
  }
  if (i == blocks) return;
  alignas(64) uint8_t tail[16 * kSliceBlocks] = {};
  const size_t rest = blocks - i;
  std::memcpy(tail, in + 16 * i, 16 * rest);
  slice64(tail, x);
  Kernel::run(state, x);
  unslice64(x, tail);
  std::memcpy(out + 16 * i, tail, 16 * rest);
  wipe(tail, sizeof tail);
}

}  // namespace
}  // namespace sorvex
