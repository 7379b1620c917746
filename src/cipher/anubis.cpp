// SPDX-License-Identifier: BSD-2-Clause
// Anubis, first NESSIE submission. The S-box is the pseudo-random one of that
// submission (cipher/anubis_sbox.h); every other table is derived from it at
// compile time. Products are in GF(2^8) modulo x^8 + x^4 + x^3 + x^2 + 1 (0x11D).
#include "cipher/anubis.h"

#include <cstring>

#include "cipher/anubis_sbox.h"
#include "common/bytes.h"

// ---- Constants and tables ---------------------------------------------------

namespace {

constexpr const uint8_t (&kSbox)[256] = sorvex::kAnubisSbox;

using sorvex::anubis_gmul;
using sorvex::anubis_pack;

struct Tables {
  // T0..T3: S(x) times the columns of H = had(01, 02, 04, 06):
  // (1,2,4,6), (2,1,6,4), (4,6,1,2), (6,4,2,1), most significant byte first.
  uint32_t t[4][256];
  // T4: S(x) in all four bytes.
  uint32_t t4[256];
  // U1..U3: byte m of U_p[x] is S(x) * v_m^p for the key-extraction column
  // v = (1, 2, 6, 8), so the Horner form of the key extraction collapses into
  // T4[a] ^ U1[b] ^ U2[c] ^ U3[d].
  uint32_t u[3][256];
  // T_i[S(x)]: theta on one byte of a round key, for the decryption keys.
  uint32_t theta[4][256];
  // Round constants c_r: S-box entries 4r .. 4r + 3.
  uint32_t rc[18];
};

constexpr Tables make_tables() {
  Tables tb{};
  constexpr uint32_t v[4] = {1, 2, 6, 8};
  sorvex::anubis_round_tables(tb.t);
  for (uint32_t x = 0; x < 256; ++x) {
    const uint32_t s = kSbox[x];
    tb.t4[x] = anubis_pack(s, s, s, s);
    uint32_t m[4] = {s, s, s, s};
    for (int p = 0; p < 3; ++p) {
      for (int j = 0; j < 4; ++j) m[j] = anubis_gmul(m[j], v[j]);
      tb.u[p][x] = anubis_pack(m[0], m[1], m[2], m[3]);
    }
  }
  for (uint32_t x = 0; x < 256; ++x)
    for (int i = 0; i < 4; ++i) tb.theta[i][x] = tb.t[i][kSbox[x]];
  for (int r = 0; r < 18; ++r)
    tb.rc[r] = anubis_pack(kSbox[4 * r], kSbox[4 * r + 1], kSbox[4 * r + 2], kSbox[4 * r + 3]);
  return tb;
}

alignas(64) constexpr Tables kTab = make_tables();
static_assert(kTab.t[0][0] == 0xA753A6F5u, "T0 must start from the original S-box entry A7");
static_assert(kTab.rc[0] == 0xA7D3E671u, "first round constant");

constexpr int kKeyRounds = 12;  // R = 8 + N for a 128-bit key (N = 4)
constexpr int kMaxRounds = 18;

}  // namespace

// ---- Rounds -----------------------------------------------------------------

