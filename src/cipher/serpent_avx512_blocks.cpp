// SPDX-License-Identifier: BSD-2-Clause
// Serpent many blocks per call with AVX-512 ("avx512" of serpent_blocks):
// sixteen blocks bitsliced across the lanes of four 512-bit registers. Word
// i of every block goes into register i by a 4 x 4 transpose inside each
// 128-bit lane (its own inverse), so each S-box is three VPTERNLOGD per
// output word for all sixteen blocks, as in the one-block AVX-512 rounds,
// whose S-box truth tables and linear transformation this follows; two such
// groups run their rounds interleaved.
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

// N groups of sixteen blocks, one register of each per word, so that the
// rounds of one group fill the gaps in the others' dependency chains.
template <int N>
struct Group {
  __m512i v[N];
};

template <int N>
struct OpsGroups {
  using V = Group<N>;
  template <typename F>
  static SORVEX_INLINE V each(F f) {
    V r;
    for (int g = 0; g < N; ++g) r.v[g] = f(g);
    return r;
  }
  template <int Imm>
  static SORVEX_INLINE V tern(V x, V y, V z) {
    return each([&](int g) { return _mm512_ternarylogic_epi32(x.v[g], y.v[g], z.v[g], Imm); });
  }
  template <int S>
  static SORVEX_INLINE V rol(V x) { return each([&](int g) { return _mm512_rol_epi32(x.v[g], S); }); }
  template <int S>
  static SORVEX_INLINE V ror(V x) { return each([&](int g) { return _mm512_ror_epi32(x.v[g], S); }); }
  template <int S>
  static SORVEX_INLINE V shl(V x) { return each([&](int g) { return _mm512_slli_epi32(x.v[g], S); }); }
  static SORVEX_INLINE V xor_(V x, V y) { return each([&](int g) { return _mm512_xor_si512(x.v[g], y.v[g]); }); }
  static SORVEX_INLINE V set1(uint32_t w) {
    const __m512i v = _mm512_set1_epi32(static_cast<int>(w));
    return each([&](int) { return v; });
  }
};

template <class Ops, bool Decrypt>
SORVEX_INLINE void run_words(const uint32_t* k, typename Ops::V* x) {
  if (Decrypt) decrypt_words<Ops>(k, x);
  else encrypt_words<Ops>(k, x);
}

// Two groups of sixteen blocks at a time: one group's rounds alone leave the
// vector units waiting on its chain (measured 10.5 against 6.4 ns a block).
constexpr int kGroups = 2;

template <bool Decrypt>
void crypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const uint32_t* k = static_cast<const SERPENT_CTX*>(key_ctx)->round_keys;
  for_lane_groups<kGroups>(
      in, out, blocks,
      [k](__m512i* r) {
        Group<kGroups> x[4];
        for (int g = 0; g < kGroups; ++g)
          for (int w = 0; w < 4; ++w) x[w].v[g] = r[4 * g + w];
        run_words<OpsGroups<kGroups>, Decrypt>(k, x);
        for (int g = 0; g < kGroups; ++g)
          for (int w = 0; w < 4; ++w) r[4 * g + w] = x[w].v[g];
      },
      [k](__m512i* x) { run_words<Ops512, Decrypt>(k, x); });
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
