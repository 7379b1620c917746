// SPDX-License-Identifier: BSD-2-Clause
// SEED many blocks per call with AVX2 and the AES round instruction ("aesni"
// and "vaes" of seed_blocks, for machines without AVX-512 and GFNI): eight
// blocks per group across the 32-bit lanes of four 256-bit registers (word i
// of every block in register i, as a number), eight groups in flight so that
// the three G functions of a round, which wait on each other, overlap with
// the other groups'. The two paths differ only in the AES step: one
// VAESENCLAST on the whole register, or two AESENCLAST on its halves.
//
// The S-boxes without tables: S1(x) = A1 x^247 ^ 0xA9 and S2(x) = A2 x^251
// ^ 0x38 in GF(2^8) modulo SEED's x^8 + x^6 + x^5 + x + 1, with x^247 =
// (x^-1)^8 and x^251 = (x^-1)^4, powers that are linear over GF(2). A field
// isomorphism Phi to the AES field (x^8 + x^4 + x^3 + x + 1) carries the
// inversion over, and AESENCLAST under a zero round key is the AES S-box, an
// affine map of that field's inversion, after ShiftRows. So S(x) =
// P(AESENCLAST(Phi x)) for one affine map P per S-box, with the bytes moved
// by ShiftRows. Phi and both P are two 16-entry VPSHUFB lookups each (low and
// high nibble); P1 and P2 both run on every byte and a byte blend keeps S1's
// in bytes 0 and 2 of each word and S2's in bytes 1 and 3 (ShiftRows moves a
// byte to another word of its lane but keeps its place in the word).
//
// G's byte masks: with the S-box outputs Y0..Y3 (Y0 the least significant
// byte) and m_k the mask that clears bit pair k (FC, F3, CF, 3F), output
// byte i is XOR_j Y_j & m_((i + j) mod 4), that is XOR_k r_k & m_k for the
// byte shuffles r_k of the S-box outputs that put Y_((k - i) mod 4) in byte
// i; shuffles 0 and 1 take each byte from where ShiftRows left it (see mix()
// for the rest).
#include "cipher/cipher_blocks.h"

#if defined(__x86_64__)

// The whole file is built for AVX2 with AES-NI and VAES; the aesni path uses
// the 128-bit AESENCLAST only (VEX-encoded AES-NI, no VAES instruction), so
// it runs where VAES is absent. Each path is only run where its family entry
// says (avx2_aes, avx2_vaes).
#pragma GCC target("avx2,aes,vaes")

#include <immintrin.h>

#include <cstring>

#include "common/bytes.h"
#include "common/compiler.h"
#include "common/words8_avx2.h"

