// SPDX-License-Identifier: BSD-2-Clause
// Sixteen blocks across the lanes of four 512-bit registers, for the
// many-blocks forms that work word-sliced (Serpent, RC6): word i of every
// block in register i, and a driver that runs whole groups of sixteen and the
// last 1 to 15 blocks as one more group on a stack copy (wiped after).
//
// Include only after the file's "#pragma GCC target" for AVX-512 F; every
// function is internal to the including file.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/bytes.h"
#include "common/compiler.h"

namespace sorvex {
namespace {

constexpr size_t kLanes16 = 16;

// 4 x 4 transpose of 32-bit words inside every 128-bit lane: blocks 4i to
// 4i + 3 in register i become word i of all sixteen blocks, and back (the
// transpose is its own inverse; the lanes keep one fixed order of blocks).
SORVEX_INLINE void transpose16(__m512i* x) {
  const __m512i t0 = _mm512_unpacklo_epi32(x[0], x[1]);
  const __m512i t1 = _mm512_unpackhi_epi32(x[0], x[1]);
  const __m512i t2 = _mm512_unpacklo_epi32(x[2], x[3]);
  const __m512i t3 = _mm512_unpackhi_epi32(x[2], x[3]);
  x[0] = _mm512_unpacklo_epi64(t0, t2);
  x[1] = _mm512_unpackhi_epi64(t0, t2);
  x[2] = _mm512_unpacklo_epi64(t1, t3);
  x[3] = _mm512_unpackhi_epi64(t1, t3);
}

// `rounds(x)` on the four word registers of every group of sixteen blocks.
template <typename Rounds>
SORVEX_INLINE void crypt16(const uint8_t* in, uint8_t* out, Rounds rounds) {
  __m512i x[4];
  for (int i = 0; i < 4; ++i) x[i] = _mm512_loadu_si512(in + 64 * i);
  transpose16(x);
  rounds(x);
  transpose16(x);
  for (int i = 0; i < 4; ++i) _mm512_storeu_si512(out + 64 * i, x[i]);
}

template <typename Rounds>
void for_lanes16(const uint8_t* in, uint8_t* out, size_t blocks, Rounds rounds) {
  size_t i = 0;
  for (; i + kLanes16 <= blocks; i += kLanes16) crypt16(in + 16 * i, out + 16 * i, rounds);
  if (i == blocks) return;
  alignas(64) uint8_t tail[16 * kLanes16] = {};
  const size_t rest = blocks - i;
  std::memcpy(tail, in + 16 * i, 16 * rest);
  crypt16(tail, tail, rounds);
  std::memcpy(out + 16 * i, tail, 16 * rest);
  wipe(tail, sizeof tail);
}

}  // namespace
}  // namespace sorvex
