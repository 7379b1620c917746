// SPDX-License-Identifier: BSD-2-Clause
// Twofish with 128-bit keys. The q0 and q1 permutations and the MDS products
// are fixed tables computed at compile time from the definitions of the Twofish
// paper; the key-dependent S-boxes are never tabulated, so each g evaluates the
// three q layers and both key-byte XORs.
#include "cipher/twofish.h"

#include <cstdio>
#include <cstring>

#include "cipher/slot_adapter.h"
#include "common/bytes.h"
#include "common/compiler.h"

// ---- Constants and tables ---------------------------------------------------

namespace {

using sorvex::load_le32;
using sorvex::rotl32;
using sorvex::rotr32;
using sorvex::store_le32;

// The 4-bit permutations t0..t3 of q0 and of q1 (Twofish paper, section 4.3.5).
constexpr uint8_t kQt[2][4][16] = {
    {{0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
     {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
     {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
     {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}},
    {{0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
     {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
     {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
     {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}}};

constexpr uint8_t ror4(uint8_t b) { return static_cast<uint8_t>(((b >> 1) | (b << 3)) & 0xF); }

// q(x): split into nibbles a, b; mix (a ^ b, a ^ ROR4(b, 1) ^ 8a mod 16), through
// t0 and t1; mix again, through t2 and t3; recombine as 16b + a.
constexpr uint8_t q_perm(int which, uint8_t x) {
  uint8_t a = x >> 4, b = x & 0xF;
  uint8_t a1 = a ^ b, b1 = static_cast<uint8_t>((a ^ ror4(b) ^ (a << 3)) & 0xF);
  a = kQt[which][0][a1];
  b = kQt[which][1][b1];
  a1 = a ^ b;
  b1 = static_cast<uint8_t>((a ^ ror4(b) ^ (a << 3)) & 0xF);
  a = kQt[which][2][a1];
  b = kQt[which][3][b1];
  return static_cast<uint8_t>((b << 4) | a);
}

// Multiplication in GF(2^8) modulo the MDS polynomial x^8 + x^6 + x^5 + x^3 + 1.
constexpr uint8_t mds_mul(uint8_t a, uint8_t b) {
  unsigned r = 0, aa = a;
  while (b) {
    if (b & 1) r ^= aa;
    aa <<= 1;
    if (aa & 0x100) aa ^= 0x169;
    b >>= 1;
  }
  return static_cast<uint8_t>(r);
}

struct Tables {
  uint8_t q0[256];
  uint8_t q1[256];
  // mds[j][x]: column j of the MDS matrix times qf_j(x), where qf = q1, q0, q1, q0
  // is the last q layer of h; result bytes least significant first.
  uint32_t mds[4][256];
};

constexpr uint8_t kMds[4][4] = {{0x01, 0xEF, 0x5B, 0x5B},
                                {0x5B, 0xEF, 0xEF, 0x01},
                                {0xEF, 0x5B, 0x01, 0xEF},
                                {0xEF, 0x01, 0xEF, 0x5B}};

constexpr Tables make_tables() {
  Tables t{};
  for (int x = 0; x < 256; ++x) {
    t.q0[x] = q_perm(0, static_cast<uint8_t>(x));
    t.q1[x] = q_perm(1, static_cast<uint8_t>(x));
  }
  for (int j = 0; j < 4; ++j) {
    for (int x = 0; x < 256; ++x) {
      const uint8_t y = (j & 1) ? t.q0[x] : t.q1[x];
      uint32_t w = 0;
      for (int i = 0; i < 4; ++i) w |= uint32_t{mds_mul(kMds[i][j], y)} << (8 * i);
      t.mds[j][x] = w;
    }
  }
  return t;
}

constexpr Tables kT = make_tables();
static_assert(kT.q0[0] == 0xA9 && kT.q0[1] == 0x67 && kT.q1[0] == 0x75 && kT.q1[1] == 0xF3,
              "q permutations differ from the Twofish paper");

}  // namespace

// ---- The g and h functions and the rounds -----------------------------------

namespace {

constexpr uint32_t byte_of(uint32_t w, int i) { return (w >> (8 * i)) & 0xFF; }

// Key bytes of h for k = 2, held apart so that every g uses them directly.
struct HKey {
  uint32_t l1[4];  // XORed after the first q layer
  uint32_t l0[4];  // XORed after the second q layer
};

inline HKey make_hkey(uint32_t l0, uint32_t l1) {
  return HKey{{byte_of(l1, 0), byte_of(l1, 1), byte_of(l1, 2), byte_of(l1, 3)},
              {byte_of(l0, 0), byte_of(l0, 1), byte_of(l0, 2), byte_of(l0, 3)}};
}

// The same, but with the bytes hidden from the optimiser: knowing each is below
// 256 it would XOR whole key words and re-truncate every q output (an extra
// step on the critical path); opaque bytes go straight into the next index.
inline HKey make_round_hkey(uint32_t l0, uint32_t l1) {
  HKey k = make_hkey(l0, l1);
  for (uint32_t& b : k.l1) b = sorvex::opaque(b);
  for (uint32_t& b : k.l0) b = sorvex::opaque(b);
  return k;
}

// h(X, L) for k = 2 on the bytes x0..x3 of X.
inline uint32_t h2(uint32_t x0, uint32_t x1, uint32_t x2, uint32_t x3, const HKey& k) {
  return kT.mds[0][kT.q0[kT.q0[x0] ^ k.l1[0]] ^ k.l0[0]] ^
         kT.mds[1][kT.q0[kT.q1[x1] ^ k.l1[1]] ^ k.l0[1]] ^
         kT.mds[2][kT.q1[kT.q0[x2] ^ k.l1[2]] ^ k.l0[2]] ^
         kT.mds[3][kT.q1[kT.q1[x3] ^ k.l1[3]] ^ k.l0[3]];
}

// g(X) = h(X, S).
inline uint32_t g(uint32_t x, const HKey& k) {
  return h2(x & 0xFF, (x >> 8) & 0xFF, (x >> 16) & 0xFF, x >> 24, k);
}

// g(X rotated left by 8), taking the bytes in rotated order.
inline uint32_t g_rot8(uint32_t x, const HKey& k) {
  return h2(x >> 24, x & 0xFF, (x >> 8) & 0xFF, (x >> 16) & 0xFF, k);
}

}  // namespace

uint32_t twofish_h(uint32_t x, const uint32_t* list, int32_t k) {
  uint32_t y0 = byte_of(x, 0), y1 = byte_of(x, 1), y2 = byte_of(x, 2), y3 = byte_of(x, 3);
  if (k == 4) {
    y0 = kT.q1[y0] ^ byte_of(list[3], 0);
    y1 = kT.q0[y1] ^ byte_of(list[3], 1);
    y2 = kT.q0[y2] ^ byte_of(list[3], 2);
    y3 = kT.q1[y3] ^ byte_of(list[3], 3);
  }
  if (k >= 3) {
    y0 = kT.q1[y0] ^ byte_of(list[2], 0);
    y1 = kT.q1[y1] ^ byte_of(list[2], 1);
    y2 = kT.q0[y2] ^ byte_of(list[2], 2);
    y3 = kT.q0[y3] ^ byte_of(list[2], 3);
  }
  return h2(y0, y1, y2, y3, make_hkey(list[0], list[1]));
}

// Two Feistel rounds without the half swap: (r0, r1) drive (r2, r3), then
// (r2, r3) drive (r0, r1). k points to the four round-key words of the pair.
#define TWOFISH_ENC_PAIR(k)                                 \
  do {                                                      \
    uint32_t t0 = g(r0, hk), t1 = g_rot8(r1, hk);           \
    r2 = rotr32(r2 ^ (t0 + t1 + (k)[0]), 1);                \
    r3 = rotl32(r3, 1) ^ (t0 + 2 * t1 + (k)[1]);            \
    t0 = g(r2, hk);                                         \
    t1 = g_rot8(r3, hk);                                    \
    r0 = rotr32(r0 ^ (t0 + t1 + (k)[2]), 1);                \
    r1 = rotl32(r1, 1) ^ (t0 + 2 * t1 + (k)[3]);            \
  } while (0)

#define TWOFISH_DEC_PAIR(k)                                 \
  do {                                                      \
    uint32_t t0 = g(r2, hk), t1 = g_rot8(r3, hk);           \
    r0 = rotl32(r0, 1) ^ (t0 + t1 + (k)[2]);                \
    r1 = rotr32(r1 ^ (t0 + 2 * t1 + (k)[3]), 1);            \
    t0 = g(r0, hk);                                         \
    t1 = g_rot8(r1, hk);                                    \
    r2 = rotl32(r2, 1) ^ (t0 + t1 + (k)[0]);                \
    r3 = rotr32(r3 ^ (t0 + 2 * t1 + (k)[1]), 1);            \
  } while (0)

void twofish_encrypt(const TWOFISH_CTX* ctx, uint8_t* block) {
  const uint32_t* K = ctx->subkeys;
  const HKey hk = make_round_hkey(ctx->sbox_keys[0], ctx->sbox_keys[1]);
  // Input whitening with K0..K3.
  uint32_t r0 = load_le32(block) ^ K[0];
  uint32_t r1 = load_le32(block + 4) ^ K[1];
  uint32_t r2 = load_le32(block + 8) ^ K[2];
  uint32_t r3 = load_le32(block + 12) ^ K[3];
  TWOFISH_ENC_PAIR(K + 8);
  TWOFISH_ENC_PAIR(K + 12);
  TWOFISH_ENC_PAIR(K + 16);
  TWOFISH_ENC_PAIR(K + 20);
  TWOFISH_ENC_PAIR(K + 24);
  TWOFISH_ENC_PAIR(K + 28);
  TWOFISH_ENC_PAIR(K + 32);
  TWOFISH_ENC_PAIR(K + 36);
  // The last swap is undone; output whitening with K4..K7.
  store_le32(block, r2 ^ K[4]);
  store_le32(block + 4, r3 ^ K[5]);
  store_le32(block + 8, r0 ^ K[6]);
  store_le32(block + 12, r1 ^ K[7]);
}

void twofish_decrypt(const TWOFISH_CTX* ctx, uint8_t* block) {
  const uint32_t* K = ctx->subkeys;
  const HKey hk = make_round_hkey(ctx->sbox_keys[0], ctx->sbox_keys[1]);
  uint32_t r2 = load_le32(block) ^ K[4];
  uint32_t r3 = load_le32(block + 4) ^ K[5];
  uint32_t r0 = load_le32(block + 8) ^ K[6];
  uint32_t r1 = load_le32(block + 12) ^ K[7];
  TWOFISH_DEC_PAIR(K + 36);
  TWOFISH_DEC_PAIR(K + 32);
  TWOFISH_DEC_PAIR(K + 28);
  TWOFISH_DEC_PAIR(K + 24);
  TWOFISH_DEC_PAIR(K + 20);
  TWOFISH_DEC_PAIR(K + 16);
  TWOFISH_DEC_PAIR(K + 12);
  TWOFISH_DEC_PAIR(K + 8);
  store_le32(block, r0 ^ K[0]);
  store_le32(block + 4, r1 ^ K[1]);
  store_le32(block + 8, r2 ^ K[2]);
  store_le32(block + 12, r3 ^ K[3]);
}

#undef TWOFISH_ENC_PAIR
#undef TWOFISH_DEC_PAIR

// ---- Key setup --------------------------------------------------------------

namespace {

// The Reed-Solomon code of the key schedule: the eight key bytes m0..m7 as a
// polynomial sum m_j x^j, times x^4, modulo the generator
// x^4 + (a + 1/a) x^3 + a x^2 + (a + 1/a) x + 1 over GF(2^8) mod x^8 + x^6 + x^3 + x^2 + 1,
// with a = 02 (so a + 1/a = A4). Bytes are shifted in from m7 down to m0; the
// remainder's coefficient of x^i is byte i of the result.
inline uint32_t rs_remainder(uint32_t even_word, uint32_t odd_word) {
  uint32_t r = odd_word;
  for (int half = 0; half < 2; ++half) {
    for (int step = 0; step < 4; ++step) {
      const uint32_t b = r >> 24;
      const uint32_t b2 = ((b << 1) ^ ((b & 0x80) ? 0x14D : 0)) & 0xFF;  // a * b
      const uint32_t b_half = (b >> 1) ^ ((b & 1) ? 0xA6 : 0);           // b / a
      const uint32_t b_a4 = b2 ^ b_half;                                  // (a + 1/a) * b
      r = (r << 8) ^ (b_a4 << 24) ^ (b2 << 16) ^ (b_a4 << 8) ^ b;
    }
    if (half == 0) r ^= even_word;
  }
  return r;
}

}  // namespace

int32_t twofish_key_setup(TWOFISH_CTX* ctx, const uint8_t* key16) {
  const uint32_t m0 = load_le32(key16), m1 = load_le32(key16 + 4);
  const uint32_t m2 = load_le32(key16 + 8), m3 = load_le32(key16 + 12);
  ctx->key_words = 2;
  ctx->sbox_keys[0] = rs_remainder(m2, m3);  // S1, from key bytes 8..15
  ctx->sbox_keys[1] = rs_remainder(m0, m1);  // S0, from key bytes 0..7
  ctx->sbox_keys[2] = 0;
  ctx->sbox_keys[3] = 0;
  const HKey me = make_hkey(m0, m2);
  const HKey mo = make_hkey(m1, m3);
  for (uint32_t i = 0; i < 20; ++i) {
    // h(2i * rho, Me) and h((2i + 1) * rho, Mo): all four input bytes equal.
    const uint32_t a = h2(2 * i, 2 * i, 2 * i, 2 * i, me);
    const uint32_t b = rotl32(h2(2 * i + 1, 2 * i + 1, 2 * i + 1, 2 * i + 1, mo), 8);
    ctx->subkeys[2 * i] = a + b;
    ctx->subkeys[2 * i + 1] = rotl32(a + 2 * b, 9);
  }
  return 0;
}

// ---- Slot adapters ----------------------------------------------------------

int32_t cipher_slot_twofish_key_setup(const uint8_t* key16, void* key_ctx) {
  return twofish_key_setup(static_cast<TWOFISH_CTX*>(key_ctx), key16);
}

int32_t cipher_slot_twofish_encrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16) {
  return in_place_block_slot<TWOFISH_CTX, twofish_encrypt>(key_ctx, in16, out16);
}

int32_t cipher_slot_twofish_decrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16) {
  return in_place_block_slot<TWOFISH_CTX, twofish_decrypt>(key_ctx, in16, out16);
}

// ---- Self-test --------------------------------------------------------------

bool twofish_self_test() { return twofish_self_test_with(nullptr); }

bool twofish_self_test_with(sorvex::SelfTestTamper tamper) {
  // ECB_TBL.TXT, 128-bit keys, I=3.
  static const uint8_t kKey[16] = {0x9F, 0x58, 0x9F, 0x5C, 0xF6, 0x12, 0x2C, 0x32,
                                   0xB6, 0xBF, 0xEC, 0x2F, 0x2A, 0xE8, 0xC3, 0x5A};
  static const uint8_t kPlain[16] = {0xD4, 0x91, 0xDB, 0x16, 0xE7, 0xB1, 0xC3, 0x9E,
                                     0x86, 0xCB, 0x08, 0x6B, 0x78, 0x9F, 0x54, 0x19};
  static const char kExpected[] = "019f9809de1711858faac3a3ba20fbc3";

  TWOFISH_CTX ctx;
  twofish_key_setup(&ctx, kKey);
  if (tamper) tamper(&ctx);
  uint8_t block[16];
  std::memcpy(block, kPlain, 16);
  twofish_encrypt(&ctx, block);

  char got[33];
  for (int i = 0; i < 16; ++i) std::snprintf(got + 2 * i, 3, "%.2x", block[i]);
  if (std::strcmp(got, kExpected) != 0) {
    std::printf("failed compatibility\n");
    std::printf("Expected: %s\nGot: %s\n", kExpected, got);
    return false;
  }
  twofish_decrypt(&ctx, block);
  if (std::memcmp(block, kPlain, 16) != 0) {
    std::printf("failed internally\n");
    return false;
  }
  return true;
}

// ---- Tables for the many-blocks form ---------------------------------------

namespace sorvex {

// The key-dependent g tables of the many-blocks form: g(X) is the XOR of
// table[j][byte j of X], each the MDS column j of that byte's path through h.
void twofish_fill_g_tables(const TWOFISH_CTX* ctx, uint32_t table[4][256]) {
  const HKey k = make_hkey(ctx->sbox_keys[0], ctx->sbox_keys[1]);
  for (uint32_t x = 0; x < 256; ++x) {
    table[0][x] = kT.mds[0][kT.q0[kT.q0[x] ^ k.l1[0]] ^ k.l0[0]];
    table[1][x] = kT.mds[1][kT.q0[kT.q1[x] ^ k.l1[1]] ^ k.l0[1]];
    table[2][x] = kT.mds[2][kT.q1[kT.q0[x] ^ k.l1[2]] ^ k.l0[2]];
    table[3][x] = kT.mds[3][kT.q1[kT.q1[x] ^ k.l1[3]] ^ k.l0[3]];
  }
}

// The permutations q0 and q1, for the many-blocks forms that build the
// key-dependent S-boxes themselves.
namespace {

struct QTables {
  uint8_t q[2][256];
};

constexpr QTables make_q_tables() {
  QTables t{};
  for (int x = 0; x < 256; ++x) {
    t.q[0][x] = kT.q0[x];
    t.q[1][x] = kT.q1[x];
  }
  return t;
}

alignas(64) constexpr QTables kQ = make_q_tables();

}  // namespace

const uint8_t (&twofish_q_tables())[2][256] { return kQ.q; }

}  // namespace sorvex
