// SPDX-License-Identifier: BSD-2-Clause
// Camellia many blocks per call, 128-bit key tables, with AVX-512 and GFNI
// ("gfni" of camellia_blocks): sixty-four blocks byte-sliced across sixteen
// registers (register j holds block byte j of every block: L in 0 to 7, R in
// 8 to 15, most significant byte first as the slot reads the words).
//
// SBOX1 is affine-equivalent to inversion in GF(2^8): with the inversion of
// GF2P8AFFINEINVQB (modulo x^8 + x^4 + x^3 + x + 1),
//   SBOX1(x) = B(inv(A x ^ 0x08)) ^ 0x6E
// for the bit matrices A and B below (found by matching SBOX1 against that
// inversion up to linear maps on both sides; the tests check all 256 entries
// of the four S-boxes). SBOX2 and SBOX3 rotate the output (folded into B and
// its constant), SBOX4 rotates the input (folded into A), so each S-box of
// the F function is one GF2P8AFFINEQB and one GF2P8AFFINEINVQB for all
// sixty-four blocks. The P function is the one-block code's: output bytes
// 1..4 are D ^ U with D and U the S-box outputs of the left and the right
// input word spread as its tables spread them, bytes 5..8 the same XORed
// with D rotated by one byte.
#include "cipher/camellia_affine.h"
#include "cipher/cipher_blocks.h"

#if defined(__x86_64__)

// GCC 12's unmasked AVX-512 intrinsics pass an intentionally undefined
// vector as the merge source, which -Wmaybe-uninitialized reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "cipher/bytes64_avx512.h"