namespace {

// Bytes of a word, byte 0 the most significant. Working on a 64-bit copy
// spares the compiler a redundant zero extension after reading bits 8..15.
inline uint64_t b0(uint64_t w) { return w >> 24; }
inline uint64_t b1(uint64_t w) { return (w >> 16) & 0xFF; }
inline uint64_t b2(uint64_t w) { return (w >> 8) & 0xFF; }
inline uint64_t b3(uint64_t w) { return w & 0xFF; }

// One full round: byte i of every state word feeds new word i (S-box,
// transposition and diffusion in one table look-up each), then key addition.
inline void full_round(uint32_t& s0, uint32_t& s1, uint32_t& s2, uint32_t& s3, const uint32_t* k) {
  const uint32_t(&T)[4][256] = kTab.t;
  const uint32_t n0 = T[0][b0(s0)] ^ T[1][b0(s1)] ^ T[2][b0(s2)] ^ T[3][b0(s3)] ^ k[0];
  const uint32_t n1 = T[0][b1(s0)] ^ T[1][b1(s1)] ^ T[2][b1(s2)] ^ T[3][b1(s3)] ^ k[1];
  const uint32_t n2 = T[0][b2(s0)] ^ T[1][b2(s1)] ^ T[2][b2(s2)] ^ T[3][b2(s3)] ^ k[2];
  const uint32_t n3 = T[0][b3(s0)] ^ T[1][b3(s1)] ^ T[2][b3(s2)] ^ T[3][b3(s3)] ^ k[3];
  s0 = n0; s1 = n1; s2 = n2; s3 = n3;
}

// Last round: S-box and transposition only, by keeping the one byte of each
// table entry that carries S(x) unmultiplied.
inline uint32_t last_word(uint64_t x0, uint64_t x1, uint64_t x2, uint64_t x3, uint32_t k) {
  const uint32_t(&T)[4][256] = kTab.t;
  return (T[0][x0] & 0xFF000000u) ^ (T[1][x1] & 0x00FF0000u) ^ (T[2][x2] & 0x0000FF00u) ^
         (T[3][x3] & 0x000000FFu) ^ k;
}

inline void last_round(uint32_t& s0, uint32_t& s1, uint32_t& s2, uint32_t& s3, const uint32_t* k) {
  const uint32_t n0 = last_word(b0(s0), b0(s1), b0(s2), b0(s3), k[0]);
  const uint32_t n1 = last_word(b1(s0), b1(s1), b1(s2), b1(s3), k[1]);
  const uint32_t n2 = last_word(b2(s0), b2(s1), b2(s2), b2(s3), k[2]);
  const uint32_t n3 = last_word(b3(s0), b3(s1), b3(s2), b3(s3), k[3]);
  s0 = n0; s1 = n1; s2 = n2; s3 = n3;
}

// Rounds 1 .. R-1 as full rounds, then the last round, for any R; R is the
// compile-time 12 on the fast path.
template <int R>
inline void crypt_rounds(const uint8_t* in, uint8_t* out, const uint32_t round_keys[][4]) {
  uint32_t s0 = sorvex::load_be32(in) ^ round_keys[0][0];
  uint32_t s1 = sorvex::load_be32(in + 4) ^ round_keys[0][1];
  uint32_t s2 = sorvex::load_be32(in + 8) ^ round_keys[0][2];
  uint32_t s3 = sorvex::load_be32(in + 12) ^ round_keys[0][3];
#pragma GCC unroll 18
  for (int r = 1; r < R; ++r) full_round(s0, s1, s2, s3, round_keys[r]);
  last_round(s0, s1, s2, s3, round_keys[R]);
  sorvex::store4_be32(out, s0, s1, s2, s3);
}

// Round counts other than 12 (the key setup never makes them): 1 to 18, values
// outside clamped to the 19 round keys a context holds.
__attribute__((noinline, cold)) void crypt_any(const uint8_t* in, uint8_t* out,
                                               const uint32_t round_keys[][4], int32_t rounds) {
  const int R = rounds < 1 ? 1 : (rounds > kMaxRounds ? kMaxRounds : rounds);
  uint32_t s0 = sorvex::load_be32(in) ^ round_keys[0][0];
  uint32_t s1 = sorvex::load_be32(in + 4) ^ round_keys[0][1];
  uint32_t s2 = sorvex::load_be32(in + 8) ^ round_keys[0][2];
  uint32_t s3 = sorvex::load_be32(in + 12) ^ round_keys[0][3];
  for (int r = 1; r < R; ++r) full_round(s0, s1, s2, s3, round_keys[r]);
  last_round(s0, s1, s2, s3, round_keys[R]);
  sorvex::store4_be32(out, s0, s1, s2, s3);
}

}  // namespace

void anubis_crypt(const uint8_t* in, uint8_t* out, const uint32_t round_keys[][4], int32_t rounds) {
  if (rounds == kKeyRounds)
    crypt_rounds<kKeyRounds>(in, out, round_keys);
  else
    crypt_any(in, out, round_keys, rounds);
}

