// SPDX-License-Identifier: BSD-2-Clause
// CAST-256 many blocks per call with AVX-512 VBMI ("vbmi" of cast256_blocks):
// 64 blocks at a time. Each round function rotates the 64 words by the round's
// rotation key (VPROLVD, count modulo 32), turns them into byte planes (see
// byte_planes_avx512.h) and looks up byte k of S1..S4 for 64 blocks with two
// VPERMI2B and a select each; the S-box results go back to words for the
// additions and subtractions (the XOR of S1 and S2 in the first type is taken
// on the planes already). The sixteen byte tables are cut from S1..S4 once
// per call, on the stack. The last 16 to 63 blocks run as one more group on a
// stack copy, fewer than 16 four at a time as the portable form runs them.
#include "cipher/cipher_blocks.h"

#if defined(__x86_64__)

#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#include <immintrin.h>

#include <cstring>

#include "common/bytes.h"
#include "common/compiler.h"

#pragma GCC target("avx512f,avx512bw,avx512vbmi")

#include "cipher/byte_planes_avx512.h"

namespace sorvex {
namespace {

constexpr size_t kGroupBlocks = 64;

// bytes[j][k][x]: byte k of S-box j + 1 at x.
struct ByteTables {
  alignas(64) uint8_t bytes[4][4][256];
};

void cut_tables(ByteTables& t) {
  const uint32_t(&s)[4][256] = cast256_sboxes();
  for (int j = 0; j < 4; ++j) {
    for (int x = 0; x < 256; x += 16) {
      const __m512i w = _mm512_loadu_si512(s[j] + x);
      for (int k = 0; k < 4; ++k) {
        _mm_store_si128(reinterpret_cast<__m128i*>(t.bytes[j][k] + x),
                        _mm512_cvtepi32_epi8(_mm512_srli_epi32(w, static_cast<unsigned>(8 * k))));
      }
    }
  }
}

SORVEX_INLINE __m512i bc(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }

// S-box j + 1 at the bytes of `index`, as planes out[0..3].
SORVEX_INLINE void sbox(const ByteTables& t, int j, __m512i index, __m512i* out) {
  for (int k = 0; k < 4; ++k) out[k] = lookup256(t.bytes[j][k], index);
}

// The 64 words A, B, C, D of a group, each in word form.
struct Group {
  __m512i w[4][4];
};

enum Word { A = 0, B = 1, C = 2, D = 3 };

// One round: w[to] ^= f<Type>(Km op w[from]), op by type (1: +, 2: ^, 3: -);
// f: I = t <<< Kr, then S1..S4 at its bytes from the most significant one.
template <int Type>
SORVEX_INLINE void step(const ByteTables& t, Group& g, int to, int from, uint32_t kr, uint32_t km) {
  const __m512i r = bc(kr), m = bc(km);
  __m512i i[4], p[4];
  for (int s = 0; s < 4; ++s) {
    const __m512i x = g.w[from][s];
    const __m512i v = Type == 1 ? _mm512_add_epi32(m, x) : Type == 2 ? _mm512_xor_si512(m, x) : _mm512_sub_epi32(m, x);
    i[s] = _mm512_rolv_epi32(v, r);
  }
  to_planes(i, p);
  __m512i a[4], b[4], c[4], d[4];
  sbox(t, 0, p[3], a);
  sbox(t, 1, p[2], b);
  sbox(t, 2, p[1], c);
  sbox(t, 3, p[0], d);
  __m512i aw[4], bw[4], cw[4], dw[4];
  if (Type == 1) {
    for (int k = 0; k < 4; ++k) a[k] = _mm512_xor_si512(a[k], b[k]);
    to_words(a, aw);
  } else {
    to_words(a, aw);
    to_words(b, bw);
  }
  to_words(c, cw);
  to_words(d, dw);
  for (int s = 0; s < 4; ++s) {
    __m512i f;
    if (Type == 1) {
      f = _mm512_add_epi32(_mm512_sub_epi32(aw[s], cw[s]), dw[s]);
    } else if (Type == 2) {
      f = _mm512_xor_si512(_mm512_add_epi32(_mm512_sub_epi32(aw[s], bw[s]), cw[s]), dw[s]);
    } else {
      f = _mm512_sub_epi32(_mm512_xor_si512(_mm512_add_epi32(aw[s], bw[s]), cw[s]), dw[s]);
    }
    g.w[to][s] = _mm512_xor_si512(g.w[to][s], f);
  }
}

// Forward quad-round: C ^= f1(D), B ^= f2(C), A ^= f3(B), D ^= f1(A).
SORVEX_INLINE void forward_quad(const ByteTables& t, Group& g, const uint32_t* kr, const uint32_t* km) {
  step<1>(t, g, C, D, kr[0], km[0]);
  step<2>(t, g, B, C, kr[1], km[1]);
  step<3>(t, g, A, B, kr[2], km[2]);
  step<1>(t, g, D, A, kr[3], km[3]);
}

// Reverse quad-round: D ^= f1(A), A ^= f3(B), B ^= f2(C), C ^= f1(D).
SORVEX_INLINE void reverse_quad(const ByteTables& t, Group& g, const uint32_t* kr, const uint32_t* km) {
  step<1>(t, g, D, A, kr[3], km[3]);
  step<3>(t, g, A, B, kr[2], km[2]);
  step<2>(t, g, B, C, kr[1], km[1]);
  step<1>(t, g, C, D, kr[0], km[0]);
}

// 64 blocks from `in` to `out`: six forward quad-rounds, then six reverse
// ones; decryption takes the quad-round keys in reverse order.
template <bool Decrypt>
void crypt64(const ByteTables& t, const CAST256_CTX* ctx, const uint8_t* in, uint8_t* out) {
  const auto& q = ctx->quad_rounds;
  Group g;
  for (int s = 0; s < 4; ++s) {
    __m512i x[4];
    for (int i = 0; i < 4; ++i) x[i] = _mm512_loadu_si512(in + 256 * s + 64 * i);
    transpose16(x);
    for (int i = 0; i < 4; ++i) g.w[i][s] = x[i];
  }
  for (int i = 0; i < 6; ++i) {
    const int r = Decrypt ? 11 - i : i;
    forward_quad(t, g, q[r].rotation_keys, q[r].masking_keys);
  }
  for (int i = 6; i < 12; ++i) {
    const int r = Decrypt ? 11 - i : i;
    reverse_quad(t, g, q[r].rotation_keys, q[r].masking_keys);
  }
  for (int s = 0; s < 4; ++s) {
    __m512i x[4];
    for (int i = 0; i < 4; ++i) x[i] = g.w[i][s];
    transpose16(x);
    for (int i = 0; i < 4; ++i) _mm512_storeu_si512(out + 256 * s + 64 * i, x[i]);
  }
}

// Below this many blocks a padded group of 64 costs more than the portable form.
constexpr size_t kMinGroupBlocks = 16;

template <bool Decrypt>
void crypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const CAST256_CTX* ctx = static_cast<const CAST256_CTX*>(key_ctx);
  const size_t whole = blocks - blocks % kGroupBlocks;
  const size_t rest = blocks - whole;
  if (rest < kMinGroupBlocks) cast256_crypt_blocks_interleaved(ctx, in + 16 * whole, out + 16 * whole, rest, Decrypt);
  if (whole == 0 && rest < kMinGroupBlocks) return;
  ByteTables t;
  cut_tables(t);
  for (size_t i = 0; i < whole; i += kGroupBlocks) crypt64<Decrypt>(t, ctx, in + 16 * i, out + 16 * i);
  if (rest < kMinGroupBlocks) return;
  const size_t i = whole;
  alignas(64) uint8_t tail[16 * kGroupBlocks] = {};
  std::memcpy(tail, in + 16 * i, 16 * rest);
  crypt64<Decrypt>(t, ctx, tail, tail);
  std::memcpy(out + 16 * i, tail, 16 * rest);
  wipe(tail, sizeof tail);
}

}  // namespace

void cast256_encrypt_blocks_vbmi(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<false>(key_ctx, in, out, blocks);
}

void cast256_decrypt_blocks_vbmi(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<true>(key_ctx, in, out, blocks);
}

}  // namespace sorvex

#endif  // __x86_64__
