// SPDX-License-Identifier: BSD-2-Clause
// SEED many blocks per call with AVX-512 and GFNI ("gfni" of seed_blocks):
// sixteen blocks per group across the lanes of four 512-bit registers (word
// i of every block in register i, most significant byte first as SEED reads
// it), four groups in flight so that the three G functions of a round, which
// wait on each other, overlap with the other groups'.
//
// The G function without tables:
//   - the S-boxes are affine maps of x^247 = (x^-1)^8 (S1) and x^251 =
//     (x^-1)^4 (S2) in GF(2^8) modulo SEED's x^8 + x^6 + x^5 + x + 1. A field
//     isomorphism Phi to the field of GF2P8AFFINEINVQB (modulo x^8 + x^4 +
//     x^3 + x + 1) carries the inversion over, and the powers of two are
//     linear, so S(x) = M(inv(Phi x)) ^ c with one matrix M per S-box: one
//     GF2P8AFFINEQB (Phi) for both S-boxes and one GF2P8AFFINEINVQB each,
//     S2's masked to bytes 1 and 3 of each word over S1's in 0 and 2;
//   - the byte masks: with the S-box outputs Y0..Y3 (Y0 the least
//     significant byte) and m_k the mask that clears bit pair k (FC, F3, CF,
//     3F), output byte i is XOR_j Y_j & m_((i + j) mod 4), that is the sum P
//     of all four bytes, less in bit pair k the byte Y_((k - i) mod 4): one
//     byte reflection of the word (byte i from byte -i) rotated by k bytes
//     supplies those (four byte shuffles and three bitwise selections), and
//     P is three rotations and two three-way XORs.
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
#include "common/words16_avx512.h"

// Every function below that uses these extensions carries this attribute.
#define SORVEX_GFNI512 __attribute__((target("avx512f,avx512bw,gfni")))

