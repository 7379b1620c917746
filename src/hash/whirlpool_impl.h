// SPDX-License-Identifier: BSD-2-Clause
// Internals of Whirlpool shared by its named paths: the S-box, the GF(2^8)
// arithmetic, the round tables, and the paths themselves.
//   portable  table lookups in C (whirlpool.cpp)
//   x86asm    the same lookups as hand-scheduled x86-64 assembly (whirlpool_x86_64.cpp)
//   avx512    AVX-512 F, BW, VBMI with GFNI (whirlpool_avx512.cpp)
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/bytes.h"
#include "common/compiler.h"
#include "common/paths.h"

namespace sorvex {

struct WhirlpoolSbox {
  uint8_t s[256];
};

// The S-box from its published 4-bit mini-boxes E, E^-1 and R (the
// Whirlpool-T construction kept by the final version).
constexpr WhirlpoolSbox make_whirlpool_sbox() {
  constexpr uint8_t kE[16] = {0x1, 0xB, 0x9, 0xC, 0xD, 0x6, 0xF, 0x3,
                              0xE, 0x8, 0x7, 0x4, 0xA, 0x2, 0x5, 0x0};
  constexpr uint8_t kR[16] = {0x7, 0xC, 0xB, 0xD, 0xE, 0x4, 0x9, 0xF,
                              0x6, 0x3, 0x8, 0xA, 0x2, 0x5, 0x1, 0x0};
  uint8_t e_inv[16] = {};
  for (int i = 0; i < 16; ++i) e_inv[kE[i]] = uint8_t(i);
  WhirlpoolSbox box{};
  for (int x = 0; x < 256; ++x) {
    const uint8_t hi = kE[x >> 4], lo = e_inv[x & 15];
    const uint8_t r = kR[hi ^ lo];
    box.s[x] = uint8_t((kE[hi ^ r] << 4) | e_inv[lo ^ r]);
  }
  return box;
}

inline constexpr WhirlpoolSbox kWhirlpoolSbox = make_whirlpool_sbox();

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x^2 + 1.
constexpr uint8_t whirlpool_gf_mul(uint8_t a, uint8_t b) {
  uint8_t p = 0;
  for (int i = 0; i < 8; ++i) {
    if (b & 1) p ^= a;
    const bool carry = (a & 0x80) != 0;
    a = uint8_t(a << 1);
    if (carry) a ^= 0x1D;
    b >>= 1;
  }
  return p;
}

// The first row of the diffusion matrix circ(1, 1, 4, 1, 8, 5, 2, 9).
inline constexpr uint8_t kWhirlpoolRow[8] = {1, 1, 4, 1, 8, 5, 2, 9};

// The eight 256-entry tables C0..C7 combine the S-box with the diffusion
// matrix; rc[1..10] are the round constants.
struct WhirlpoolTables {
  uint64_t c[8][256];
  uint64_t rc[11];
};

constexpr WhirlpoolTables make_whirlpool_tables() {
  WhirlpoolTables t{};
  for (int x = 0; x < 256; ++x) {
    uint64_t v = 0;
    for (int j = 0; j < 8; ++j) v = (v << 8) | whirlpool_gf_mul(kWhirlpoolSbox.s[x], kWhirlpoolRow[j]);
    for (int k = 0; k < 8; ++k) t.c[k][x] = rotr64(v, 8 * unsigned(k));
  }
  for (int r = 1; r <= 10; ++r) {
    uint64_t v = 0;
    for (int j = 0; j < 8; ++j) v = (v << 8) | kWhirlpoolSbox.s[8 * (r - 1) + j];
    t.rc[r] = v;
  }
  return t;
}

alignas(64) inline constexpr WhirlpoolTables kWhirlpoolTables = make_whirlpool_tables();

// The published first entries.
static_assert(kWhirlpoolTables.c[0][0] == 0x18186018C07830D8ull, "C0[0]");
static_assert(kWhirlpoolTables.rc[1] == 0x1823C6E887B8014Full, "rc[1]");
static_assert(kWhirlpoolTables.c[1][0] == 0xD818186018C07830ull, "C1[0]");

// Miyaguchi-Preneel over `blocks` blocks: state ^= W_state(m) ^ m, with the
// block cipher W keyed by the chaining value. `rounds` runs W's ten rounds on
// KX = {K[0..7], X[0..7]} (K = rho(K) ^ rc[r], then X = rho(X) ^ K) and
// leaves W_K(m) in X.
template <typename Rounds>
SORVEX_INLINE void whirlpool_mp_blocks(uint64_t state[8], const uint8_t* data, size_t blocks, Rounds rounds) {
  for (; blocks > 0; --blocks, data += 64) {
    uint64_t m[8], KX[16];
    for (int i = 0; i < 8; ++i) {
      m[i] = load_be64(data + 8 * i);
      KX[i] = state[i];
      KX[8 + i] = m[i] ^ state[i];
    }
    rounds(KX);
    for (int i = 0; i < 8; ++i) state[i] ^= KX[8 + i] ^ m[i];
  }
}

// Compresses `blocks` consecutive 64-byte blocks into the chaining value.
using WhirlpoolBlocksFn = void (*)(uint64_t state[8], const uint8_t* data, size_t blocks);

// The paths, indexed like kWhirlpoolFamily.paths.
extern const WhirlpoolBlocksFn kWhirlpoolPaths[];

// The published digests of the short messages (all but the million "a") on one path.
bool whirlpool_known_answers(WhirlpoolBlocksFn blocks);

void whirlpool_blocks_portable(uint64_t state[8], const uint8_t* data, size_t blocks);
// Only to be run on x86-64.
void whirlpool_blocks_x86_64(uint64_t state[8], const uint8_t* data, size_t blocks);
// Only to be run where cpu_has(CpuFeature::avx512_vbmi_gfni).
void whirlpool_blocks_avx512(uint64_t state[8], const uint8_t* data, size_t blocks);

}  // namespace sorvex
