// SPDX-License-Identifier: BSD-2-Clause
// SEED many blocks per call: the sixteen Feistel rounds of RFC 4269 on four
// blocks at a time, so that the table lookups of one block's three G
// functions in a round overlap with the others' (one block alone waits on
// each G before the next). The halves alternate instead of being swapped, as
// in the one-block code; the last 1 to 3 blocks run as a smaller group.
#include "cipher/cipher_blocks.h"
#include "common/bytes.h"
#include "common/compiler.h"

namespace sorvex {
namespace {

using SsTables = uint32_t[4][256];

SORVEX_INLINE uint32_t G(const SsTables& ss, uint32_t x) {
  return (ss[0][x & 0xFF] ^ ss[1][(x >> 8) & 0xFF]) ^ (ss[2][(x >> 16) & 0xFF] ^ ss[3][x >> 24]);
}

// (l0, l1) ^= F(r0, r1) under the round keys k0, k1.
SORVEX_INLINE void half_round(const SsTables& ss, uint32_t& l0, uint32_t& l1, uint32_t r0, uint32_t r1, uint32_t k0,
                         uint32_t k1) {
  uint32_t c = r0 ^ k0;
  uint32_t d = G(ss, c ^ r1 ^ k1);
  c = G(ss, c + d);
  d = G(ss, d + c);
  l0 ^= c + d;
  l1 ^= d;
}

template <int N, bool Decrypt>
SORVEX_INLINE void crypt_group(const SsTables& ss, const uint32_t* k, const uint8_t* in, uint8_t* out) {
  uint32_t l0[N], l1[N], r0[N], r1[N];
  for (int j = 0; j < N; ++j) {
    l0[j] = load_be32(in + 16 * j);
    l1[j] = load_be32(in + 16 * j + 4);
    r0[j] = load_be32(in + 16 * j + 8);
    r1[j] = load_be32(in + 16 * j + 12);
  }
#pragma GCC unroll 16
  for (int i = 0; i < 16; i += 2) {
    const int a = Decrypt ? 30 - 2 * i : 2 * i;
    const int b = Decrypt ? 28 - 2 * i : 2 * i + 2;
    for (int j = 0; j < N; ++j) half_round(ss, l0[j], l1[j], r0[j], r1[j], k[a], k[a + 1]);
    for (int j = 0; j < N; ++j) half_round(ss, r0[j], r1[j], l0[j], l1[j], k[b], k[b + 1]);
  }
  for (int j = 0; j < N; ++j) {
    store_be32(out + 16 * j, r0[j]);
    store_be32(out + 16 * j + 4, r1[j]);
    store_be32(out + 16 * j + 8, l0[j]);
    store_be32(out + 16 * j + 12, l1[j]);
  }
}

template <bool Decrypt>
void crypt(const uint32_t* k, const uint8_t* in, uint8_t* out, size_t blocks) {
  const SsTables& ss = seed_ss_tables();
  size_t i = 0;
  for (; i + 4 <= blocks; i += 4) crypt_group<4, Decrypt>(ss, k, in + 16 * i, out + 16 * i);
  switch (blocks - i) {
    case 3: crypt_group<3, Decrypt>(ss, k, in + 16 * i, out + 16 * i); break;
    case 2: crypt_group<2, Decrypt>(ss, k, in + 16 * i, out + 16 * i); break;
    case 1: crypt_group<1, Decrypt>(ss, k, in + 16 * i, out + 16 * i); break;
    default: break;
  }
}

}  // namespace

void seed_crypt_blocks_interleaved(const SEED_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks,
                                   bool decrypt) {
  if (decrypt) {
    crypt<true>(ctx->round_keys, in, out, blocks);
  } else {
    crypt<false>(ctx->round_keys, in, out, blocks);
  }
}

}  // namespace sorvex
