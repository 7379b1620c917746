// SPDX-License-Identifier: BSD-2-Clause
// RC6 many blocks per call with AVX-512 ("avx512" of rc6_blocks): sixteen
// blocks across the lanes of four 512-bit registers (word i of every block in
// register i, by a 4 x 4 transpose inside each 128-bit lane), so one VPMULLD
// makes B(2B + 1) for all sixteen and VPROLVD / VPRORVD rotate each lane by
// its own data-dependent amount (modulo 32, as RC6 takes the low five bits).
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

constexpr int kRounds = 20;

SORVEX_INLINE __m512i bc(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }

// rotl(x (2x + 1), 5)
SORVEX_INLINE __m512i quad(__m512i x) {
  const __m512i twice_plus_one = _mm512_add_epi32(_mm512_add_epi32(x, x), _mm512_set1_epi32(1));
  return _mm512_rol_epi32(_mm512_mullo_epi32(x, twice_plus_one), 5);
}

SORVEX_INLINE void encrypt16(const uint32_t* S, __m512i* x) {
  __m512i A = x[0], B = _mm512_add_epi32(x[1], bc(S[0])), C = x[2], D = _mm512_add_epi32(x[3], bc(S[1]));
#pragma GCC unroll 20
  for (int i = 1; i <= kRounds; ++i) {
    const __m512i t = quad(B);
    const __m512i u = quad(D);
    const __m512i a = _mm512_add_epi32(_mm512_rolv_epi32(_mm512_xor_si512(A, t), u), bc(S[2 * i]));
    const __m512i c = _mm512_add_epi32(_mm512_rolv_epi32(_mm512_xor_si512(C, u), t), bc(S[2 * i + 1]));
    A = B;
    B = c;
    C = D;
    D = a;
  }
  x[0] = _mm512_add_epi32(A, bc(S[42]));
  x[1] = B;
  x[2] = _mm512_add_epi32(C, bc(S[43]));
  x[3] = D;
}

SORVEX_INLINE void decrypt16(const uint32_t* S, __m512i* x) {
  __m512i A = _mm512_sub_epi32(x[0], bc(S[42])), B = x[1], C = _mm512_sub_epi32(x[2], bc(S[43])), D = x[3];
#pragma GCC unroll 20
  for (int i = kRounds; i >= 1; --i) {
    // Undo the rotation of the register names: (A, B, C, D) = (D, A, B, C).
    const __m512i a = D;
    D = C;
    C = B;
    B = A;
    A = a;
    const __m512i u = quad(D);
    const __m512i t = quad(B);
    C = _mm512_xor_si512(_mm512_rorv_epi32(_mm512_sub_epi32(C, bc(S[2 * i + 1])), t), u);
    A = _mm512_xor_si512(_mm512_rorv_epi32(_mm512_sub_epi32(A, bc(S[2 * i])), u), t);
  }
  x[0] = A;
  x[1] = _mm512_sub_epi32(B, bc(S[0]));
  x[2] = C;
  x[3] = _mm512_sub_epi32(D, bc(S[1]));
}

template <bool Decrypt>
void crypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const uint32_t* S = static_cast<const RC6_CTX*>(key_ctx)->S;
  for_lanes16(in, out, blocks, [S](__m512i* x) {
    if (Decrypt) {
      decrypt16(S, x);
    } else {
      encrypt16(S, x);
    }
  });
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