namespace sorvex {
namespace {

// Phi: 1, x, ..., x^7 of SEED's field to the powers of its root 0x19 in the
// AES field. M1, M2: the linear parts of S1 and S2 after the inversion there,
// M(e) = S(Phi^-1(e)^-1) ^ S(0). The constants are S1(0) and S2(0). (Derived
// from the S-boxes that the SS tables hold; the tests check every entry.)
constexpr uint64_t kPhi = 0x0bccb02e16183c70ull;
constexpr uint64_t kM1 = 0x9a5c7193dadface8ull;
constexpr uint64_t kM2 = 0x6c46dac00bd2d78full;
constexpr int kC1 = 0xa9;
constexpr int kC2 = 0x38;
// The S2 bytes of every word.
constexpr __mmask64 kOddBytes = 0xAAAAAAAAAAAAAAAAull;

// Up to four groups of sixteen blocks in flight; a call's last 1 to 63
// blocks run as one to four groups, as many as they fill.
constexpr int kGroups = 4;
constexpr size_t kGroupBlocks = 16;
constexpr size_t kCallBlocks = kGroups * kGroupBlocks;

struct Regs {
  __m512i phi, m1, m2, reflect[4], odd_pairs, high_pairs;
};

SORVEX_GFNI512 SORVEX_INLINE Regs regs() {
  Regs r;
  r.phi = _mm512_set1_epi64(static_cast<long long>(kPhi));
  r.m1 = _mm512_set1_epi64(static_cast<long long>(kM1));
  r.m2 = _mm512_set1_epi64(static_cast<long long>(kM2));
  // Byte i of every word from byte k - i mod 4 (the reflection, byte i
  // from byte -i, rotated by k bytes).
  for (int k = 0; k < 4; ++k) {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= static_cast<uint32_t>((k - i) & 3) << (8 * i);
    r.reflect[k] = _mm512_set4_epi32(static_cast<int>(w + 0x0c0c0c0cu), static_cast<int>(w + 0x08080808u),
                                     static_cast<int>(w + 0x04040404u), static_cast<int>(w));
  }
  r.odd_pairs = _mm512_set1_epi8(static_cast<char>(0xCC));   // bit pairs 1 and 3
  r.high_pairs = _mm512_set1_epi8(static_cast<char>(0xF0));  // bit pairs 2 and 3
  return r;
}

// S1 on bytes 0 and 2 of every word, S2 on bytes 1 and 3.
SORVEX_GFNI512 SORVEX_INLINE __m512i sboxes(const Regs& c, __m512i x) {
  const __m512i t = _mm512_gf2p8affine_epi64_epi8(x, c.phi, 0);
  const __m512i y1 = _mm512_gf2p8affineinv_epi64_epi8(t, c.m1, kC1);
  return _mm512_mask_gf2p8affineinv_epi64_epi8(y1, kOddBytes, t, c.m2, kC2);
}

// Bit pair k of every byte from the reflection rotated by k bytes (each
// rotation of the reflection is one byte shuffle of y), gathered by three
// bitwise selections; the ternary-logic table of a selection c ? b : a is
// 0xD8. Every byte of the four rotations together holds each of the four
// bytes once, so their XOR is the sum P. The chain from y is four steps deep.
SORVEX_GFNI512 SORVEX_INLINE __m512i G(const Regs& c, __m512i x) {
  const __m512i y = sboxes(c, x);
  const __m512i r0 = _mm512_shuffle_epi8(y, c.reflect[0]), r1 = _mm512_shuffle_epi8(y, c.reflect[1]);
  const __m512i r2 = _mm512_shuffle_epi8(y, c.reflect[2]), r3 = _mm512_shuffle_epi8(y, c.reflect[3]);
  const __m512i lo = _mm512_ternarylogic_epi32(r0, r1, c.odd_pairs, 0xD8);
  const __m512i hi = _mm512_ternarylogic_epi32(r2, r3, c.odd_pairs, 0xD8);
  const __m512i s = _mm512_ternarylogic_epi32(lo, hi, c.high_pairs, 0xD8);
  const __m512i p3 = _mm512_ternarylogic_epi32(r0, r1, r2, 0x96);
  return _mm512_ternarylogic_epi32(p3, r3, s, 0x96);
}

SORVEX_GFNI512 SORVEX_INLINE __m512i bc(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }

// (l0, l1) ^= F(r0, r1) under the round keys k0, k1, for every group.
template <int N>
SORVEX_GFNI512 SORVEX_INLINE void half_round(const Regs& g, __m512i* l0, __m512i* l1, const __m512i* r0,
                                                 const __m512i* r1, uint32_t k0, uint32_t k1) {
  const __m512i kk0 = bc(k0), kk1 = bc(k1);
  __m512i c[N], d[N];
  for (int j = 0; j < N; ++j) {
    c[j] = _mm512_xor_si512(r0[j], kk0);
    d[j] = G(g, _mm512_ternarylogic_epi32(c[j], r1[j], kk1, 0x96));
  }
  for (int j = 0; j < N; ++j) c[j] = G(g, _mm512_add_epi32(c[j], d[j]));
  for (int j = 0; j < N; ++j) d[j] = G(g, _mm512_add_epi32(d[j], c[j]));
  for (int j = 0; j < N; ++j) {
    l0[j] = _mm512_xor_si512(l0[j], _mm512_add_epi32(c[j], d[j]));
    l1[j] = _mm512_xor_si512(l1[j], d[j]);
  }
}

// Sixteen blocks to word registers (word i of each block in x[i], as a
// number: most significant byte first in memory), and back.
SORVEX_GFNI512 SORVEX_INLINE void load16(const uint8_t* in, __m512i swap, __m512i* x) {
  for (int i = 0; i < 4; ++i) x[i] = _mm512_shuffle_epi8(_mm512_loadu_si512(in + 64 * i), swap);
  transpose16(x);
}

SORVEX_GFNI512 SORVEX_INLINE void store16(__m512i* x, __m512i swap, uint8_t* out) {
  transpose16(x);
  for (int i = 0; i < 4; ++i) _mm512_storeu_si512(out + 64 * i, _mm512_shuffle_epi8(x[i], swap));
}

// N groups of sixteen blocks: the sixteen rounds with the halves
// alternating instead of being swapped, as in the one-block code.
template <bool Decrypt, int N>
SORVEX_GFNI512 void crypt_groups(const uint32_t* k, const uint8_t* in, uint8_t* out) {
  const Regs g = regs();
  const __m512i swap = _mm512_set4_epi32(0x0c0d0e0f, 0x08090a0b, 0x04050607, 0x00010203);
  __m512i l0[N], l1[N], r0[N], r1[N];
  for (int j = 0; j < N; ++j) {
    __m512i x[4];
    load16(in + 16 * kGroupBlocks * j, swap, x);
    l0[j] = x[0];
    l1[j] = x[1];
    r0[j] = x[2];
    r1[j] = x[3];
  }
  for (int i = 0; i < 16; i += 2) {
    const int a = Decrypt ? 30 - 2 * i : 2 * i;
    const int b = Decrypt ? 28 - 2 * i : 2 * i + 2;
    half_round<N>(g, l0, l1, r0, r1, k[a], k[a + 1]);
    half_round<N>(g, r0, r1, l0, l1, k[b], k[b + 1]);
  }
  for (int j = 0; j < N; ++j) {
    __m512i x[4] = {r0[j], r1[j], l0[j], l1[j]};
    store16(x, swap, out + 16 * kGroupBlocks * j);
  }
}

template <bool Decrypt>
void crypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const uint32_t* k = static_cast<const SEED_CTX*>(key_ctx)->round_keys;
  size_t i = 0;
  for (; i + kCallBlocks <= blocks; i += kCallBlocks) crypt_groups<Decrypt, kGroups>(k, in + 16 * i, out + 16 * i);
  if (i == blocks) return;
  alignas(64) uint8_t tail[16 * kCallBlocks] = {};
  const size_t rest = blocks - i;
  std::memcpy(tail, in + 16 * i, 16 * rest);
  switch ((rest + kGroupBlocks - 1) / kGroupBlocks) {
    case 1: crypt_groups<Decrypt, 1>(k, tail, tail); break;
    case 2: crypt_groups<Decrypt, 2>(k, tail, tail); break;
    case 3: crypt_groups<Decrypt, 3>(k, tail, tail); break;
    default: crypt_groups<Decrypt, kGroups>(k, tail, tail); break;
  }
  std::memcpy(out + 16 * i, tail, 16 * rest);
  wipe(tail, sizeof tail);
}

SORVEX_GFNI512 void sbox_bytes(uint8_t s1[256], uint8_t s2[256]) {
  const Regs g = regs();
  for (int q = 0; q < 8; ++q) {
    // Each value twice: once in an S1 byte, once in an S2 byte.
    alignas(64) uint8_t x[64], y[64];
    for (int i = 0; i < 64; ++i) x[i] = static_cast<uint8_t>(32 * q + i / 2);
    _mm512_store_si512(y, sboxes(g, _mm512_load_si512(x)));
    for (int i = 0; i < 32; ++i) {
      s1[32 * q + i] = y[2 * i];
      s2[32 * q + i] = y[2 * i + 1];
    }
  }
}

}  // namespace

void seed_encrypt_blocks_gfni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<false>(key_ctx, in, out, blocks);
}

void seed_decrypt_blocks_gfni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<true>(key_ctx, in, out, blocks);
}

void seed_sboxes_gfni(uint8_t s1[256], uint8_t s2[256]) { sbox_bytes(s1, s2); }

}  // namespace sorvex

#endif  // __x86_64__
