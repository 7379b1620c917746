// SPDX-License-Identifier: BSD-2-Clause
// RC6 many blocks per call with AVX2 ("avx2" of rc6_blocks), for machines
// without AVX-512: eight blocks across the lanes of four 256-bit registers
// (word i of every block in register i, by a 4 x 4 transpose inside each
// 128-bit lane), so one VPMULLD makes B(2B + 1) for all eight, and
// VPSLLVD / VPSRLVD rotate each lane by its own data-dependent amount;
// several such groups run their rounds interleaved.
//
// The amount of a data-dependent rotation is the low five bits of
// t = rotl(B(2B + 1), 5), which are the top five bits of the product: the
// shift right by 27 that builds t gives the amount n with no mask, and the
// opposite shift is by 32 - n, from 1 to 32; AVX2 shifts a lane by 32 to 0,
// which is what the rotation by 0 needs (x | 0).
#include "cipher/cipher_blocks.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

#include "common/bytes.h"
#include "common/compiler.h"
#include "common/words8_avx2.h"

#pragma GCC target("avx2")

namespace sorvex {
namespace {

constexpr int kRounds = 20;
constexpr size_t kLanes = 8;

// x + k on every lane, the key word broadcast into a register of the asm
// statement's own: the compiler never holds a round-key word, so it never
// spills one to the stack (short of registers, it did when it held each word
// for the four groups); x may come from memory.
SORVEX_INLINE __m256i add_key(__m256i x, const uint32_t& k) {
  __m256i r;
  __asm__("vpbroadcastd %1, %0\n\tvpaddd %2, %0, %0" : "=&x"(r) : "m"(k), "xm"(x));
  return r;
}

// t = rotl(x (2x + 1), 5) and n = t & 31, the rotation amount it gives.
struct Quad {
  __m256i t;
  __m256i n;
};

SORVEX_INLINE Quad quad(__m256i x) {
  const __m256i twice_plus_one = _mm256_add_epi32(_mm256_add_epi32(x, x), _mm256_set1_epi32(1));
  const __m256i p = _mm256_mullo_epi32(x, twice_plus_one);
  const __m256i n = _mm256_srli_epi32(p, 27);
  return {_mm256_or_si256(_mm256_slli_epi32(p, 5), n), n};
}

// Rotations of every lane by its own n in 0 .. 31.
SORVEX_INLINE __m256i rotlv(__m256i x, __m256i n) {
  const __m256i m = _mm256_sub_epi32(_mm256_set1_epi32(32), n);
  return _mm256_or_si256(_mm256_sllv_epi32(x, n), _mm256_srlv_epi32(x, m));
}

SORVEX_INLINE __m256i rotrv(__m256i x, __m256i n) {
  const __m256i m = _mm256_sub_epi32(_mm256_set1_epi32(32), n);
  return _mm256_or_si256(_mm256_srlv_epi32(x, n), _mm256_sllv_epi32(x, m));
}

// G groups of eight blocks (group g's words in x[4g] to x[4g + 3]), their
// rounds interleaved: one group alone leaves the multiplier waiting on its
// chain.
template <int G>
SORVEX_INLINE void encrypt_groups(const uint32_t* S, __m256i* x) {
  __m256i A[G], B[G], C[G], D[G];
  for (int g = 0; g < G; ++g) {
    A[g] = x[4 * g];
    B[g] = add_key(x[4 * g + 1], S[0]);
    C[g] = x[4 * g + 2];
    D[g] = add_key(x[4 * g + 3], S[1]);
  }
#pragma GCC unroll 2
  for (int i = 1; i <= kRounds; ++i) {
    for (int g = 0; g < G; ++g) {
      const Quad t = quad(B[g]);
      const Quad u = quad(D[g]);
      const __m256i a = add_key(rotlv(_mm256_xor_si256(A[g], t.t), u.n), S[2 * i]);
      const __m256i c = add_key(rotlv(_mm256_xor_si256(C[g], u.t), t.n), S[2 * i + 1]);
      A[g] = B[g];
      B[g] = c;
      C[g] = D[g];
      D[g] = a;
    }
  }
  for (int g = 0; g < G; ++g) {
    x[4 * g] = add_key(A[g], S[42]);
    x[4 * g + 1] = B[g];
    x[4 * g + 2] = add_key(C[g], S[43]);
    x[4 * g + 3] = D[g];
  }
}

// The same backwards, N the round keys negated.
template <int G>
SORVEX_INLINE void decrypt_groups(const uint32_t* N, __m256i* x) {
  __m256i A[G], B[G], C[G], D[G];
  for (int g = 0; g < G; ++g) {
    A[g] = add_key(x[4 * g], N[42]);
    B[g] = x[4 * g + 1];
    C[g] = add_key(x[4 * g + 2], N[43]);
    D[g] = x[4 * g + 3];
  }
#pragma GCC unroll 2
  for (int i = kRounds; i >= 1; --i) {
    for (int g = 0; g < G; ++g) {
      // Undo the rotation of the register names: (A, B, C, D) = (D, A, B, C).
      const __m256i a = D[g];
      D[g] = C[g];
      C[g] = B[g];
      B[g] = A[g];
      A[g] = a;
      const Quad u = quad(D[g]);
      const Quad t = quad(B[g]);
      C[g] = _mm256_xor_si256(rotrv(add_key(C[g], N[2 * i + 1]), t.n), u.t);
      A[g] = _mm256_xor_si256(rotrv(add_key(A[g], N[2 * i]), u.n), t.t);
    }
  }
  for (int g = 0; g < G; ++g) {
    x[4 * g] = A[g];
    x[4 * g + 1] = add_key(B[g], N[0]);
    x[4 * g + 2] = C[g];
    x[4 * g + 3] = add_key(D[g], N[1]);
  }
}

// G groups of eight consecutive blocks from `in` to `out`.
template <int G, bool Decrypt>
SORVEX_INLINE void crypt_run(const uint32_t* K, const uint8_t* in, uint8_t* out) {
  __m256i x[4 * G];
  for (int r = 0; r < 4 * G; ++r) x[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32 * r));
  for (int g = 0; g < G; ++g) transpose8(x + 4 * g);
  if (Decrypt) {
    decrypt_groups<G>(K, x);
  } else {
    encrypt_groups<G>(K, x);
  }
  for (int g = 0; g < G; ++g) transpose8(x + 4 * g);
  for (int r = 0; r < 4 * G; ++r) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * r), x[r]);
}