namespace sorvex {
namespace {

// ---- The lookup tables, derived at compile time -------------------------

constexpr unsigned kSeedPoly = 0x163;  // x^8 + x^6 + x^5 + x + 1
constexpr unsigned kAesPoly = 0x11B;   // x^8 + x^4 + x^3 + x + 1

constexpr uint8_t gf_mul(uint8_t a, uint8_t b, unsigned poly) {
  unsigned r = 0, x = a;
  for (int i = 0; i < 8; ++i) {
    if ((b >> i) & 1) r ^= x;
    x <<= 1;
    if (x & 0x100) x ^= poly;
  }
  return static_cast<uint8_t>(r);
}

constexpr uint8_t gf_pow(uint8_t a, int e, unsigned poly) {
  uint8_t r = 1;
  for (; e != 0; e >>= 1) {
    if (e & 1) r = gf_mul(r, a, poly);
    a = gf_mul(a, a, poly);
  }
  return r;
}

// The image of v under the GF(2)-linear map with columns cols (cols[k] is
// the image of bit k).
constexpr uint8_t linear(const uint8_t (&cols)[8], uint8_t v) {
  uint8_t r = 0;
  for (int k = 0; k < 8; ++k) r ^= ((v >> k) & 1) ? cols[k] : 0;
  return r;
}

// The columns of A1 and A2, and S1(0), S2(0).
constexpr uint8_t kA1[8] = {0x2c, 0xd0, 0x69, 0xc2, 0x41, 0x44, 0x58, 0xe2};
constexpr uint8_t kA2[8] = {0xd0, 0x2a, 0xe1, 0x2c, 0x21, 0x30, 0xa2, 0x6c};
constexpr uint8_t kC1 = 0xa9;
constexpr uint8_t kC2 = 0x38;

constexpr uint8_t seed_sbox(int s, uint8_t x) {
  return s == 0 ? static_cast<uint8_t>(linear(kA1, gf_pow(x, 247, kSeedPoly)) ^ kC1)
                : static_cast<uint8_t>(linear(kA2, gf_pow(x, 251, kSeedPoly)) ^ kC2);
}

constexpr uint8_t aes_sbox(uint8_t y) {
  const uint8_t v = gf_pow(y, 254, kAesPoly);  // y^-1, 0 for 0
  unsigned r = 0x63;
  for (int k = 0; k < 5; ++k) r ^= ((v << k) | (v >> (8 - k))) & 0xFF;
  return static_cast<uint8_t>(r);
}

struct Tables {
  uint8_t phi[2][16];      // Phi of the low nibble, of the high nibble
  uint8_t post[2][2][16];  // P1, P2 of the low nibble (with P(0)), of the high nibble (without)
  uint8_t mix[2][16];      // shuffles 0 and 1 of G's byte masks, inside each 128-bit lane
  bool affine;             // P1 and P2 are affine (the nibble tables give them whole)
};

constexpr Tables make_tables() {
  Tables t{};
  // Phi takes x^k of SEED's field to r^k for a root r of SEED's polynomial
  // in the AES field.
  uint8_t root = 0;
  for (unsigned r = 2; r < 256 && root == 0; ++r) {
    const uint8_t v = static_cast<uint8_t>(r);
    const uint8_t p = gf_pow(v, 8, kAesPoly) ^ gf_pow(v, 6, kAesPoly) ^ gf_pow(v, 5, kAesPoly) ^ v ^ 1;
    if (p == 0) root = v;
  }
  uint8_t phi_cols[8] = {1};
  for (int k = 1; k < 8; ++k) phi_cols[k] = gf_mul(phi_cols[k - 1], root, kAesPoly);
  // f(x) = AES S-box of Phi x, and P(f(x)) = S(x).
  uint8_t f_inv[256] = {};
  for (int x = 0; x < 256; ++x) f_inv[aes_sbox(linear(phi_cols, static_cast<uint8_t>(x)))] = static_cast<uint8_t>(x);
  for (int n = 0; n < 16; ++n) {
    t.phi[0][n] = linear(phi_cols, static_cast<uint8_t>(n));
    t.phi[1][n] = linear(phi_cols, static_cast<uint8_t>(n << 4));
    for (int s = 0; s < 2; ++s) {
      t.post[s][0][n] = seed_sbox(s, f_inv[n]);
      t.post[s][1][n] = seed_sbox(s, f_inv[n << 4]) ^ seed_sbox(s, f_inv[0]);
    }
  }
  t.affine = true;
  for (int e = 0; e < 256; ++e) {
    for (int s = 0; s < 2; ++s) t.affine &= (t.post[s][0][e & 15] ^ t.post[s][1][e >> 4]) == seed_sbox(s, f_inv[e]);
  }
  // AESENCLAST leaves the S-box of byte r of word c in byte r of word c - r
  // (r the row, c the column of AES's state); shuffle k takes Y_((k - r) mod
  // 4) of word c from there into byte r of word c.
  for (int k = 0; k < 2; ++k) {
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) {
        const int j = (k - r) & 3;
        t.mix[k][r + 4 * c] = static_cast<uint8_t>(j + 4 * ((c - j) & 3));
      }
    }
  }
  return t;
}

constexpr Tables kTables = make_tables();
static_assert(kTables.affine, "the S-boxes are affine maps of the AES S-box after Phi");
// Phi(0) = 0 and the AES S-box of 0 is 0x63.
static_assert((kTables.post[0][0][3] ^ kTables.post[0][1][6]) == kC1 &&
                  (kTables.post[1][0][3] ^ kTables.post[1][1][6]) == kC2,
              "S1(0), S2(0)");

// ---- The G function on eight words -----------------------------------------

struct Consts {
  __m256i nibble, phi_lo, phi_hi, p1_lo, p1_hi, p2_lo, p2_hi, s2_bytes, mix[2], pairs02, pairs23, rot16;
};

