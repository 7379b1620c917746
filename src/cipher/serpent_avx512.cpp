// SPDX-License-Identifier: BSD-2-Clause
// Serpent's "avx512" path: the rounds with AVX-512 VL, run only where the
// processor has it and they are measured faster; results equal the portable
// rounds.
//
// The four bitslice words sit in the low lanes of four 128-bit registers (the
// other lanes compute values that are never stored); the rounds are those of
// serpent_avx512_rounds.h, shared with the sixteen-block path.
#include "cipher/serpent_impl.h"

#if defined(__x86_64__)

// GCC 12's unmasked AVX-512 intrinsics pass an intentionally undefined
// vector as the merge source, which -Wmaybe-uninitialized reports in every
// caller.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/compiler.h"

// Everything defined below is compiled for AVX-512 F and VL and runs only
// where the processor has them; the headers above keep the baseline set.
#pragma GCC target("avx512f,avx512vl")

#include "cipher/serpent_avx512_rounds.h"

namespace sorvex {
namespace {

// One block's words in the low lanes of 128-bit registers (AVX-512 VL).
struct Ops128 {
  using V = __m128i;
  template <int Imm>
  static SORVEX_INLINE V tern(V a, V b, V c) { return _mm_ternarylogic_epi32(a, b, c, Imm); }
  template <int N>
  static SORVEX_INLINE V rol(V a) { return _mm_rol_epi32(a, N); }
  template <int N>
  static SORVEX_INLINE V ror(V a) { return _mm_ror_epi32(a, N); }
  template <int N>
  static SORVEX_INLINE V shl(V a) { return _mm_slli_epi32(a, N); }
  static SORVEX_INLINE V xor_(V a, V b) { return _mm_xor_si128(a, b); }
  static SORVEX_INLINE V set1(uint32_t w) { return _mm_set1_epi32(static_cast<int>(w)); }
};

// Word i of the block (little-endian, as the x86 stores it) in the low lane of x[i].
SORVEX_INLINE void load_block(const uint8_t* block, __m128i* x) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  x[0] = v;
  x[1] = _mm_srli_si128(v, 4);
  x[2] = _mm_srli_si128(v, 8);
  x[3] = _mm_srli_si128(v, 12);
}

SORVEX_INLINE void store_block(uint8_t* block, const __m128i* x) {
  const __m128i lo = _mm_unpacklo_epi32(x[0], x[1]);
  const __m128i hi = _mm_unpacklo_epi32(x[2], x[3]);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(block), _mm_unpacklo_epi64(lo, hi));
}

}  // namespace

void serpent_encrypt_avx512(const SERPENT_CTX* ctx, uint8_t* block) {
  const uint32_t* k = ctx->round_keys;
  __m128i x[4];
  load_block(block, x);
  encrypt_words<Ops128>(k, x);
  store_block(block, x);
}

void serpent_decrypt_avx512(const SERPENT_CTX* ctx, uint8_t* block) {
  const uint32_t* k = ctx->round_keys;
  __m128i x[4];
  load_block(block, x);
  decrypt_words<Ops128>(k, x);
  store_block(block, x);
}

}  // namespace sorvex

#endif  // __x86_64__