// Four groups at a time (32 blocks; with 16 state registers some spill):
// 1024-block calls on Zen 3 took about 10.1 / 11.5, 6.5 / 7.1, 6.2 / 6.1 and
// 5.9 / 5.9 ns a block (decryption / encryption) for one to four groups, the
// rounds unrolled by two (a few per cent faster than a loop of single rounds).
constexpr int kGroups = 4;

// `groups` (1 to G) groups of eight at once.
template <bool Decrypt, int G = kGroups>
void crypt_groups(const uint32_t* K, const uint8_t* in, uint8_t* out, size_t groups) {
  if constexpr (G > 1) {
    if (groups < G) return crypt_groups<Decrypt, G - 1>(K, in, out, groups);
  }
  crypt_run<G, Decrypt>(K, in, out);
}

// Runs of kGroups x 8 blocks, then the last 1 to 8 kGroups - 1 blocks as one
// run of as many groups of eight as they need, on a stack copy (wiped after)
// when the last group is not whole. K: the round keys, negated to decrypt.
template <bool Decrypt>
void crypt_blocks(const uint32_t* K, const uint8_t* in, uint8_t* out, size_t blocks) {
  size_t i = 0;
  for (; i + kGroups * kLanes <= blocks; i += kGroups * kLanes) {
    crypt_run<kGroups, Decrypt>(K, in + 16 * i, out + 16 * i);
  }
  const size_t rest = blocks - i;
  if (rest == 0) return;
  const size_t groups = (rest + kLanes - 1) / kLanes;
  if (rest % kLanes == 0) {
    crypt_groups<Decrypt>(K, in + 16 * i, out + 16 * i, groups);
    return;
  }
  alignas(32) uint8_t tail[16 * kLanes * kGroups] = {};
  std::memcpy(tail, in + 16 * i, 16 * rest);
  crypt_groups<Decrypt>(K, tail, tail, groups);
  std::memcpy(out + 16 * i, tail, 16 * rest);
  wipe(tail, sizeof tail);
}

}  // namespace

void rc6_encrypt_blocks_avx2(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<false>(static_cast<const RC6_CTX*>(key_ctx)->S, in, out, blocks);
}

// Decryption's subtractions of round keys run as additions of the keys
// negated (so that the other operand may come from memory, as in
// encryption), from a copy on the stack wiped after.
void rc6_decrypt_blocks_avx2(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const uint32_t* S = static_cast<const RC6_CTX*>(key_ctx)->S;
  uint32_t negated[2 * kRounds + 4];
  for (int j = 0; j < 2 * kRounds + 4; ++j) negated[j] = 0u - S[j];
  crypt_blocks<true>(negated, in, out, blocks);
  wipe(negated, sizeof negated);
}

}  // namespace sorvex

#endif  // __x86_64__
