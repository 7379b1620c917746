// SPDX-License-Identifier: BSD-2-Clause
// CAST-256 quad-rounds (RFC 2612) on N blocks at a time, each block's words
// in general registers: the part the portable many-blocks form
// (cast256_blocks.cpp) and the BMI1 one (cast256_bmi1_blocks.cpp) share.
// Each passes its round functions as Round, a type in its own file with
//   template <int Type> static uint32_t f(const SBoxes&, uint32_t t, uint32_t kr)
// (type 1, 2 or 3 on the masked input t, rotated by kr), so that it picks
// its own byte extraction, and with `static constexpr bool kUnrolled`: the
// twelve quad-rounds unrolled, or kept as two loops. All is inlined into the
// caller, so include this after the caller's target pragma.
#pragma once

#include <cstdint>

#include "cipher/cast256.h"
#include "common/bytes.h"
#include "common/compiler.h"

namespace sorvex {
namespace cast256_quads {

using SBoxes = uint32_t[4][256];

struct Words {
  uint32_t a, b, c, d;
};

template <class Round, int N>
SORVEX_INLINE void forward_quad(const SBoxes& s, Words* x, const uint32_t* kr, const uint32_t* km) {
  for (int j = 0; j < N; ++j) x[j].c ^= Round::template f<1>(s, km[0] + x[j].d, kr[0]);
  for (int j = 0; j < N; ++j) x[j].b ^= Round::template f<2>(s, km[1] ^ x[j].c, kr[1]);
  for (int j = 0; j < N; ++j) x[j].a ^= Round::template f<3>(s, km[2] - x[j].b, kr[2]);
  for (int j = 0; j < N; ++j) x[j].d ^= Round::template f<1>(s, km[3] + x[j].a, kr[3]);
}

template <class Round, int N>
SORVEX_INLINE void reverse_quad(const SBoxes& s, Words* x, const uint32_t* kr, const uint32_t* km) {
  for (int j = 0; j < N; ++j) x[j].d ^= Round::template f<1>(s, km[3] + x[j].a, kr[3]);
  for (int j = 0; j < N; ++j) x[j].a ^= Round::template f<3>(s, km[2] - x[j].b, kr[2]);
  for (int j = 0; j < N; ++j) x[j].b ^= Round::template f<2>(s, km[1] ^ x[j].c, kr[1]);
  for (int j = 0; j < N; ++j) x[j].c ^= Round::template f<1>(s, km[0] + x[j].d, kr[0]);
}

// Quad-round i of twelve: forward for the first six, reverse for the last
// six; decryption takes the quad-round keys in reverse order.
template <class Round, int N, bool Decrypt, bool Forward>
SORVEX_INLINE void quad(const SBoxes& s, const CAST256_CTX* ctx, Words* x, int i) {
  const auto& q = ctx->quad_rounds[Decrypt ? 11 - i : i];
  if (Forward) {
    forward_quad<Round, N>(s, x, q.rotation_keys, q.masking_keys);
  } else {
    reverse_quad<Round, N>(s, x, q.rotation_keys, q.masking_keys);
  }
}

// The twelve quad-rounds, unrolled or as two loops (GCC takes no template
// argument as an unroll count, hence the two forms).
template <class Round, int N, bool Decrypt>
SORVEX_INLINE void quad_rounds(const SBoxes& s, const CAST256_CTX* ctx, Words* x) {
  if constexpr (Round::kUnrolled) {
#pragma GCC unroll 6
    for (int i = 0; i < 6; ++i) quad<Round, N, Decrypt, true>(s, ctx, x, i);
#pragma GCC unroll 6
    for (int i = 6; i < 12; ++i) quad<Round, N, Decrypt, false>(s, ctx, x, i);
  } else {
#pragma GCC unroll 1
    for (int i = 0; i < 6; ++i) quad<Round, N, Decrypt, true>(s, ctx, x, i);
#pragma GCC unroll 1
    for (int i = 6; i < 12; ++i) quad<Round, N, Decrypt, false>(s, ctx, x, i);
  }
}

// N consecutive blocks from `in` to `out`, words least significant byte
// first, as the one-block code reads and writes them.
template <class Round, int N, bool Decrypt>
SORVEX_INLINE void crypt_group(const SBoxes& s, const CAST256_CTX* ctx, const uint8_t* in, uint8_t* out) {
  Words x[N];
  for (int j = 0; j < N; ++j) {
    const uint8_t* p = in + 16 * j;
    x[j] = {load_le32(p), load_le32(p + 4), load_le32(p + 8), load_le32(p + 12)};
  }
  quad_rounds<Round, N, Decrypt>(s, ctx, x);
  for (int j = 0; j < N; ++j) {
    uint8_t* p = out + 16 * j;
    store_le32(p, x[j].a);
    store_le32(p + 4, x[j].b);
    store_le32(p + 8, x[j].c);
    store_le32(p + 12, x[j].d);
  }
}

}  // namespace cast256_quads
}  // namespace sorvex