SORVEX_INLINE __m256i lane_table(const uint8_t (&t)[16]) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
}

SORVEX_INLINE Consts consts() {
  Consts c;
  c.nibble = _mm256_set1_epi8(0x0F);
  c.phi_lo = lane_table(kTables.phi[0]);
  c.phi_hi = lane_table(kTables.phi[1]);
  c.p1_lo = lane_table(kTables.post[0][0]);
  c.p1_hi = lane_table(kTables.post[0][1]);
  c.p2_lo = lane_table(kTables.post[1][0]);
  c.p2_hi = lane_table(kTables.post[1][1]);
  c.s2_bytes = _mm256_set1_epi32(static_cast<int>(0xFF00FF00u));
  c.mix[0] = lane_table(kTables.mix[0]);
  c.mix[1] = lane_table(kTables.mix[1]);
  c.pairs02 = _mm256_set1_epi8(0x33);
  c.pairs23 = _mm256_set1_epi8(static_cast<char>(0xF0));
  c.rot16 = _mm256_set_epi8(13, 12, 15, 14, 9, 8, 11, 10, 5, 4, 7, 6, 1, 0, 3, 2, 13, 12, 15, 14, 9, 8, 11, 10, 5, 4,
                            7, 6, 1, 0, 3, 2);
  return c;
}

// The AES S-box after ShiftRows, every 128-bit lane.
struct VaesStep {
  static SORVEX_INLINE __m256i sub_bytes(__m256i x) { return _mm256_aesenclast_epi128(x, _mm256_setzero_si256()); }
};
struct AesniStep {
  static SORVEX_INLINE __m256i sub_bytes(__m256i x) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_aesenclast_si128(_mm256_castsi256_si128(x), zero);
    const __m128i hi = _mm_aesenclast_si128(_mm256_extracti128_si256(x, 1), zero);
    return _mm256_set_m128i(hi, lo);
  }
};

// Two lookups of 4-bit halves: t_lo[x & 15] ^ t_hi[x >> 4] for every byte.
SORVEX_INLINE __m256i nibbles(const Consts& c, __m256i t_lo, __m256i t_hi, __m256i x) {
  const __m256i lo = _mm256_and_si256(x, c.nibble);
  const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(x, 4), c.nibble);
  return _mm256_xor_si256(_mm256_shuffle_epi8(t_lo, lo), _mm256_shuffle_epi8(t_hi, hi));
}

// S1 in bytes 0 and 2 of every word, S2 in bytes 1 and 3, each in the word
// that ShiftRows moved it to, from the AES S-box of Phi x.
SORVEX_INLINE __m256i post(const Consts& c, __m256i e) {
  const __m256i lo = _mm256_and_si256(e, c.nibble);
  const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(e, 4), c.nibble);
  const __m256i y1 = _mm256_xor_si256(_mm256_shuffle_epi8(c.p1_lo, lo), _mm256_shuffle_epi8(c.p1_hi, hi));
  const __m256i y2 = _mm256_xor_si256(_mm256_shuffle_epi8(c.p2_lo, lo), _mm256_shuffle_epi8(c.p2_hi, hi));
  return _mm256_blendv_epi8(y1, y2, c.s2_bytes);
}

template <class Aes>
SORVEX_INLINE __m256i sboxes(const Consts& c, __m256i x) {
  return post(c, Aes::sub_bytes(nibbles(c, c.phi_lo, c.phi_hi, x)));
}

// With r_k = shuffle k of y (Y_((k - i) mod 4) in byte i), G is XOR_k r_k &
// m_k. Since r_2 and r_3 are r_0 and r_1 with the 16-bit halves of each word
// swapped (rot16), that is, with v = r_0 ^ r_1 and u taking bit pairs 0 and 2
// from r_0 and 1 and 3 from r_1, the sum of all four bytes v ^ rot16(v)
// less the bit pairs of u & 0x0F and of rot16(u & 0xF0): (B ^ u) ^ rot16(B)
// for B = v ^ (u & 0xF0). Three shuffles and seven bitwise operations.
SORVEX_INLINE __m256i mix(const Consts& c, __m256i y) {
  const __m256i r0 = _mm256_shuffle_epi8(y, c.mix[0]);
  const __m256i r1 = _mm256_shuffle_epi8(y, c.mix[1]);
  const __m256i v = _mm256_xor_si256(r0, r1);
  const __m256i u = _mm256_xor_si256(r1, _mm256_and_si256(v, c.pairs02));
  const __m256i b = _mm256_xor_si256(v, _mm256_and_si256(u, c.pairs23));
  return _mm256_xor_si256(_mm256_xor_si256(b, u), _mm256_shuffle_epi8(b, c.rot16));
}

