// SPDX-License-Identifier: BSD-2-Clause
// Serpent many blocks per call with AVX-512 ("avx512" of serpent_blocks):
// sixteen blocks bitsliced across the lanes of four 512-bit registers. Word
// i of every block goes into register i by a 4 x 4 transpose inside each
// 128-bit lane (its own inverse), so each S-box is three VPTERNLOGD per
// output word for all sixteen blocks, as in the one-block AVX-512 rounds,
// whose S-box truth tables and linear transformation this follows.
#include "cipher/cipher_blocks.h"

#if defined(__x86_64__)

// GCC 12's unmasked AVX-512 intrinsics pass an intentionally undefined
// vector as the merge source, which -Wmaybe-uninitialized (and, once inlined
// through the lane driver's lambda, -Wuninitialized) reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "cipher/serpent_impl.h"
#include "common/bytes.h"
#include "common/compiler.h"

#pragma GCC target("avx512f")

#include "cipher/lanes16_avx512.h"

#include "cipher/serpent_avx512_rounds.h"

namespace sorvex {
namespace {

// Sixteen blocks' words across the lanes of 512-bit registers.
struct Ops512 {
  using V = __m512i;
  template <int Imm>
  static SORVEX_INLINE V tern(V a, V b, V c) { return _mm512_ternarylogic_epi32(a, b, c, Imm); }
  template <int N>
  static SORVEX_INLINE V rol(V a) { return _mm512_rol_epi32(a, N); }
  template <int N>
  static SORVEX_INLINE V ror(V a) { return _mm512_ror_epi32(a, N); }
  template <int N>
  static SORVEX_INLINE V shl(V a) { return _mm512_slli_epi32(a, N); }
  static SORVEX_INLINE V xor_(V a, V b) { return _mm512_xor_si512(a, b); }
  static SORVEX_INLINE V set1(uint32_t w) { return _mm512_set1_epi32(static_cast<int>(w)); }
};

template <bool Decrypt>
void crypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const uint32_t* k = static_cast<const SERPENT_CTX*>(key_ctx)->round_keys;
  for_lanes16(in, out, blocks, [k](__m512i* x) {
    if (Decrypt) decrypt_words<Ops512>(k, x);
    else encrypt_words<Ops512>(k, x);
  });
}

}  // namespace

void serpent_encrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<false>(key_ctx, in, out, blocks);
}

void serpent_decrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<true>(key_ctx, in, out, blocks);
}

}  // namespace sorvex

#endif  // __x86_64__