// ---- Key setup --------------------------------------------------------------

namespace {

// Key extraction: round key word j from byte j of kappa0..kappa3.
inline uint32_t extract(uint64_t y0, uint64_t y1, uint64_t y2, uint64_t y3) {
  return kTab.t4[y0] ^ kTab.u[0][y1] ^ kTab.u[1][y2] ^ kTab.u[2][y3];
}

inline uint32_t theta(uint32_t w) {
  return kTab.theta[0][b0(w)] ^ kTab.theta[1][b1(w)] ^ kTab.theta[2][b2(w)] ^ kTab.theta[3][b3(w)];
}

}  // namespace

void anubis_key_setup(const uint8_t* key16, ANUBIS_CTX* ctx) {
  constexpr int R = kKeyRounds;
  const uint32_t(&T)[4][256] = kTab.t;
  ctx->key_bits = 128;
  ctx->rounds = R;
  uint32_t k0 = sorvex::load_be32(key16), k1 = sorvex::load_be32(key16 + 4);
  uint32_t k2 = sorvex::load_be32(key16 + 8), k3 = sorvex::load_be32(key16 + 12);
  for (int r = 0;; ++r) {
    uint32_t* K = ctx->enc_round_keys[r];
    K[0] = extract(b0(k0), b0(k1), b0(k2), b0(k3));
    K[1] = extract(b1(k0), b1(k1), b1(k2), b1(k3));
    K[2] = extract(b2(k0), b2(k1), b2(k2), b2(k3));
    K[3] = extract(b3(k0), b3(k1), b3(k2), b3(k3));
    if (r == R) break;
    // Evolve the key state: new kappa_i takes the top byte of kappa_i, the
    // second of kappa_(i-1), the third of kappa_(i-2) and the low byte of
    // kappa_(i-3), through T0..T3; then the round constant enters kappa_0.
    const uint32_t n0 = T[0][b0(k0)] ^ T[1][b1(k3)] ^ T[2][b2(k2)] ^ T[3][b3(k1)] ^ kTab.rc[r];
    const uint32_t n1 = T[0][b0(k1)] ^ T[1][b1(k0)] ^ T[2][b2(k3)] ^ T[3][b3(k2)];
    const uint32_t n2 = T[0][b0(k2)] ^ T[1][b1(k1)] ^ T[2][b2(k0)] ^ T[3][b3(k3)];
    const uint32_t n3 = T[0][b0(k3)] ^ T[1][b1(k2)] ^ T[2][b2(k1)] ^ T[3][b3(k0)];
    k0 = n0; k1 = n1; k2 = n2; k3 = n3;
  }
  // Decryption keys: K'0 = KR, K'R = K0, K'r = theta(K(R-r)).
  for (int i = 0; i < 4; ++i) {
    ctx->dec_round_keys[0][i] = ctx->enc_round_keys[R][i];
    ctx->dec_round_keys[R][i] = ctx->enc_round_keys[0][i];
  }
  for (int r = 1; r < R; ++r)
    for (int i = 0; i < 4; ++i) ctx->dec_round_keys[r][i] = theta(ctx->enc_round_keys[R - r][i]);
  // The unused round-key rows are cleared so that the whole record depends on
  // the key alone, whatever the cell held before.
  std::memset(ctx->enc_round_keys[R + 1], 0, sizeof(ctx->enc_round_keys[0]) * (kMaxRounds - R));
  std::memset(ctx->dec_round_keys[R + 1], 0, sizeof(ctx->dec_round_keys[0]) * (kMaxRounds - R));
  sorvex::wipe(&k0, sizeof k0);
  sorvex::wipe(&k1, sizeof k1);
  sorvex::wipe(&k2, sizeof k2);
  sorvex::wipe(&k3, sizeof k3);
}

// ---- Slot adapters ----------------------------------------------------------

int32_t cipher_slot_anubis_key_setup(const uint8_t* key16, void* key_ctx) {
  ANUBIS_CTX* ctx = static_cast<ANUBIS_CTX*>(key_ctx);
  ctx->key_bits = 128;
  anubis_key_setup(key16, ctx);
  return 0;
}

