// SPDX-License-Identifier: BSD-2-Clause
// Twofish many blocks per call with AVX-512 ("avx512" of twofish_blocks):
// sixteen blocks across the lanes of four 512-bit registers (word i of every
// block in register i), the g function through the key-dependent tables the
// portable form builds once per call, looked up for all sixteen lanes at once
// with VPGATHERDD (one gather per table and g). Two groups of sixteen run
// side by side where the call has them, so that one group's gathers wait
// while the other's run. Calls of fewer than kTwofishTableBlocks blocks run
// block by block, as the portable form does; the tables are wiped before the
// call returns.
#include "cipher/cipher_blocks.h"

#if defined(__x86_64__)

#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include <cstring>

#include "common/bytes.h"
#include "common/compiler.h"

#pragma GCC target("avx512f")

#include "cipher/lanes16_avx512.h"

namespace sorvex {
namespace {

using GTables = uint32_t[4][256];

SORVEX_INLINE __m512i bc(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }

SORVEX_INLINE __m512i look(const uint32_t* table, __m512i index) {
  return _mm512_i32gather_epi32(index, static_cast<const void*>(table), 4);
}

// g(X): the XOR of table j at byte j of X, for every lane.
SORVEX_INLINE __m512i g(const GTables& t, __m512i x) {
  const __m512i byte = bc(0xFF);
  const __m512i a = look(t[0], _mm512_and_si512(x, byte));
  const __m512i b = look(t[1], _mm512_and_si512(_mm512_srli_epi32(x, 8), byte));
  const __m512i c = look(t[2], _mm512_and_si512(_mm512_srli_epi32(x, 16), byte));
  const __m512i d = look(t[3], _mm512_srli_epi32(x, 24));
  return _mm512_xor_si512(_mm512_xor_si512(a, b), _mm512_xor_si512(c, d));
}

// g(X rotated left by 8).
SORVEX_INLINE __m512i g_rot8(const GTables& t, __m512i x) {
  const __m512i byte = bc(0xFF);
  const __m512i a = look(t[0], _mm512_srli_epi32(x, 24));
  const __m512i b = look(t[1], _mm512_and_si512(x, byte));
  const __m512i c = look(t[2], _mm512_and_si512(_mm512_srli_epi32(x, 8), byte));
  const __m512i d = look(t[3], _mm512_and_si512(_mm512_srli_epi32(x, 16), byte));
  return _mm512_xor_si512(_mm512_xor_si512(a, b), _mm512_xor_si512(c, d));
}

// The four words of one group: r[0..3] as the one-block code names them.
struct Group {
  __m512i r[4];
};

// One Feistel round on N groups: (r[a], r[b]) drive r[c] and r[d], with
// round keys k0 and k1. Encryption rotates r[c] right after the XOR and r[d]
// left before it; decryption the other way round.
template <int N, bool Decrypt>
SORVEX_INLINE void round(const GTables& t, Group* s, int a, int b, int c, int d, uint32_t k0, uint32_t k1) {
  __m512i t0[N], t1[N];
  for (int j = 0; j < N; ++j) {
    t0[j] = g(t, s[j].r[a]);
    t1[j] = g_rot8(t, s[j].r[b]);
  }
  for (int j = 0; j < N; ++j) {
    const __m512i f0 = _mm512_add_epi32(_mm512_add_epi32(t0[j], t1[j]), bc(k0));
    const __m512i f1 = _mm512_add_epi32(_mm512_add_epi32(t0[j], _mm512_add_epi32(t1[j], t1[j])), bc(k1));
    if (Decrypt) {
      s[j].r[c] = _mm512_xor_si512(_mm512_rol_epi32(s[j].r[c], 1), f0);
      s[j].r[d] = _mm512_ror_epi32(_mm512_xor_si512(s[j].r[d], f1), 1);
    } else {
      s[j].r[c] = _mm512_ror_epi32(_mm512_xor_si512(s[j].r[c], f0), 1);
      s[j].r[d] = _mm512_xor_si512(_mm512_rol_epi32(s[j].r[d], 1), f1);
    }
  }
}

// N groups of sixteen blocks from `in` to `out` (each group 256 bytes on).
template <int N, bool Decrypt>
SORVEX_INLINE void crypt_groups(const GTables& t, const uint32_t* K, const uint8_t* in, uint8_t* out) {
  Group s[N];
  // Encryption: r0..r3 are words 0..3 whitened with K0..K3; decryption:
  // words 2, 3, 0, 1 whitened with K4..K7 (the last swap undone).
  for (int j = 0; j < N; ++j) {
    __m512i x[4];
    for (int i = 0; i < 4; ++i) x[i] = _mm512_loadu_si512(in + 256 * j + 64 * i);
    transpose16(x);
    for (int i = 0; i < 4; ++i) {
      const int w = Decrypt ? (i + 2) & 3 : i;
      s[j].r[i] = _mm512_xor_si512(x[w], bc(K[(Decrypt ? 4 : 0) + w]));
    }
  }
#pragma GCC unroll 8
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
  for (int j = 0; j < N; ++j) {
    __m512i x[4];
    for (int i = 0; i < 4; ++i) {
      // Word w of the output: encryption r2, r3, r0, r1 with K4..K7,
      // decryption r0..r3 with K0..K3.
      const int from = Decrypt ? i : (i + 2) & 3;
      x[i] = _mm512_xor_si512(s[j].r[from], bc(K[(Decrypt ? 0 : 4) + i]));
    }
    transpose16(x);
    for (int i = 0; i < 4; ++i) _mm512_storeu_si512(out + 256 * j + 64 * i, x[i]);
  }
}

template <bool Decrypt>
void crypt_tables(const GTables& t, const uint32_t* K, const uint8_t* in, uint8_t* out, size_t blocks) {
  size_t i = 0;
  for (; i + 2 * kLanes16 <= blocks; i += 2 * kLanes16) crypt_groups<2, Decrypt>(t, K, in + 16 * i, out + 16 * i);
  if (i + kLanes16 <= blocks) {
    crypt_groups<1, Decrypt>(t, K, in + 16 * i, out + 16 * i);
    i += kLanes16;
  }
  if (i == blocks) return;
  alignas(64) uint8_t tail[16 * kLanes16] = {};
  const size_t rest = blocks - i;
  std::memcpy(tail, in + 16 * i, 16 * rest);
  crypt_groups<1, Decrypt>(t, K, tail, tail);
  std::memcpy(out + 16 * i, tail, 16 * rest);
  wipe(tail, sizeof tail);
}

template <bool Decrypt>
void crypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const TWOFISH_CTX* ctx = static_cast<const TWOFISH_CTX*>(key_ctx);
  if (blocks < kTwofishTableBlocks) {
    // Too few blocks to pay for the tables.
    twofish_crypt_blocks_one_by_one(ctx, in, out, blocks, Decrypt);
    return;
  }
  alignas(64) GTables t;
  twofish_fill_g_tables(ctx, t);
  crypt_tables<Decrypt>(t, ctx->subkeys, in, out, blocks);
  wipe(t, sizeof t);
}

}  // namespace

void twofish_encrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<false>(key_ctx, in, out, blocks);
}

void twofish_decrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<true>(key_ctx, in, out, blocks);
}

}  // namespace sorvex

#endif  // __x86_64__
