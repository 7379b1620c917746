// SPDX-License-Identifier: BSD-2-Clause
// CAST-256 many blocks per call (RFC 2612): the twelve quad-rounds on four
// blocks at a time, so that the S-box lookups of one block's round functions
// overlap with the others' (each round function of one block waits on the
// one before it). Six forward quad-rounds, then six reverse ones; decryption
// takes the quad-round keys in reverse order. Words are read and written
// least significant byte first, as the one-block code does.
#include "cipher/cast256_quads.h"
#include "cipher/cipher_blocks.h"
#include "common/bytes.h"
#include "common/compiler.h"

namespace sorvex {
namespace {

using cast256_quads::SBoxes;

// The three round function types: I = (Km op D) <<< Kr, then the S-boxes on
// the bytes Ia (most significant) to Id. I is rotated 16 bits further, which
// puts Ia in bits 8..15, Ib in 0..7, Ic in 24..31 and Id in 16..23. The
// quad-rounds are unrolled.
struct Round {
  static constexpr bool kUnrolled = true;

  template <int Type>
  static SORVEX_INLINE uint32_t f(const SBoxes& s, uint32_t t, uint32_t kr) {
    const uint32_t i = rotl32(t, kr + 16);
    const uint32_t a = s[0][(i >> 8) & 0xFF], b = s[1][i & 0xFF], c = s[2][i >> 24], d = s[3][(i >> 16) & 0xFF];
    if (Type == 1) return ((a ^ b) - c) + d;
    if (Type == 2) return ((a - b) + c) ^ d;
    return ((a + b) ^ c) - d;
  }
};

template <int N, bool Decrypt>
SORVEX_INLINE void crypt_group(const SBoxes& s, const CAST256_CTX* ctx, const uint8_t* in, uint8_t* out) {
  cast256_quads::crypt_group<Round, N, Decrypt>(s, ctx, in, out);
}

template <bool Decrypt>
void crypt(const CAST256_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const SBoxes& s = cast256_sboxes();
  size_t i = 0;
  for (; i + 4 <= blocks; i += 4) crypt_group<4, Decrypt>(s, ctx, in + 16 * i, out + 16 * i);
  switch (blocks - i) {
    case 3: crypt_group<3, Decrypt>(s, ctx, in + 16 * i, out + 16 * i); break;
    case 2: crypt_group<2, Decrypt>(s, ctx, in + 16 * i, out + 16 * i); break;
    case 1: crypt_group<1, Decrypt>(s, ctx, in + 16 * i, out + 16 * i); break;
    default: break;
  }
}

}  // namespace

void cast256_crypt_blocks_interleaved(const CAST256_CTX* ctx, const uint8_t* in, uint8_t* out, size_t blocks,
                                      bool decrypt) {
  if (decrypt) {
    crypt<true>(ctx, in, out, blocks);
  } else {
    crypt<false>(ctx, in, out, blocks);
  }
}

}  // namespace sorvex
