// SPDX-License-Identifier: BSD-2-Clause
// RC6-32/20/b as defined in "The RC6 Block Cipher" (Rivest, Robshaw, Sidney,
// Yin, AES submission v1.1): four 32-bit registers A, B, C, D, 20 rounds of
// the quadratic function B(2B + 1) with data-dependent rotations, and a key
// schedule that mixes the key words L into the magic-constant array S.
#include "cipher/rc6.h"

#include <cstring>

#include "common/bytes.h"
#include "common/compiler.h"

// ---- Constants and tables ---------------------------------------------------

namespace sorvex {
namespace {

constexpr int kRounds = 20;
constexpr int kWords = 2 * kRounds + 4;  // 44 round-key words
constexpr uint32_t kP32 = 0xB7E15163u;
constexpr uint32_t kQ32 = 0x9E3779B9u;

// The magic-constant array before mixing: S[0] = P32, S[i] = S[i - 1] + Q32.
struct InitialS {
  uint32_t s[kWords];
  constexpr InitialS() : s() {
    s[0] = kP32;
    for (int i = 1; i < kWords; ++i) s[i] = s[i - 1] + kQ32;
  }
};
constexpr InitialS kInitialS;

}  // namespace
}  // namespace sorvex

// ---- Rounds -----------------------------------------------------------------

namespace sorvex {
namespace {

// Data-dependent rotations. On x86 the count is pinned to CL by inline
// assembly; left to itself the compiler derives the count with a separate
// shift and a register copy that lengthen the round's dependency chain.
SORVEX_INLINE uint32_t rotl_var(uint32_t x, uint32_t n) {
#if defined(__x86_64__) || defined(__i386__)
  __asm__("roll %%cl, %0" : "+r"(x) : "c"(n) : "cc");
  return x;
#else
  return rotl32(x, n);
#endif
}

SORVEX_INLINE uint32_t rotr_var(uint32_t x, uint32_t n) {
#if defined(__x86_64__) || defined(__i386__)
  __asm__("rorl %%cl, %0" : "+r"(x) : "c"(n) : "cc");
  return x;
#else
  return rotr32(x, n);
#endif
}

// One encryption round on the registers (a, b, c, d) with round keys
// S[2i], S[2i + 1]. The register rotation (A, B, C, D) = (B, C, D, A) is done
// by renaming: the next round is called with (b, c, d, a).
//
// Every register travels with x2 = 2x + 1, the second factor of f. For a new
// register value x = r + S[j] it is formed as 2r + (2S[j] + 1), in parallel
// with the addition instead of after it, which takes one step off the chain
// from one round to the next.
SORVEX_INLINE void enc_round(uint32_t& a, uint32_t& a2, uint32_t b, uint32_t b2, uint32_t& c,
                             uint32_t& c2, uint32_t d, uint32_t d2, const uint32_t* k) {
  const uint32_t t = rotl32(b * b2, 5);
  const uint32_t u = rotl32(d * d2, 5);
  const uint32_t ra = rotl_var(a ^ t, u);
  const uint32_t rc = rotl_var(c ^ u, t);
  a = ra + k[0];
  a2 = 2 * ra + opaque(2 * k[0] + 1);
  c = rc + k[1];
  c2 = 2 * rc + opaque(2 * k[1] + 1);
}

// Inverse of enc_round on the same register names, with the same companion
// x2 = 2x + 1. A new value x = r ^ t gives 2x + 1 = 2r ^ (2t + 1), since the
// doubling distributes over XOR and leaves the low bit clear; 2t + 1 is ready
// before r, so x2 is one step after r instead of two.
SORVEX_INLINE void dec_round(uint32_t& a, uint32_t& a2, uint32_t b, uint32_t b2, uint32_t& c,
                             uint32_t& c2, uint32_t d, uint32_t d2, const uint32_t* k) {
  const uint32_t u = rotl32(d * d2, 5);
  const uint32_t t = rotl32(b * b2, 5);
  const uint32_t rc = rotr_var(c - k[1], t);
  const uint32_t ra = rotr_var(a - k[0], u);
  c = rc ^ u;
  c2 = (rc << 1) ^ opaque(2 * u + 1);
  a = ra ^ t;
  a2 = (ra << 1) ^ opaque(2 * t + 1);
}

}  // namespace
}  // namespace sorvex

