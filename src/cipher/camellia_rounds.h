// SPDX-License-Identifier: BSD-2-Clause
// Camellia (RFC 3713) rounds and key schedule as templates over the F
// function, shared by the paths: the portable F in C (camellia.cpp) and the
// F with hand-laid x86-64 byte extraction (camellia_x86_64.cpp). The S-boxes
// and the P function are merged into four 32-bit tables; the rounds are fully
// unrolled.
//
// An F policy is a type with
//   static void apply(uint32_t x0, uint32_t x1, uint32_t& y0, uint32_t& y1)
// computing F on the keyed input (x0, x1).
#pragma once

#include <cstdint>
#include <cstring>

#include "common/bytes.h"
#include "common/compiler.h"

namespace sorvex {
namespace camellia_rounds {

// SBOX1 of RFC 3713 section 2.4.4.
inline constexpr uint8_t kCamelliaSbox1[256] = {
    112, 130, 44,  236, 179, 39,  192, 229, 228, 133, 87,  53,  234, 12,  174, 65,
    35,  239, 107, 147, 69,  25,  165, 33,  237, 14,  79,  78,  29,  101, 146, 189,
    134, 184, 175, 143, 124, 235, 31,  206, 62,  48,  220, 95,  94,  197, 11,  26,
    166, 225, 57,  202, 213, 71,  93,  61,  217, 1,   90,  214, 81,  86,  108, 77,
    139, 13,  154, 102, 251, 204, 176, 45,  116, 18,  43,  32,  240, 177, 132, 153,
    223, 76,  203, 194, 52,  126, 118, 5,   109, 183, 169, 49,  209, 23,  4,   215,
    20,  88,  58,  97,  222, 27,  17,  28,  50,  15,  156, 22,  83,  24,  242, 34,
    254, 68,  207, 178, 195, 181, 122, 145, 36,  8,   232, 168, 96,  252, 105, 80,
    170, 208, 160, 125, 161, 137, 98,  151, 84,  91,  30,  149, 224, 255, 100, 210,
    16,  196, 0,   72,  163, 247, 117, 219, 138, 3,   230, 218, 9,   63,  221, 148,
    135, 92,  131, 2,   205, 74,  144, 51,  115, 103, 246, 243, 157, 127, 191, 226,
    82,  155, 216, 38,  200, 55,  198, 59,  129, 150, 111, 75,  19,  190, 99,  46,
    233, 121, 167, 140, 159, 110, 188, 142, 41,  245, 249, 182, 47,  253, 180, 89,
    120, 152, 6,   106, 231, 70,  113, 186, 212, 37,  171, 66,  136, 162, 141, 250,
    114, 7,   185, 85,  248, 238, 172, 10,  54,  73,  42,  104, 60,  56,  241, 164,
    64,  40,  211, 123, 187, 201, 67,  193, 21,  227, 173, 244, 119, 199, 128, 158};

// S-box outputs spread by the P function: each entry holds the S-box value in
// the bytes of the F-function output word that it reaches (SBOX1 in bytes
// 3, 2, 1; SBOX2 in 2, 1, 0; SBOX3 in 3, 1, 0; SBOX4 in 3, 2, 0).
struct CamelliaSpTables {
  uint32_t sp1110[256];
  uint32_t sp0222[256];
  uint32_t sp3033[256];
  uint32_t sp4404[256];
};

constexpr uint32_t camellia_rotl8(uint32_t x, unsigned n) { return ((x << n) | (x >> (8 - n))) & 0xFF; }

constexpr CamelliaSpTables make_camellia_sp_tables() {
  CamelliaSpTables t{};
  for (uint32_t x = 0; x < 256; ++x) {
    const uint32_t s1 = kCamelliaSbox1[x];
    const uint32_t s2 = camellia_rotl8(s1, 1);
    const uint32_t s3 = camellia_rotl8(s1, 7);
    const uint32_t s4 = kCamelliaSbox1[camellia_rotl8(x, 1)];
    t.sp1110[x] = (s1 << 24) | (s1 << 16) | (s1 << 8);
    t.sp0222[x] = (s2 << 16) | (s2 << 8) | s2;
    t.sp3033[x] = (s3 << 24) | (s3 << 8) | s3;
    t.sp4404[x] = (s4 << 24) | (s4 << 16) | s4;
  }
  return t;
}

inline constexpr CamelliaSpTables kCamelliaSp = make_camellia_sp_tables();

// The F function of RFC 3713 on the keyed input (x0, x1), S-boxes and P
// through the tables: D gathers the S-boxes of the left input word, U those of
// the right one; the output is (D ^ U, D ^ U ^ (D >>> 8)).
struct FPortable {
  SORVEX_INLINE static void apply(uint32_t x0, uint32_t x1, uint32_t& y0, uint32_t& y1) {
    const CamelliaSpTables& sp = kCamelliaSp;
    const uint32_t d = sp.sp1110[x0 >> 24] ^ sp.sp0222[(x0 >> 16) & 0xFF] ^ sp.sp3033[(x0 >> 8) & 0xFF] ^
                       sp.sp4404[x0 & 0xFF];
    const uint32_t u = sp.sp1110[x1 & 0xFF] ^ sp.sp0222[x1 >> 24] ^ sp.sp3033[(x1 >> 16) & 0xFF] ^
                       sp.sp4404[(x1 >> 8) & 0xFF];
    y0 = d ^ u;
    y1 = y0 ^ rotr32(d, 8);
  }
};

// One Feistel round: (r0, r1) ^= F((l0, l1) ^ k).
template <typename F>
SORVEX_INLINE void feistel(const uint32_t* k, uint32_t l0, uint32_t l1, uint32_t& r0, uint32_t& r1) {
  uint32_t y0, y1;
  F::apply(l0 ^ k[0], l1 ^ k[1], y0, y1);
  r0 ^= y0;
  r1 ^= y1;
}

// FL on (x0, x1) and FL^-1 on (y0, y1), with subkeys ke_fl and ke_flinv.
SORVEX_INLINE void fl_layer(const uint32_t* ke_fl, const uint32_t* ke_flinv, uint32_t& x0, uint32_t& x1,
                              uint32_t& y0, uint32_t& y1) {
  x1 ^= rotl32(x0 & ke_fl[0], 1);
  x0 ^= x1 | ke_fl[1];
  y0 ^= y1 | ke_flinv[1];
  y1 ^= rotl32(y0 & ke_flinv[0], 1);
}

// Six rounds on the plain halves (l, r) with the subkey pairs at p, p + step,
// ..., p + 5 * step (pair indices; step is +1 for encryption, -1 for
// decryption). Each half is carried already XORed with the subkey of the next
// round that reads it, so a round's input is ready one XOR after the previous
// F output: the half is first moved from the old subkey to the new one (the
// XOR of two subkeys, away from the data path) and then takes the F output.
template <int P, int Step, typename F>
SORVEX_INLINE void six_rounds(const uint32_t* t, uint32_t& l0, uint32_t& l1, uint32_t& r0, uint32_t& r1) {
  const uint32_t* k1 = t + 2 * (P + 0 * Step);
  const uint32_t* k2 = t + 2 * (P + 1 * Step);
  const uint32_t* k3 = t + 2 * (P + 2 * Step);
  const uint32_t* k4 = t + 2 * (P + 3 * Step);
  const uint32_t* k5 = t + 2 * (P + 4 * Step);
  const uint32_t* k6 = t + 2 * (P + 5 * Step);
  uint32_t y0, y1;
  uint32_t lx0 = l0 ^ k1[0], lx1 = l1 ^ k1[1];
  F::apply(lx0, lx1, y0, y1);
  uint32_t rx0 = opaque(r0 ^ k2[0]) ^ y0, rx1 = opaque(r1 ^ k2[1]) ^ y1;
  F::apply(rx0, rx1, y0, y1);
  lx0 = opaque(lx0 ^ (k1[0] ^ k3[0])) ^ y0;
  lx1 = opaque(lx1 ^ (k1[1] ^ k3[1])) ^ y1;
  F::apply(lx0, lx1, y0, y1);
  rx0 = opaque(rx0 ^ (k2[0] ^ k4[0])) ^ y0;
  rx1 = opaque(rx1 ^ (k2[1] ^ k4[1])) ^ y1;
  F::apply(rx0, rx1, y0, y1);
  lx0 = opaque(lx0 ^ (k3[0] ^ k5[0])) ^ y0;
  lx1 = opaque(lx1 ^ (k3[1] ^ k5[1])) ^ y1;
  F::apply(lx0, lx1, y0, y1);
  rx0 = opaque(rx0 ^ (k4[0] ^ k6[0])) ^ y0;
  rx1 = opaque(rx1 ^ (k4[1] ^ k6[1])) ^ y1;
  F::apply(rx0, rx1, y0, y1);
  l0 = opaque(lx0 ^ k5[0]) ^ y0;
  l1 = opaque(lx1 ^ k5[1]) ^ y1;
  r0 = rx0 ^ k6[0];
  r1 = rx1 ^ k6[1];
}

// Pair indices of the subkeys. 128-bit keys: kw1 0, kw2 1, k1 2.., ke1 8, ke2 9,
// k7 10.., ke3 16, ke4 17, k13 18.., kw3 24, kw4 25. Longer keys continue
// after k18 with ke5 24, ke6 25, k19 26.., kw3 32, kw4 33.
template <bool Long, typename F>
SORVEX_INLINE void encrypt_block(const uint32_t* t, uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
  uint32_t l0 = x0 ^ t[0], l1 = x1 ^ t[1];
  uint32_t r0 = x2 ^ t[2], r1 = x3 ^ t[3];
  six_rounds<2, 1, F>(t, l0, l1, r0, r1);
  fl_layer(t + 16, t + 18, l0, l1, r0, r1);
  six_rounds<10, 1, F>(t, l0, l1, r0, r1);
  fl_layer(t + 32, t + 34, l0, l1, r0, r1);
  six_rounds<18, 1, F>(t, l0, l1, r0, r1);
  constexpr int kw3 = Long ? 32 : 24;
  if (Long) {
    fl_layer(t + 48, t + 50, l0, l1, r0, r1);
    six_rounds<26, 1, F>(t, l0, l1, r0, r1);
  }
  x0 = r0 ^ t[2 * kw3];
  x1 = r1 ^ t[2 * kw3 + 1];
  x2 = l0 ^ t[2 * kw3 + 2];
  x3 = l1 ^ t[2 * kw3 + 3];
}

template <bool Long, typename F>
SORVEX_INLINE void encrypt_words(const uint32_t* t, uint32_t* w) {
  encrypt_block<Long, F>(t, w[0], w[1], w[2], w[3]);
}

// The inverse cipher: the same network with kw3 <-> kw1, kw4 <-> kw2, the round
// subkeys reversed and the FL subkeys exchanged (ke4 for FL, ke3 for FL^-1, ...).
template <bool Long, typename F>
SORVEX_INLINE void decrypt_block(const uint32_t* t, uint32_t& x0, uint32_t& x1, uint32_t& x2, uint32_t& x3) {
  constexpr int kw3 = Long ? 32 : 24;
  uint32_t l0 = x0 ^ t[2 * kw3], l1 = x1 ^ t[2 * kw3 + 1];
  uint32_t r0 = x2 ^ t[2 * kw3 + 2], r1 = x3 ^ t[2 * kw3 + 3];
  if (Long) {
    six_rounds<31, -1, F>(t, l0, l1, r0, r1);
    fl_layer(t + 50, t + 48, l0, l1, r0, r1);
  }
  six_rounds<23, -1, F>(t, l0, l1, r0, r1);
  fl_layer(t + 34, t + 32, l0, l1, r0, r1);
  six_rounds<15, -1, F>(t, l0, l1, r0, r1);
  fl_layer(t + 18, t + 16, l0, l1, r0, r1);
  six_rounds<7, -1, F>(t, l0, l1, r0, r1);
  x0 = r0 ^ t[0];
  x1 = r1 ^ t[1];
  x2 = l0 ^ t[2];
  x3 = l1 ^ t[3];
}

template <bool Long, typename F>
SORVEX_INLINE void decrypt_words(const uint32_t* t, uint32_t* w) {
  decrypt_block<Long, F>(t, w[0], w[1], w[2], w[3]);
}

// A 128-bit key's block on bytes, as the cipher slots take it: the 16 bytes
// as four words, most significant byte first, through the rounds and back.
// The words stay in registers through the rounds (the words form keeps them
// in the caller's array) and leave by four separate stores.
template <bool Decrypt, typename F>
SORVEX_INLINE void crypt_128_bytes(const uint32_t* t, const uint8_t* in, uint8_t* out) {
  uint32_t x0 = load_be32(in), x1 = load_be32(in + 4), x2 = load_be32(in + 8), x3 = load_be32(in + 12);
  if (Decrypt) {
    decrypt_block<false, F>(t, x0, x1, x2, x3);
  } else {
    encrypt_block<false, F>(t, x0, x1, x2, x3);
  }
  store4_be32(out, x0, x1, x2, x3);
}

// ---- key schedule on 64-bit halves

struct U128 {
  uint64_t hi, lo;
};

// 128-bit rotation to the left by n bits (0 < n < 128). The shift counts are
// constants once inlined: a whole-word swap for n >= 64, then plain shifts
// and ORs, which every x86-64 runs as single-cycle steps (double-shift
// instructions are several micro-ops on some of them).
SORVEX_INLINE U128 rotl128(U128 x, unsigned n) {
  if (n >= 64) {
    x = U128{x.lo, x.hi};
    n -= 64;
  }
  if (n == 0) return x;
  return {(x.hi << n) | (x.lo >> (64 - n)), (x.lo << n) | (x.hi >> (64 - n))};
}

SORVEX_INLINE void put_pair(uint32_t* t, int pair, uint64_t v) {
  // t[2 * pair] = high half, t[2 * pair + 1] = low half: one 64-bit store.
  const uint64_t swapped = rotl64(v, 32);
  std::memcpy(t + 2 * pair, &swapped, 8);
}

// Both 64-bit halves of (x <<< n) into pairs p (left half) and p + 1.
SORVEX_INLINE void put_rot(uint32_t* t, int pair, U128 x, unsigned n) {
  const U128 r = n ? rotl128(x, n) : x;
  put_pair(t, pair, r.hi);
  put_pair(t, pair + 1, r.lo);
}

inline constexpr uint64_t kSigma1 = 0xA09E667F3BCC908BULL;
inline constexpr uint64_t kSigma2 = 0xB67AE8584CAA73B2ULL;
inline constexpr uint64_t kSigma3 = 0xC6EF372FE94F82BEULL;
inline constexpr uint64_t kSigma4 = 0x54FF53A5F1D36F1CULL;
inline constexpr uint64_t kSigma5 = 0x10E527FADE682D1DULL;
inline constexpr uint64_t kSigma6 = 0xB05688C2B3E6C1FDULL;

constexpr uint32_t hi32(uint64_t v) { return static_cast<uint32_t>(v >> 32); }
constexpr uint32_t lo32(uint64_t v) { return static_cast<uint32_t>(v); }
constexpr uint64_t join32(uint32_t hi, uint32_t lo) { return (static_cast<uint64_t>(hi) << 32) | lo; }

// (z0, z1) ^= F((x0, x1) ^ key) with a 64-bit key: the key schedule's rounds
// keep their halves apart, so that no packing into 64-bit words and back
// stands between one round's F and the next.
template <typename F>
SORVEX_INLINE void f_halves(uint32_t x0, uint32_t x1, uint64_t key, uint32_t& z0, uint32_t& z1) {
  const uint32_t k[2] = {hi32(key), lo32(key)};
  feistel<F>(k, x0, x1, z0, z1);
}

// KA from KL and KR (RFC 3713 section 2.2), D1 = (a0, a1) and D2 = (b0, b1).
template <typename F>
SORVEX_INLINE U128 make_ka(U128 kl, U128 kr) {
  uint32_t a0 = hi32(kl.hi ^ kr.hi), a1 = lo32(kl.hi ^ kr.hi);
  uint32_t b0 = hi32(kl.lo ^ kr.lo), b1 = lo32(kl.lo ^ kr.lo);
  f_halves<F>(a0, a1, kSigma1, b0, b1);
  f_halves<F>(b0, b1, kSigma2, a0, a1);
  a0 ^= hi32(kl.hi);
  a1 ^= lo32(kl.hi);
  b0 ^= hi32(kl.lo);
  b1 ^= lo32(kl.lo);
  f_halves<F>(a0, a1, kSigma3, b0, b1);
  f_halves<F>(b0, b1, kSigma4, a0, a1);
  return {join32(a0, a1), join32(b0, b1)};
}

template <typename F>
SORVEX_INLINE void setup_128(const uint8_t* key, uint32_t* table) {
  const U128 kl{load_be64(key), load_be64(key + 8)};
  const U128 ka = make_ka<F>(kl, U128{0, 0});
  uint32_t* t = table;
  put_rot(t, 0, kl, 0);     // kw1, kw2
  put_rot(t, 2, ka, 0);     // k1, k2
  put_rot(t, 4, kl, 15);    // k3, k4
  put_rot(t, 6, ka, 15);    // k5, k6
  put_rot(t, 8, ka, 30);    // ke1, ke2
  put_rot(t, 10, kl, 45);   // k7, k8
  put_pair(t, 12, rotl128(ka, 45).hi);  // k9
  put_pair(t, 13, rotl128(kl, 60).lo);  // k10
  put_rot(t, 14, ka, 60);   // k11, k12
  put_rot(t, 16, kl, 77);   // ke3, ke4
  put_rot(t, 18, kl, 94);   // k13, k14
  put_rot(t, 20, ka, 94);   // k15, k16
  put_rot(t, 22, kl, 111);  // k17, k18
  put_rot(t, 24, ka, 111);  // kw3, kw4
}

template <typename F>
SORVEX_INLINE void setup_256(const uint8_t* key, uint32_t* table) {
  const U128 kl{load_be64(key), load_be64(key + 8)};
  const U128 kr{load_be64(key + 16), load_be64(key + 24)};
  const U128 ka = make_ka<F>(kl, kr);
  uint32_t a0 = hi32(ka.hi ^ kr.hi), a1 = lo32(ka.hi ^ kr.hi);
  uint32_t b0 = hi32(ka.lo ^ kr.lo), b1 = lo32(ka.lo ^ kr.lo);
  f_halves<F>(a0, a1, kSigma5, b0, b1);
  f_halves<F>(b0, b1, kSigma6, a0, a1);
  const U128 kb{join32(a0, a1), join32(b0, b1)};
  uint32_t* t = table;
  put_rot(t, 0, kl, 0);     // kw1, kw2
  put_rot(t, 2, kb, 0);     // k1, k2
  put_rot(t, 4, kr, 15);    // k3, k4
  put_rot(t, 6, ka, 15);    // k5, k6
  put_rot(t, 8, kr, 30);    // ke1, ke2
  put_rot(t, 10, kb, 30);   // k7, k8
  put_rot(t, 12, kl, 45);   // k9, k10
  put_rot(t, 14, ka, 45);   // k11, k12
  put_rot(t, 16, kl, 60);   // ke3, ke4
  put_rot(t, 18, kr, 60);   // k13, k14
  put_rot(t, 20, kb, 60);   // k15, k16
  put_rot(t, 22, kl, 77);   // k17, k18
  put_rot(t, 24, ka, 77);   // ke5, ke6
  put_rot(t, 26, kr, 94);   // k19, k20
  put_rot(t, 28, ka, 94);   // k21, k22
  put_rot(t, 30, kl, 111);  // k23, k24
  put_rot(t, 32, kb, 111);  // kw3, kw4
}

}  // namespace camellia_rounds
}  // namespace sorvex
