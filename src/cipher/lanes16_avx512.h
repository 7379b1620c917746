// SPDX-License-Identifier: BSD-2-Clause
// Sixteen blocks across the lanes of four 512-bit registers, for the
// many-blocks forms that work word-sliced (Serpent, RC6): word i of every
// block in register i (common/words16_avx512.h), and drivers that runs whole groups of sixteen and the
// last 1 to 15 blocks as one more group on a stack copy (wiped after), or
// that run several groups at once.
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
#include "common/words16_avx512.h"

namespace sorvex {
namespace {

constexpr size_t kLanes16 = 16;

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

// Groups of G x 16 blocks through `rounds_g(x)` (group g's four word
// registers in x[4g] to x[4g + 3]), so that the groups' dependency chains
// interleave; the last 0 to 16G - 1 blocks go through for_lanes16 with
// `rounds` (one group).
template <int G, typename RoundsG, typename Rounds>
void for_lane_groups(const uint8_t* in, uint8_t* out, size_t blocks, RoundsG rounds_g, Rounds rounds) {
  size_t i = 0;
  for (; i + G * kLanes16 <= blocks; i += G * kLanes16) {
    __m512i x[4 * G];
    for (int r = 0; r < 4 * G; ++r) x[r] = _mm512_loadu_si512(in + 16 * i + 64 * r);
    for (int g = 0; g < G; ++g) transpose16(x + 4 * g);
    rounds_g(x);
    for (int g = 0; g < G; ++g) transpose16(x + 4 * g);
    for (int r = 0; r < 4 * G; ++r) _mm512_storeu_si512(out + 16 * i + 64 * r, x[r]);
  }
  for_lanes16(in + 16 * i, out + 16 * i, blocks - i, rounds);
}

}  // namespace
}  // namespace sorvex