void rc6_encrypt(const RC6_CTX* ctx, const uint8_t* in, uint8_t* out) {
  using sorvex::enc_round;
  const uint32_t* S = ctx->S;
  uint32_t A = sorvex::load_le32(in);
  uint32_t B = sorvex::load_le32(in + 4) + S[0];
  uint32_t C = sorvex::load_le32(in + 8);
  uint32_t D = sorvex::load_le32(in + 12) + S[1];

  uint32_t A2 = 2 * A + 1, B2 = 2 * B + 1, C2 = 2 * C + 1, D2 = 2 * D + 1;
#define ER(a, b, c, d, j) enc_round(a, a##2, b, b##2, c, c##2, d, d##2, S + j)
  ER(A, B, C, D, 2);  ER(B, C, D, A, 4);  ER(C, D, A, B, 6);  ER(D, A, B, C, 8);
  ER(A, B, C, D, 10);  ER(B, C, D, A, 12);  ER(C, D, A, B, 14);  ER(D, A, B, C, 16);
  ER(A, B, C, D, 18);  ER(B, C, D, A, 20);  ER(C, D, A, B, 22);  ER(D, A, B, C, 24);
  ER(A, B, C, D, 26);  ER(B, C, D, A, 28);  ER(C, D, A, B, 30);  ER(D, A, B, C, 32);
  ER(A, B, C, D, 34);  ER(B, C, D, A, 36);  ER(C, D, A, B, 38);  ER(D, A, B, C, 40);
#undef ER

  sorvex::store_le32(out, A + S[42]);
  sorvex::store_le32(out + 4, B);
  sorvex::store_le32(out + 8, C + S[43]);
  sorvex::store_le32(out + 12, D);
}

void rc6_decrypt(const RC6_CTX* ctx, const uint8_t* in, uint8_t* out) {
  using sorvex::dec_round;
  const uint32_t* S = ctx->S;
  uint32_t A = sorvex::load_le32(in) - S[42];
  uint32_t B = sorvex::load_le32(in + 4);
  uint32_t C = sorvex::load_le32(in + 8) - S[43];
  uint32_t D = sorvex::load_le32(in + 12);

  // The first round reads A2 and C2 and sets B2 and D2.
  uint32_t A2 = 2 * A + 1, B2 = 0, C2 = 2 * C + 1, D2 = 0;
#define DR(a, b, c, d, j) dec_round(a, a##2, b, b##2, c, c##2, d, d##2, S + j)
  DR(D, A, B, C, 40);  DR(C, D, A, B, 38);  DR(B, C, D, A, 36);  DR(A, B, C, D, 34);
  DR(D, A, B, C, 32);  DR(C, D, A, B, 30);  DR(B, C, D, A, 28);  DR(A, B, C, D, 26);
  DR(D, A, B, C, 24);  DR(C, D, A, B, 22);  DR(B, C, D, A, 20);  DR(A, B, C, D, 18);
  DR(D, A, B, C, 16);  DR(C, D, A, B, 14);  DR(B, C, D, A, 12);  DR(A, B, C, D, 10);
  DR(D, A, B, C, 8);   DR(C, D, A, B, 6);   DR(B, C, D, A, 4);   DR(A, B, C, D, 2);
#undef DR

  sorvex::store_le32(out, A);
  sorvex::store_le32(out + 4, B - S[0]);
  sorvex::store_le32(out + 8, C);
  sorvex::store_le32(out + 12, D - S[1]);
}

// ---- Key setup --------------------------------------------------------------