int32_t cipher_slot_anubis_encrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16) {
  const ANUBIS_CTX* ctx = static_cast<const ANUBIS_CTX*>(key_ctx);
  anubis_crypt(in16, out16, ctx->enc_round_keys, ctx->rounds);
  return 0;
}

int32_t cipher_slot_anubis_decrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16) {
  const ANUBIS_CTX* ctx = static_cast<const ANUBIS_CTX*>(key_ctx);
  anubis_crypt(in16, out16, ctx->dec_round_keys, ctx->rounds);
  return 0;
}

// ---- Self-test --------------------------------------------------------------

namespace {

struct AnubisVector {
  uint8_t key[16];
  uint8_t plain[16];
  uint8_t cipher[16];
  uint8_t iterated[16];  // after 100 encryptions, each of the previous result
};

// NESSIE test vectors of the first Anubis submission, 128-bit keys:
// set 1 vector 0, set 1 vector 17, set 3 vector 126.
constexpr AnubisVector kVectors[3] = {
    {{0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {0},
     {0xf0, 0x68, 0x60, 0xfc, 0x67, 0x30, 0xe8, 0x18, 0xf1, 0x32, 0xc7, 0x8a, 0xf4, 0x13, 0x2a, 0xfe},
     {0x0d, 0xd6, 0xa9, 0x85, 0x67, 0x46, 0xe6, 0x38, 0x11, 0x96, 0xc1, 0xc3, 0xd0, 0xa9, 0xa6, 0x78}},
    {{0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {0},
     {0xd7, 0x4c, 0x1b, 0x10, 0xc7, 0xd8, 0x91, 0xf4, 0xb4, 0x59, 0x1b, 0x2c, 0xdb, 0x93, 0x99, 0x10},
     {0x85, 0x2c, 0x1c, 0x13, 0x9a, 0x0c, 0x20, 0x43, 0x0c, 0x2e, 0xc7, 0xb9, 0x35, 0x63, 0xb8, 0x2b}},
    {{0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e},
     {0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e, 0x7e},
     {0xcb, 0xd8, 0x56, 0xa8, 0xf1, 0x7a, 0x04, 0xd3, 0x8f, 0x46, 0x9b, 0x2a, 0x3c, 0x33, 0x9e, 0x2c},
     {0xf9, 0x94, 0xe3, 0xac, 0x38, 0xc1, 0x42, 0xe1, 0xcd, 0x29, 0x5c, 0x16, 0x37, 0x70, 0x38, 0xd3}},
};

}  // namespace

bool anubis_self_test() { return anubis_self_test_with(nullptr); }

bool anubis_self_test_with(sorvex::SelfTestTamper tamper) {
  ANUBIS_CTX ctx;
  uint8_t block[16];
  for (const AnubisVector& v : kVectors) {
    ctx.key_bits = 128;
    anubis_key_setup(v.key, &ctx);
    if (tamper) tamper(&ctx);
    anubis_crypt(v.plain, block, ctx.enc_round_keys, ctx.rounds);
    if (std::memcmp(block, v.cipher, 16) != 0) return false;
  }
  for (const AnubisVector& v : kVectors) {
    anubis_key_setup(v.key, &ctx);
    if (tamper) tamper(&ctx);
    anubis_crypt(v.cipher, block, ctx.dec_round_keys, ctx.rounds);
    if (std::memcmp(block, v.plain, 16) != 0) return false;
  }
  for (const AnubisVector& v : kVectors) {
    ctx.key_bits = 128;
    anubis_key_setup(v.key, &ctx);
    if (tamper) tamper(&ctx);
    std::memcpy(block, v.plain, 16);
    for (int i = 0; i < 100; ++i) anubis_crypt(block, block, ctx.enc_round_keys, ctx.rounds);
    if (std::memcmp(block, v.iterated, 16) != 0) return false;
  }
  sorvex::wipe(&ctx, sizeof ctx);
  return true;
}
