// SPDX-License-Identifier: BSD-2-Clause
// CAST-256 many blocks per call with AVX-512 ("avx512" of cast256_blocks):
// sixteen blocks across the lanes of four 512-bit registers (word i of every
// block in register i). Each round function rotates all sixteen lanes by the
// round's rotation key with VPROLVD (which takes the count modulo 32, as the
// cipher takes the low five bits) and looks up the four fixed S-boxes with
// one VPGATHERDD each. Every round waits on the one before it, so several
// groups of sixteen run side by side where the call has them.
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

using SBoxes = uint32_t[4][256];

SORVEX_INLINE __m512i bc(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }

SORVEX_INLINE __m512i look(const uint32_t* table, __m512i index) {
  return _mm512_i32gather_epi32(index, static_cast<const void*>(table), 4);
}

// The round function of type 1, 2 or 3 on the key-combined input t:
// I = t <<< Kr, then S1 to S4 on its bytes from the most significant one.
template <int Type>
SORVEX_INLINE __m512i f(const SBoxes& s, __m512i t, __m512i kr) {
  const __m512i byte = bc(0xFF);
  const __m512i i = _mm512_rolv_epi32(t, kr);
  const __m512i a = look(s[0], _mm512_srli_epi32(i, 24));
  const __m512i b = look(s[1], _mm512_and_si512(_mm512_srli_epi32(i, 16), byte));
  const __m512i c = look(s[2], _mm512_and_si512(_mm512_srli_epi32(i, 8), byte));
  const __m512i d = look(s[3], _mm512_and_si512(i, byte));
  if (Type == 1) return _mm512_add_epi32(_mm512_sub_epi32(_mm512_xor_si512(a, b), c), d);
  if (Type == 2) return _mm512_xor_si512(_mm512_add_epi32(_mm512_sub_epi32(a, b), c), d);
  return _mm512_sub_epi32(_mm512_xor_si512(_mm512_add_epi32(a, b), c), d);
}

// The words A, B, C, D of a group.
struct Group {
  __m512i w[4];
};

enum Word { A = 0, B = 1, C = 2, D = 3 };

// One round on N groups: w[to] ^= f<Type>(Km op w[from]), op by type
// (1: +, 2: ^, 3: -).
template <int N, int Type>
SORVEX_INLINE void step(const SBoxes& s, Group* g, int to, int from, uint32_t kr, uint32_t km) {
  const __m512i r = bc(kr), m = bc(km);
  for (int j = 0; j < N; ++j) {
    const __m512i x = g[j].w[from];
    const __m512i t = Type == 1 ? _mm512_add_epi32(m, x) : Type == 2 ? _mm512_xor_si512(m, x) : _mm512_sub_epi32(m, x);
    g[j].w[to] = _mm512_xor_si512(g[j].w[to], f<Type>(s, t, r));
  }
}

// Forward quad-round: C ^= f1(D), B ^= f2(C), A ^= f3(B), D ^= f1(A).
template <int N>
SORVEX_INLINE void forward_quad(const SBoxes& s, Group* g, const uint32_t* kr, const uint32_t* km) {
  step<N, 1>(s, g, C, D, kr[0], km[0]);
  step<N, 2>(s, g, B, C, kr[1], km[1]);
  step<N, 3>(s, g, A, B, kr[2], km[2]);
  step<N, 1>(s, g, D, A, kr[3], km[3]);
}

// Reverse quad-round: D ^= f1(A), A ^= f3(B), B ^= f2(C), C ^= f1(D).
template <int N>
SORVEX_INLINE void reverse_quad(const SBoxes& s, Group* g, const uint32_t* kr, const uint32_t* km) {
  step<N, 1>(s, g, D, A, kr[3], km[3]);
  step<N, 3>(s, g, A, B, kr[2], km[2]);
  step<N, 2>(s, g, B, C, kr[1], km[1]);
  step<N, 1>(s, g, C, D, kr[0], km[0]);
}

// N groups of sixteen blocks from `in` to `out` (each group 256 bytes on):
// six forward quad-rounds, then six reverse ones; decryption takes the
// quad-round keys in reverse order.
template <int N, bool Decrypt>
SORVEX_INLINE void crypt_groups(const SBoxes& s, const CAST256_CTX* ctx, const uint8_t* in, uint8_t* out) {
  const auto& q = ctx->quad_rounds;
  Group g[N];
  for (int j = 0; j < N; ++j) {
    for (int i = 0; i < 4; ++i) g[j].w[i] = _mm512_loadu_si512(in + 256 * j + 64 * i);
    transpose16(g[j].w);
  }
  for (int i = 0; i < 6; ++i) {
    const int r = Decrypt ? 11 - i : i;
    forward_quad<N>(s, g, q[r].rotation_keys, q[r].masking_keys);
  }
  for (int i = 6; i < 12; ++i) {
    const int r = Decrypt ? 11 - i : i;
    reverse_quad<N>(s, g, q[r].rotation_keys, q[r].masking_keys);
  }
  for (int j = 0; j < N; ++j) {
    transpose16(g[j].w);
    for (int i = 0; i < 4; ++i) _mm512_storeu_si512(out + 256 * j + 64 * i, g[j].w[i]);
  }
}

// Groups of kGroups x 16 blocks while the call has them, then groups of 16,
// and the last 1 to 15 blocks as one more group on a stack copy.
constexpr int kGroups = 2;

template <bool Decrypt>
void crypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const CAST256_CTX* ctx = static_cast<const CAST256_CTX*>(key_ctx);
  const SBoxes& s = cast256_sboxes();
  size_t i = 0;
  for (; i + kGroups * kLanes16 <= blocks; i += kGroups * kLanes16) {
    crypt_groups<kGroups, Decrypt>(s, ctx, in + 16 * i, out + 16 * i);
  }
  for (; i + kLanes16 <= blocks; i += kLanes16) crypt_groups<1, Decrypt>(s, ctx, in + 16 * i, out + 16 * i);
  if (i == blocks) return;
  alignas(64) uint8_t tail[16 * kLanes16] = {};
  const size_t rest = blocks - i;
  std::memcpy(tail, in + 16 * i, 16 * rest);
  crypt_groups<1, Decrypt>(s, ctx, tail, tail);
  std::memcpy(out + 16 * i, tail, 16 * rest);
  wipe(tail, sizeof tail);
}

}  // namespace

void cast256_encrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<false>(key_ctx, in, out, blocks);
}

void cast256_decrypt_blocks_avx512(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<true>(key_ctx, in, out, blocks);
}

}  // namespace sorvex

#endif  // __x86_64__