namespace sorvex {
namespace {

// Key schedule for a key of C words: L holds the key little-endian, S starts
// from the magic constants, and 3 * max(C, 44) = 132 steps mix L into S. The
// work is done in private arrays, copied out and wiped.
template <int C>
void key_schedule(const uint8_t* key, uint32_t* out) {
  uint32_t L[C];
  for (int j = 0; j < C; ++j) L[j] = load_le32(key + 4 * j);
  uint32_t S[kWords];
  std::memcpy(S, kInitialS.s, sizeof S);

  uint32_t A = 0, B = 0;
#pragma GCC unroll 132
  for (int k = 0; k < 3 * kWords; ++k) {
    const int i = k % kWords;
    const int j = k % C;
    // B comes last from the previous step and A just after it, so each is
    // added last (opaque keeps the compiler from reordering the sums).
    const uint32_t sa = opaque(S[i] + A);
    const uint32_t lb = opaque(L[j] + B);
    A = S[i] = rotl32(sa + B, 3);
    B = L[j] = rotl_var(lb + A, A + B);
  }

  std::memcpy(out, S, sizeof S);
  wipe(S, sizeof S);
  wipe(L, sizeof L);
}

}  // namespace
}  // namespace sorvex

int32_t rc6_key_setup(RC6_CTX* ctx, const uint8_t* key, int32_t key_bits) {
  switch (key_bits / 8) {
    case 16: sorvex::key_schedule<4>(key, ctx->S); return 0;
    case 24: sorvex::key_schedule<6>(key, ctx->S); return 0;
    case 32: sorvex::key_schedule<8>(key, ctx->S); return 0;
    default: return -22;  // the context is left untouched
  }
}

// ---- Slot adapters ----------------------------------------------------------

int32_t cipher_slot_rc6_key_setup(const uint8_t* key16, void* key_ctx) {
  return rc6_key_setup(static_cast<RC6_CTX*>(key_ctx), key16, 128);
}

int32_t cipher_slot_rc6_encrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16) {
  rc6_encrypt(static_cast<const RC6_CTX*>(key_ctx), in16, out16);
  return 0;
}

int32_t cipher_slot_rc6_decrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16) {
  rc6_decrypt(static_cast<const RC6_CTX*>(key_ctx), in16, out16);
  return 0;
}

// ---- Self-test --------------------------------------------------------------

bool rc6_self_test() { return rc6_self_test_with(nullptr); }

bool rc6_self_test_with(sorvex::SelfTestTamper tamper) {
  // Test vectors of the RC6 submission (non-zero keys; same plaintext for all).
  static const uint8_t kKey[32] = {
      0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x01, 0x12, 0x23, 0x34, 0x45, 0x56, 0x67, 0x78,
      0x89, 0x9a, 0xab, 0xbc, 0xcd, 0xde, 0xef, 0xf0, 0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe};
  static const uint8_t kPlain[16] = {0x02, 0x13, 0x24, 0x35, 0x46, 0x57, 0x68, 0x79,
                                     0x8a, 0x9b, 0xac, 0xbd, 0xce, 0xdf, 0xe0, 0xf1};
  struct Vector {
    int32_t key_bits;
    uint8_t cipher[16];
  };
  static const Vector kVectors[3] = {
      {128, {0x52, 0x4e, 0x19, 0x2f, 0x47, 0x15, 0xc6, 0x23, 0x1f, 0x51, 0xf6, 0x36, 0x7e, 0xa4, 0x3f, 0x18}},
      {192, {0x68, 0x83, 0x29, 0xd0, 0x19, 0xe5, 0x05, 0x04, 0x1e, 0x52, 0xe9, 0x2a, 0xf9, 0x52, 0x91, 0xd4}},
      {256, {0xc8, 0x24, 0x18, 0x16, 0xf0, 0xd7, 0xe4, 0x89, 0x20, 0xad, 0x16, 0xa1, 0x67, 0x4e, 0x5d, 0x48}}};

  RC6_CTX ctx;
  uint8_t buf[16];
  for (const Vector& v : kVectors) {
    rc6_key_setup(&ctx, kKey, v.key_bits);
    if (tamper) tamper(&ctx);
    rc6_encrypt(&ctx, kPlain, buf);
    if (std::memcmp(buf, v.cipher, 16) != 0) return false;
  }
  for (const Vector& v : kVectors) {
    rc6_key_setup(&ctx, kKey, v.key_bits);
    if (tamper) tamper(&ctx);
    rc6_decrypt(&ctx, v.cipher, buf);
    if (std::memcmp(buf, kPlain, 16) != 0) return false;
  }
  return true;
}
