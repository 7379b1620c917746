// SPDX-License-Identifier: BSD-2-Clause
// Twofish many blocks per call: the g function through key-dependent tables
// built once per call (the key context keeps only the S-box key words, so the
// one-block path works them into every lookup), two blocks in flight so that
// their lookups overlap. The tables are wiped before the call returns.
#include <cstring>

#include "cipher/cipher_blocks.h"
#include "common/bytes.h"
#include "common/compiler.h"

namespace sorvex {
namespace {

using GTables = uint32_t[4][256];

SORVEX_INLINE uint32_t g(const GTables& t, uint32_t x) {
  return t[0][x & 0xFF] ^ t[1][(x >> 8) & 0xFF] ^ t[2][(x >> 16) & 0xFF] ^ t[3][x >> 24];
}

SORVEX_INLINE uint32_t g_rot8(const GTables& t, uint32_t x) {
  return t[0][x >> 24] ^ t[1][x & 0xFF] ^ t[2][(x >> 8) & 0xFF] ^ t[3][(x >> 16) & 0xFF];
}

struct State {
  uint32_t r0, r1, r2, r3;
};

SORVEX_INLINE void encrypt_pair(const GTables& t, const uint32_t* k, State& s) {
  uint32_t t0 = g(t, s.r0), t1 = g_rot8(t, s.r1);
  s.r2 = rotr32(s.r2 ^ (t0 + t1 + k[0]), 1);
  s.r3 = rotl32(s.r3, 1) ^ (t0 + 2 * t1 + k[1]);
  t0 = g(t, s.r2);
  t1 = g_rot8(t, s.r3);
  s.r0 = rotr32(s.r0 ^ (t0 + t1 + k[2]), 1);
  s.r1 = rotl32(s.r1, 1) ^ (t0 + 2 * t1 + k[3]);
}

SORVEX_INLINE void decrypt_pair(const GTables& t, const uint32_t* k, State& s) {
  uint32_t t0 = g(t, s.r2), t1 = g_rot8(t, s.r3);
  s.r0 = rotl32(s.r0, 1) ^ (t0 + t1 + k[2]);
  s.r1 = rotr32(s.r1 ^ (t0 + 2 * t1 + k[3]), 1);
  t0 = g(t, s.r0);
  t1 = g_rot8(t, s.r1);
  s.r2 = rotl32(s.r2, 1) ^ (t0 + t1 + k[0]);
  s.r3 = rotr32(s.r3 ^ (t0 + 2 * t1 + k[1]), 1);
}

template <int N, bool Decrypt>
SORVEX_INLINE void crypt_group(const GTables& t, const uint32_t* K, const uint8_t* in, uint8_t* out) {
  // Input whitening K0..K3 (K4..K7 when decrypting), the rounds, the other
  // whitening with the last swap undone.
  const uint32_t* w_in = Decrypt ? K + 4 : K;
  const uint32_t* w_out = Decrypt ? K : K + 4;
  State s[N];
  for (int j = 0; j < N; ++j) {
    const uint8_t* p = in + 16 * j;
    if (Decrypt) {
      s[j] = {load_le32(p + 8) ^ w_in[2], load_le32(p + 12) ^ w_in[3], load_le32(p) ^ w_in[0],
              load_le32(p + 4) ^ w_in[1]};
    } else {
      s[j] = {load_le32(p) ^ w_in[0], load_le32(p + 4) ^ w_in[1], load_le32(p + 8) ^ w_in[2],
              load_le32(p + 12) ^ w_in[3]};
    }
  }
  for (int r = 0; r < 8; ++r) {
    const uint32_t* k = Decrypt ? K + 36 - 4 * r : K + 8 + 4 * r;
    for (int j = 0; j < N; ++j) {
      if (Decrypt) {
        decrypt_pair(t, k, s[j]);
      } else {
        encrypt_pair(t, k, s[j]);
      }
    }
  }
  for (int j = 0; j < N; ++j) {
    uint8_t* p = out + 16 * j;
    if (Decrypt) {
      store_le32(p, s[j].r0 ^ w_out[0]);
      store_le32(p + 4, s[j].r1 ^ w_out[1]);
      store_le32(p + 8, s[j].r2 ^ w_out[2]);
      store_le32(p + 12, s[j].r3 ^ w_out[3]);
    } else {
      store_le32(p, s[j].r2 ^ w_out[0]);
      store_le32(p + 4, s[j].r3 ^ w_out[1]);
      store_le32(p + 8, s[j].r0 ^ w_out[2]);
      store_le32(p + 12, s[j].r1 ^ w_out[3]);
    }
  }
}

template <bool Decrypt>
void crypt(const GTables& t, const uint32_t* K, const uint8_t* in, uint8_t* out, size_t blocks) {
  size_t i = 0;
  for (; i + 2 <= blocks; i += 2) crypt_group<2, Decrypt>(t, K, in + 16 * i, out + 16 * i);
  if (i < blocks) crypt_group<1, Decrypt>(t, K, in + 16 * i, out + 16 * i);
}

}  // namespace

void twofish_crypt_blocks_tables(const TWOFISH_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks,
                                 bool decrypt) {
  GTables t;
  twofish_fill_g_tables(ctx, t);
  if (decrypt) {
    crypt<true>(t, ctx->subkeys, in, out, blocks);
  } else {
    crypt<false>(t, ctx->subkeys, in, out, blocks);
  }
  wipe(t, sizeof t);
}

void twofish_crypt_blocks_one_by_one(const TWOFISH_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks,
                                     bool decrypt) {
  if (in != out && blocks != 0) std::memcpy(out, in, 16 * blocks);
  for (size_t i = 0; i < blocks; ++i) {
    if (decrypt) {
      twofish_decrypt(ctx, out + 16 * i);
    } else {
      twofish_encrypt(ctx, out + 16 * i);
    }
  }
}

}  // namespace sorvex