namespace sorvex {
namespace {

constexpr uint64_t kA = kCamelliaA;
constexpr uint64_t kB = kCamelliaB;
constexpr int kPreConst = kCamelliaPreConst;
constexpr int kPostConst = kCamelliaPostConst;

constexpr uint64_t kA4 = affine_matrix([](uint8_t v) { return camellia_matrix_apply(kA, rotl8(v, 1)); });
constexpr uint64_t kB2 = affine_matrix([](uint8_t v) { return rotl8(camellia_matrix_apply(kB, v), 1); });
constexpr uint64_t kB3 = affine_matrix([](uint8_t v) { return rotl8(camellia_matrix_apply(kB, v), 7); });
constexpr int kPostConst2 = rotl8(kPostConst, 1);
constexpr int kPostConst3 = rotl8(kPostConst, 7);
// Each byte's top bit to its bit 0, for the one-bit word rotation of FL.
constexpr uint64_t kTopToLow = affine_matrix([](uint8_t v) { return static_cast<uint8_t>(v >> 7); });

struct Regs {
  __m512i a, a4, b, b2, b3, top_to_low;
};

SORVEX_AVX512_GFNI SORVEX_INLINE __m512i bm(uint64_t m) { return _mm512_set1_epi64(static_cast<long long>(m)); }

// Byte j (0 the most significant) of the 64-bit subkey in pair p.
SORVEX_AVX512_GFNI SORVEX_INLINE __m512i key_byte(const uint32_t* pair, int j) {
  return _mm512_set1_epi8(static_cast<char>(pair[j >> 2] >> (24 - 8 * (j & 3))));
}

SORVEX_AVX512_GFNI SORVEX_INLINE __m512i s1(const Regs& c, __m512i x) {
  return _mm512_gf2p8affineinv_epi64_epi8(_mm512_gf2p8affine_epi64_epi8(x, c.a, kPreConst), c.b, kPostConst);
}
SORVEX_AVX512_GFNI SORVEX_INLINE __m512i s2(const Regs& c, __m512i x) {
  return _mm512_gf2p8affineinv_epi64_epi8(_mm512_gf2p8affine_epi64_epi8(x, c.a, kPreConst), c.b2, kPostConst2);
}
SORVEX_AVX512_GFNI SORVEX_INLINE __m512i s3(const Regs& c, __m512i x) {
  return _mm512_gf2p8affineinv_epi64_epi8(_mm512_gf2p8affine_epi64_epi8(x, c.a, kPreConst), c.b3, kPostConst3);
}
SORVEX_AVX512_GFNI SORVEX_INLINE __m512i s4(const Regs& c, __m512i x) {
  return _mm512_gf2p8affineinv_epi64_epi8(_mm512_gf2p8affine_epi64_epi8(x, c.a4, kPreConst), c.b, kPostConst);
}

SORVEX_AVX512_GFNI SORVEX_INLINE __m512i xor3(__m512i a, __m512i b, __m512i c) {
  return _mm512_ternarylogic_epi64(a, b, c, 0x96);
}

// r ^= F(l ^ k) on the byte slices l[0..7], r[0..7].
SORVEX_AVX512_GFNI SORVEX_INLINE void feistel(const Regs& c, const uint32_t* k, const __m512i* l, __m512i* r) {
  __m512i t[8];
  for (int j = 0; j < 8; ++j) t[j] = _mm512_xor_si512(l[j], key_byte(k, j));
  t[0] = s1(c, t[0]);
  t[1] = s2(c, t[1]);
  t[2] = s3(c, t[2]);
  t[3] = s4(c, t[3]);
  t[4] = s2(c, t[4]);
  t[5] = s3(c, t[5]);
  t[6] = s4(c, t[6]);
  t[7] = s1(c, t[7]);
  // D and U, most significant byte first.
  const __m512i d[4] = {xor3(t[0], t[2], t[3]), xor3(t[0], t[1], t[3]), xor3(t[0], t[1], t[2]),
                        xor3(t[1], t[2], t[3])};
  const __m512i u[4] = {xor3(t[5], t[6], t[7]), xor3(t[4], t[6], t[7]), xor3(t[4], t[5], t[7]),
                        xor3(t[4], t[5], t[6])};
  for (int j = 0; j < 4; ++j) {
    const __m512i y = _mm512_xor_si512(d[j], u[j]);
    r[j] = _mm512_xor_si512(r[j], y);
    r[4 + j] = xor3(r[4 + j], y, d[(j + 3) & 3]);
  }
}

// x1 ^= (x0 & k0) <<< 1 on the four byte slices of each word.
SORVEX_AVX512_GFNI SORVEX_INLINE void xor_rotated_and(const Regs& c, const uint32_t k0, const __m512i* x0,
                                                      __m512i* x1) {
  __m512i a[4];
  for (int i = 0; i < 4; ++i) a[i] = _mm512_and_si512(x0[i], _mm512_set1_epi8(static_cast<char>(k0 >> (24 - 8 * i))));
  for (int i = 0; i < 4; ++i) {
    const __m512i low = _mm512_gf2p8affine_epi64_epi8(a[(i + 1) & 3], c.top_to_low, 0);
    x1[i] = xor3(x1[i], _mm512_add_epi8(a[i], a[i]), low);
  }
}

// x0 ^= x1 | k1: ternary-logic table a ^ (b | c).
SORVEX_AVX512_GFNI SORVEX_INLINE void xor_or(uint32_t k1, __m512i* x0, const __m512i* x1) {
  for (int i = 0; i < 4; ++i)
    x0[i] = _mm512_ternarylogic_epi64(x0[i], x1[i], _mm512_set1_epi8(static_cast<char>(k1 >> (24 - 8 * i))), 0x1E);
}

// FL on L (x[0..7]) with ke_fl, FL^-1 on R (x[8..15]) with ke_flinv.
SORVEX_AVX512_GFNI SORVEX_INLINE void fl_layer(const Regs& c, const uint32_t* ke_fl, const uint32_t* ke_flinv,
                                               __m512i* x) {
  xor_rotated_and(c, ke_fl[0], x, x + 4);
  xor_or(ke_fl[1], x, x + 4);
  xor_or(ke_flinv[1], x + 8, x + 12);
  xor_rotated_and(c, ke_flinv[0], x + 8, x + 12);
}

// Six rounds on the subkey pairs P, P + Step, ..., P + 5 Step.
template <int P, int Step>
SORVEX_AVX512_GFNI SORVEX_INLINE void six_rounds(const Regs& c, const uint32_t* t, __m512i* x) {
  for (int i = 0; i < 6; i += 2) {
    feistel(c, t + 2 * (P + i * Step), x, x + 8);
    feistel(c, t + 2 * (P + (i + 1) * Step), x + 8, x);
  }
}

SORVEX_AVX512_GFNI SORVEX_INLINE void whiten(const uint32_t* w, __m512i* x) {
  for (int j = 0; j < 16; ++j) x[j] = _mm512_xor_si512(x[j], key_byte(w + 2 * (j >> 3), j & 7));
}

// Pair indices as in the one-block code: kw1 0, kw2 1, k1 2.., ke1 8, ke2 9,
// k7 10.., ke3 16, ke4 17, k13 18.., kw3 24, kw4 25.
template <bool Decrypt>
struct Rounds {
  SORVEX_AVX512_GFNI static void run(const uint32_t* const& t, __m512i* x) {
    const Regs c = {bm(kA), bm(kA4), bm(kB), bm(kB2), bm(kB3), bm(kTopToLow)};
    whiten(Decrypt ? t + 48 : t, x);
    if (Decrypt) {
      six_rounds<23, -1>(c, t, x);
      fl_layer(c, t + 34, t + 32, x);
      six_rounds<15, -1>(c, t, x);
      fl_layer(c, t + 18, t + 16, x);
      six_rounds<7, -1>(c, t, x);
    } else {
      six_rounds<2, 1>(c, t, x);
      fl_layer(c, t + 16, t + 18, x);
      six_rounds<10, 1>(c, t, x);
      fl_layer(c, t + 32, t + 34, x);
      six_rounds<18, 1>(c, t, x);
    }
    // The halves change places: R then L, each with the output whitening.
    __m512i y[16];
    const uint32_t* w = Decrypt ? t : t + 48;
    for (int j = 0; j < 8; ++j) {
      y[j] = _mm512_xor_si512(x[8 + j], key_byte(w, j));
      y[8 + j] = _mm512_xor_si512(x[j], key_byte(w + 2, j));
    }
    for (int j = 0; j < 16; ++j) x[j] = y[j];
  }
};

template <bool Decrypt>
SORVEX_AVX512_GFNI void crypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  const uint32_t* t = static_cast<const uint32_t*>(key_ctx);
  for_slices64<Rounds<Decrypt>>(t, in, out, blocks);
}

SORVEX_AVX512_GFNI void sbox_bytes(uint8_t s[4][256]) {
  const Regs c = {bm(kA), bm(kA4), bm(kB), bm(kB2), bm(kB3), bm(kTopToLow)};
  for (int q = 0; q < 4; ++q) {
    alignas(64) uint8_t x[64];
    for (int i = 0; i < 64; ++i) x[i] = static_cast<uint8_t>(64 * q + i);
    const __m512i v = _mm512_load_si512(x);
    _mm512_storeu_si512(s[0] + 64 * q, s1(c, v));
    _mm512_storeu_si512(s[1] + 64 * q, s2(c, v));
    _mm512_storeu_si512(s[2] + 64 * q, s3(c, v));
    _mm512_storeu_si512(s[3] + 64 * q, s4(c, v));
  }
}

}  // namespace

void camellia_encrypt_blocks_gfni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<false>(key_ctx, in, out, blocks);
}

void camellia_decrypt_blocks_gfni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<true>(key_ctx, in, out, blocks);
}

void camellia_sboxes_gfni(uint8_t s[4][256]) { sbox_bytes(s); }

}  // namespace sorvex

#endif  // __x86_64__