// G on the words of N groups, in place, step by step across the groups so
// that the processor sees their independent work side by side (one G alone
// is a chain of some twenty cycles).
template <class Aes, int N>
SORVEX_INLINE void G(const Consts& c, __m256i* x) {
  for (int j = 0; j < N; ++j) x[j] = nibbles(c, c.phi_lo, c.phi_hi, x[j]);
  for (int j = 0; j < N; ++j) x[j] = Aes::sub_bytes(x[j]);
  for (int j = 0; j < N; ++j) x[j] = post(c, x[j]);
  for (int j = 0; j < N; ++j) x[j] = mix(c, x[j]);
}

// ---- Rounds and groups ---------------------------------------------------

SORVEX_INLINE __m256i bc(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }

// One round on every group: (l0, l1) ^= F(r0, r1) under the round keys k0,
// k1, then the halves swap places.
template <class Aes, int N>
SORVEX_INLINE void round(const Consts& g, __m256i* l0, __m256i* l1, __m256i* r0, __m256i* r1, uint32_t k0,
                         uint32_t k1) {
  const __m256i kk0 = bc(k0), kk1 = bc(k1);
  __m256i c[N], d[N];
  for (int j = 0; j < N; ++j) {
    c[j] = _mm256_xor_si256(r0[j], kk0);
    d[j] = _mm256_xor_si256(_mm256_xor_si256(c[j], r1[j]), kk1);
  }
  G<Aes, N>(g, d);
  for (int j = 0; j < N; ++j) c[j] = _mm256_add_epi32(c[j], d[j]);
  G<Aes, N>(g, c);
  for (int j = 0; j < N; ++j) d[j] = _mm256_add_epi32(d[j], c[j]);
  G<Aes, N>(g, d);
  for (int j = 0; j < N; ++j) {
    const __m256i t0 = l0[j], t1 = l1[j];
    l0[j] = r0[j];
    l1[j] = r1[j];
    r0[j] = _mm256_xor_si256(t0, _mm256_add_epi32(c[j], d[j]));
    r1[j] = _mm256_xor_si256(t1, d[j]);
  }
}

// Eight blocks to word registers (words as numbers: most significant byte
// first in memory), and back.
SORVEX_INLINE void load8(const uint8_t* in, __m256i swap, __m256i* x) {
  for (int i = 0; i < 4; ++i) {
    x[i] = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32 * i)), swap);
  }
  transpose8(x);
}

SORVEX_INLINE void store8(__m256i* x, __m256i swap, uint8_t* out) {
  transpose8(x);
  for (int i = 0; i < 4; ++i) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * i), _mm256_shuffle_epi8(x[i], swap));
  }
}

// Up to eight groups of eight blocks in flight (fewer leave the processor
// waiting on the chains of G: 22 ns a block with four groups, 20 with eight,
// on a Zen 3 core). A call's last 1 to 63 blocks run as one to eight groups,
// as many as they fill, but for a call's last one to four blocks after whole
// groups of 64 (or alone), which the portable code runs sooner than a lone
// group of eight.
constexpr int kGroups = 8;
constexpr size_t kGroupBlocks = 8;
constexpr size_t kCallBlocks = kGroups * kGroupBlocks;
constexpr size_t kPortableTail = 4;

