// SPDX-License-Identifier: BSD-2-Clause
// Anubis many blocks per call on the one-block table rounds, two blocks at a
// time ("interleaved" of anubis_blocks): the rounds of the two blocks are
// independent, so the sixteen table loads of one block's round overlap those
// of the other's instead of waiting for their own round's result. Portable
// C++; the tables are the one-block code's T0..T3, derived here from the
// S-box at compile time. Twelve rounds (what the key setup makes) run this
// way; any other round count, and the last block of an odd count, run on the
// one-block code.
#include "cipher/anubis_sbox.h"
#include "cipher/cipher_blocks.h"
#include "common/bytes.h"
#include "common/compiler.h"

namespace sorvex {
namespace {

constexpr int kRounds = 12;

// T0..T3: S(x) times the columns of H = had(01, 02, 04, 06), most
// significant byte first, as in the one-block code.
struct Tables {
  uint32_t t[4][256];
};

constexpr Tables make_tables() {
  Tables tb{};
  anubis_round_tables(tb.t);
  return tb;
}

alignas(64) constexpr Tables kTab = make_tables();
static_assert(kTab.t[0][0] == 0xA753A6F5u, "T0 starts from the S-box entry A7");

// Byte m of a word, byte 0 the most significant.
SORVEX_INLINE uint64_t byte_of(uint64_t w, int m) { return (w >> (24 - 8 * m)) & 0xFF; }

// New word j of a full round: byte j of every state word through T0..T3.
SORVEX_INLINE uint32_t full_word(const uint32_t* s, int j, uint32_t k) {
  const uint32_t(&T)[4][256] = kTab.t;
  return T[0][byte_of(s[0], j)] ^ T[1][byte_of(s[1], j)] ^ T[2][byte_of(s[2], j)] ^ T[3][byte_of(s[3], j)] ^ k;
}

// New word j of the last round: the byte of each entry that carries S(x)
// unmultiplied.
SORVEX_INLINE uint32_t last_word(const uint32_t* s, int j, uint32_t k) {
  const uint32_t(&T)[4][256] = kTab.t;
  return (T[0][byte_of(s[0], j)] & 0xFF000000u) ^ (T[1][byte_of(s[1], j)] & 0x00FF0000u) ^
         (T[2][byte_of(s[2], j)] & 0x0000FF00u) ^ (T[3][byte_of(s[3], j)] & 0x000000FFu) ^ k;
}

// Two blocks, 32 bytes from `in` to `out` (the whole input is read before the
// output is written). Each round runs the first block's four words, then the
// second's: written so, the compiler keeps the two chains apart and the
// loads of one fill the other's wait (word by word across both blocks it
// measured 10% slower).
SORVEX_INLINE void crypt_two(const uint8_t* in, uint8_t* out, const uint32_t round_keys[][4]) {
  uint32_t s[2][4];
  for (int b = 0; b < 2; ++b)
    for (int j = 0; j < 4; ++j) s[b][j] = load_be32(in + 16 * b + 4 * j) ^ round_keys[0][j];
  for (int r = 1; r < kRounds; ++r) {
    for (int b = 0; b < 2; ++b) {
      uint32_t n[4];
      for (int j = 0; j < 4; ++j) n[j] = full_word(s[b], j, round_keys[r][j]);
      for (int j = 0; j < 4; ++j) s[b][j] = n[j];
    }
  }
  for (int b = 0; b < 2; ++b) {
    uint32_t n[4];
    for (int j = 0; j < 4; ++j) n[j] = last_word(s[b], j, round_keys[kRounds][j]);
    store4_be32(out + 16 * b, n[0], n[1], n[2], n[3]);
  }
}

void crypt_blocks(const ANUBIS_CTX* ctx, const uint32_t round_keys[][4], const uint8_t* in, uint8_t* out,
                  size_t blocks) {
  size_t i = 0;
  if (ctx->rounds == kRounds) {
    for (; i + 2 <= blocks; i += 2) crypt_two(in + 16 * i, out + 16 * i, round_keys);
  }
  for (; i < blocks; ++i) anubis_crypt(in + 16 * i, out + 16 * i, round_keys, ctx->rounds);
}

}  // namespace

void anubis_encrypt_blocks_interleaved(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const ANUBIS_CTX* ctx = static_cast<const ANUBIS_CTX*>(key_ctx);
  crypt_blocks(ctx, ctx->enc_round_keys, in, out, blocks);
}

void anubis_decrypt_blocks_interleaved(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const ANUBIS_CTX* ctx = static_cast<const ANUBIS_CTX*>(key_ctx);
  crypt_blocks(ctx, ctx->dec_round_keys, in, out, blocks);
}

}  // namespace sorvex
