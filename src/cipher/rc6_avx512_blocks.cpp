// SPDX-License-Identifier: BSD-2-Clause
// RC6 many blocks per call with AVX-512 ("avx512" of rc6_blocks): sixteen
// blocks across the lanes of four 512-bit registers (word i of every block in
// register i, by a 4 x 4 transpose inside each 128-bit lane), so one VPMULLD
// makes B(2B + 1) for all sixteen and VPROLVD / VPRORVD rotate each lane by
// its own data-dependent amount (modulo 32, as RC6 takes the low five bits);
// four such groups run their rounds interleaved.
#include "cipher/cipher_blocks.h"

#if defined(__x86_64__)

// GCC 12's unmasked AVX-512 intrinsics pass an intentionally undefined
// vector as the merge source, which -Wmaybe-uninitialized (and, inlined,
// -Wuninitialized) reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#include <immintrin.h>

#include <cstring>

#include "common/bytes.h"
#include "common/compiler.h"

#pragma GCC target("avx512f")

#include "cipher/lanes16_avx512.h"

namespace sorvex {
namespace {

constexpr int kRounds = 20;

SORVEX_INLINE __m512i bc(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }

// rotl(x (2x + 1), 5)
SORVEX_INLINE __m512i quad(__m512i x) {
  const __m512i twice_plus_one = _mm512_add_epi32(_mm512_add_epi32(x, x), _mm512_set1_epi32(1));
  return _mm512_rol_epi32(_mm512_mullo_epi32(x, twice_plus_one), 5);
}

// G groups of sixteen blocks (group g's words in x[4g] to x[4g + 3]), their
// rounds interleaved: one group alone leaves the multiplier waiting on its
// chain.
template <int G>
SORVEX_INLINE void encrypt_groups(const uint32_t* S, __m512i* x) {
  __m512i A[G], B[G], C[G], D[G];
  for (int g = 0; g < G; ++g) {
    A[g] = x[4 * g];
    B[g] = _mm512_add_epi32(x[4 * g + 1], bc(S[0]));
    C[g] = x[4 * g + 2];
    D[g] = _mm512_add_epi32(x[4 * g + 3], bc(S[1]));
  }
#pragma GCC unroll 20
  for (int i = 1; i <= kRounds; ++i) {
    for (int g = 0; g < G; ++g) {
      const __m512i t = quad(B[g]);
      const __m512i u = quad(D[g]);
      const __m512i a = _mm512_add_epi32(_mm512_rolv_epi32(_mm512_xor_si512(A[g], t), u), bc(S[2 * i]));
      const __m512i c = _mm512_add_epi32(_mm512_rolv_epi32(_mm512_xor_si512(C[g], u), t), bc(S[2 * i + 1]));
      A[g] = B[g];
      B[g] = c;
      C[g] = D[g];
      D[g] = a;
    }
  }
  for (int g = 0; g < G; ++g) {
    x[4 * g] = _mm512_add_epi32(A[g], bc(S[42]));
    x[4 * g + 1] = B[g];
    x[4 * g + 2] = _mm512_add_epi32(C[g], bc(S[43]));
    x[4 * g + 3] = D[g];
  }
}

template <int G>
SORVEX_INLINE void decrypt_groups(const uint32_t* S, __m512i* x) {
  __m512i A[G], B[G], C[G], D[G];
  for (int g = 0; g < G; ++g) {
    A[g] = _mm512_sub_epi32(x[4 * g], bc(S[42]));
    B[g] = x[4 * g + 1];
    C[g] = _mm512_sub_epi32(x[4 * g + 2], bc(S[43]));
    D[g] = x[4 * g + 3];
  }
#pragma GCC unroll 20
  for (int i = kRounds; i >= 1; --i) {
    for (int g = 0; g < G; ++g) {
      // Undo the rotation of the register names: (A, B, C, D) = (D, A, B, C).
      const __m512i a = D[g];
      D[g] = C[g];
      C[g] = B[g];
      B[g] = A[g];
      A[g] = a;
      const __m512i u = quad(D[g]);
      const __m512i t = quad(B[g]);
      C[g] = _mm512_xor_si512(_mm512_rorv_epi32(_mm512_sub_epi32(C[g], bc(S[2 * i + 1])), t), u);
      A[g] = _mm512_xor_si512(_mm512_rorv_epi32(_mm512_sub_epi32(A[g], bc(S[2 * i])), u), t);
    }
  }
  for (int g = 0; g < G; ++g) {
    x[4 * g] = A[g];
    x[4 * g + 1] = _mm512_sub_epi32(B[g], bc(S[0]));
    x[4 * g + 2] = C[g];
    x[4 * g + 3] = _mm512_sub_epi32(D[g], bc(S[1]));
  }
}

// Four groups at a time (64 blocks): measured here 3.9, 2.5, 1.9 and 1.5 ns a
// block for one to four groups.
constexpr int kGroups = 4;

template <bool Decrypt>
void crypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const uint32_t* S = static_cast<const RC6_CTX*>(key_ctx)->S;
  if (Decrypt) {
    for_lane_groups<kGroups>(
        in, out, blocks, [S](__m512i* x) { decrypt_groups<kGroups>(S, x); },
        [S](__m512i* x) { decrypt_groups<1>(S, x); });
  } else {
    for_lane_groups<kGroups>(
        in, out, blocks, [S](__m512i* x) { encrypt_groups<kGroups>(S, x); },
        [S](__m512i* x) { encrypt_groups<1>(S, x); });
  }
}

}  // namespace

void rc6_encrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<false>(key_ctx, in, out, blocks);
}

void rc6_decrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<true>(key_ctx, in, out, blocks);
}

}  // namespace sorvex

#endif  // __x86_64__