// N groups of eight blocks under the round keys k[0], k[1], then k[step],
// k[step + 1] and so on. The last round of SEED keeps its halves in place,
// so the output is (r, l) after sixteen rounds that swap them.
template <class Aes, int N>
void crypt_groups(const uint32_t* k, ptrdiff_t step, const uint8_t* in, uint8_t* out) {
  const Consts g = consts();
  const __m256i swap = _mm256_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9,
                                       10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
  __m256i l0[N], l1[N], r0[N], r1[N];
  for (int j = 0; j < N; ++j) {
    __m256i x[4];
    load8(in + 16 * kGroupBlocks * j, swap, x);
    l0[j] = x[0];
    l1[j] = x[1];
    r0[j] = x[2];
    r1[j] = x[3];
  }
  for (int i = 0; i < 16; ++i, k += step) round<Aes, N>(g, l0, l1, r0, r1, k[0], k[1]);
  for (int j = 0; j < N; ++j) {
    __m256i x[4] = {r0[j], r1[j], l0[j], l1[j]};
    store8(x, swap, out + 16 * kGroupBlocks * j);
  }
}

// `groups` groups (1 to N) in place at `buf`.
template <class Aes, int N>
SORVEX_INLINE void crypt_tail(const uint32_t* k, ptrdiff_t step, uint8_t* buf, int groups) {
  if constexpr (N > 1) {
    if (groups < N) {
      crypt_tail<Aes, N - 1>(k, step, buf, groups);
      return;
    }
  }
  crypt_groups<Aes, N>(k, step, buf, buf);
}

template <class Aes>
void crypt_blocks(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks, bool decrypt) {
  const SEED_CTX* ctx = static_cast<const SEED_CTX*>(key_ctx);
  // Decryption runs the round keys from the last round's to the first's.
  const uint32_t* k = ctx->round_keys + (decrypt ? 30 : 0);
  const ptrdiff_t step = decrypt ? -2 : 2;
  size_t i = 0;
  for (; i + kCallBlocks <= blocks; i += kCallBlocks) crypt_groups<Aes, kGroups>(k, step, in + 16 * i, out + 16 * i);
  size_t rest = blocks - i;
  if (rest <= kPortableTail) rest = 0;
  if (rest != 0) {
    alignas(32) uint8_t tail[16 * kCallBlocks] = {};
    std::memcpy(tail, in + 16 * i, 16 * rest);
    crypt_tail<Aes, kGroups>(k, step, tail, static_cast<int>((rest + kGroupBlocks - 1) / kGroupBlocks));
    std::memcpy(out + 16 * i, tail, 16 * rest);
    wipe(tail, sizeof tail);
    i += rest;
  }
  if (i != blocks) seed_crypt_blocks_interleaved(ctx, in + 16 * i, out + 16 * i, blocks - i, decrypt);
}

// S1 and S2 of every byte through the vector code, read back from where
// ShiftRows put them.
template <class Aes>
void sbox_bytes(uint8_t s1[256], uint8_t s2[256]) {
  const Consts g = consts();
  for (int q = 0; q < 16; ++q) {
    // Each value twice: once in an S1 byte, once in an S2 byte.
    alignas(32) uint8_t x[32], y[32];
    for (int i = 0; i < 32; ++i) x[i] = static_cast<uint8_t>(16 * q + i / 2);
    _mm256_store_si256(reinterpret_cast<__m256i*>(y), sboxes<Aes>(g, _mm256_load_si256(reinterpret_cast<__m256i*>(x))));
    for (int i = 0; i < 32; ++i) {
      const int lane = i & ~15, r = i & 3, c = (i >> 2) & 3;
      const uint8_t v = y[lane + r + 4 * ((c - r) & 3)];
      (r & 1 ? s2 : s1)[x[i]] = v;
    }
  }
}

}  // namespace

void seed_encrypt_blocks_aesni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<AesniStep>(key_ctx, in, out, blocks, false);
}

void seed_decrypt_blocks_aesni(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<AesniStep>(key_ctx, in, out, blocks, true);
}

void seed_encrypt_blocks_vaes(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<VaesStep>(key_ctx, in, out, blocks, false);
}

void seed_decrypt_blocks_vaes(const void* key_ctx, const uint8_t* in, uint8_t* out, size_t blocks) {
  crypt_blocks<VaesStep>(key_ctx, in, out, blocks, true);
}

void seed_sboxes_aesni(uint8_t s1[256], uint8_t s2[256]) { sbox_bytes<AesniStep>(s1, s2); }

void seed_sboxes_vaes(uint8_t s1[256], uint8_t s2[256]) { sbox_bytes<VaesStep>(s1, s2); }

}  // namespace sorvex

#endif  // __x86_64__
