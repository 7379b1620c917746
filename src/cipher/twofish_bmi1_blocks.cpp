// SPDX-License-Identifier: BSD-2-Clause
// Twofish many blocks per call with BMI1 ("bmi1" of twofish_blocks): the g
// function through the key-dependent tables the portable form builds once
// per call, three blocks in flight instead of two, and the middle bytes of
// every g input taken out with BEXTR (one instruction that leaves its source
// alone, where a shift needs a copy and a mask). The round code is bound by
// the number of instructions it issues rather than by the table loads, so
// the fewer instructions per lookup leave room for the third block. Calls of
// fewer than kTwofishTableBlocks blocks run block by block, as the portable
// form does; the tables are wiped before the call returns.
#include "cipher/cipher_blocks.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "common/bytes.h"
#include "common/compiler.h"

#pragma GCC target("bmi")

namespace sorvex {
namespace {

using GTables = uint32_t[4][256];

// Byte i of x as a table index (64-bit BEXTR: the index needs no widening).
SORVEX_INLINE size_t byte_of(uint32_t x, unsigned i) {
  if (i == 0) return x & 0xFF;
  if (i == 3) return x >> 24;
  return static_cast<size_t>(_bextr_u64(x, 8 * i, 8));
}

SORVEX_INLINE uint32_t g(const GTables& t, uint32_t x) {
  return t[0][byte_of(x, 0)] ^ t[1][byte_of(x, 1)] ^ t[2][byte_of(x, 2)] ^ t[3][byte_of(x, 3)];
}

// g(X rotated left by 8).
SORVEX_INLINE uint32_t g_rot8(const GTables& t, uint32_t x) {
  return t[0][byte_of(x, 3)] ^ t[1][byte_of(x, 0)] ^ t[2][byte_of(x, 1)] ^ t[3][byte_of(x, 2)];
}

// The four words of one block: r[0..3] as the one-block code names them.
struct State {
  uint32_t r[4];
};

// One Feistel round on N blocks: (r[a], r[b]) drive r[c] and r[d], with
// round keys k0 and k1. Encryption rotates r[c] right after the XOR and r[d]
// left before it; decryption the other way round.
template <int N, bool Decrypt>
SORVEX_INLINE void round(const GTables& t, State* s, int a, int b, int c, int d, uint32_t k0, uint32_t k1) {
  uint32_t t0[N], t1[N];
  for (int j = 0; j < N; ++j) {
    t0[j] = g(t, s[j].r[a]);
    t1[j] = g_rot8(t, s[j].r[b]);
  }
  for (int j = 0; j < N; ++j) {
    if (Decrypt) {
      s[j].r[c] = rotl32(s[j].r[c], 1) ^ (t0[j] + t1[j] + k0);
      s[j].r[d] = rotr32(s[j].r[d] ^ (t0[j] + 2 * t1[j] + k1), 1);
    } else {
      s[j].r[c] = rotr32(s[j].r[c] ^ (t0[j] + t1[j] + k0), 1);
      s[j].r[d] = rotl32(s[j].r[d], 1) ^ (t0[j] + 2 * t1[j] + k1);
    }
  }
}

// N consecutive blocks from `in` to `out`.
template <int N, bool Decrypt>
SORVEX_INLINE void crypt_group(const GTables& t, const uint32_t* K, const uint8_t* in, uint8_t* out) {
  State s[N];
  // Encryption: r0..r3 are words 0..3 whitened with K0..K3; decryption:
  // words 2, 3, 0, 1 whitened with K4..K7 (the last swap undone).
  for (int j = 0; j < N; ++j) {
    for (int i = 0; i < 4; ++i) {
      const int w = Decrypt ? (i + 2) & 3 : i;
      s[j].r[i] = load_le32(in + 16 * j + 4 * w) ^ K[(Decrypt ? 4 : 0) + w];
    }
  }
  for (int r = 0; r < 8; ++r) {
    if (Decrypt) {
      const uint32_t* k = K + 36 - 4 * r;
      round<N, true>(t, s, 2, 3, 0, 1, k[2], k[3]);
      round<N, true>(t, s, 0, 1, 2, 3, k[0], k[1]);
    } else {
      const uint32_t* k = K + 8 + 4 * r;
      round<N, false>(t, s, 0, 1, 2, 3, k[0], k[1]);
      round<N, false>(t, s, 2, 3, 0, 1, k[2], k[3]);
    }
  }
  // Word i of the output: encryption r2, r3, r0, r1 with K4..K7, decryption
  // r0..r3 with K0..K3.
  for (int j = 0; j < N; ++j) {
    for (int i = 0; i < 4; ++i) {
      const int from = Decrypt ? i : (i + 2) & 3;
      store_le32(out + 16 * j + 4 * i, s[j].r[from] ^ K[(Decrypt ? 0 : 4) + i]);
    }
  }
}

template <bool Decrypt>
void crypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const TWOFISH_CTX* ctx = static_cast<const TWOFISH_CTX*>(key_ctx);
  if (blocks < kTwofishTableBlocks) {
    // Too few blocks to pay for the tables.
    twofish_crypt_blocks_one_by_one(ctx, in, out, blocks, Decrypt);
    return;
  }
  GTables t;
  twofish_fill_g_tables(ctx, t);
  const uint32_t* K = ctx->subkeys;
  size_t i = 0;
  for (; i + 3 <= blocks; i += 3) crypt_group<3, Decrypt>(t, K, in + 16 * i, out + 16 * i);
  if (blocks - i == 2) crypt_group<2, Decrypt>(t, K, in + 16 * i, out + 16 * i);
  if (blocks - i == 1) crypt_group<1, Decrypt>(t, K, in + 16 * i, out + 16 * i);
  wipe(t, sizeof t);
}

}  // namespace

void twofish_encrypt_blocks_bmi1(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<false>(key_ctx, in, out, blocks);
}

void twofish_decrypt_blocks_bmi1(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<true>(key_ctx, in, out, blocks);
}

}  // namespace sorvex

#endif  // __x86_64__
