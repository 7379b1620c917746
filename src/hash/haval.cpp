// SPDX-License-Identifier: BSD-2-Clause
// Three-pass HAVAL as published by Zheng, Pieprzyk and Seberry ("HAVAL - A
// One-Way Hashing Algorithm with Variable Length of Output", AUSCRYPT '92).
//
// Each of the 96 steps is a template instance: the register it updates, the
// input permutation of its pass, its message word and its constant are all
// compile-time constants, so the compression unrolls into straight-line code.
#include "hash/haval.h"

#include <cstring>
#include <utility>

#include "common/bytes.h"
#include "common/compiler.h"
#include "common/digest_text.h"

// ---- Constants and tables ---------------------------------------------------

namespace {

using sorvex::load_le32;
using sorvex::opaque;
using sorvex::rotr32;

// Message word order of passes 1, 2 and 3.
constexpr uint8_t kOrder[3][32] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
     16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
    {5, 14, 26, 18, 11, 28, 7, 16, 0, 23, 20, 22, 1, 10, 4, 8,
     30, 3, 21, 9, 17, 24, 29, 6, 19, 12, 15, 13, 2, 25, 31, 27},
    {19, 9, 4, 20, 28, 17, 8, 22, 29, 14, 25, 12, 24, 30, 16, 26,
     31, 15, 7, 3, 1, 0, 18, 27, 13, 6, 21, 10, 23, 11, 5, 2}};

// Words 8..71 of the fractional part of pi: the constants of passes 2 and 3
// (pass 1 has none).
constexpr uint32_t kConst[3][32] = {
    {0},
    {0x452821E6, 0x38D01377, 0xBE5466CF, 0x34E90C6C, 0xC0AC29B7, 0xC97C50DD, 0x3F84D5B5,
     0xB5470917, 0x9216D5D9, 0x8979FB1B, 0xD1310BA6, 0x98DFB5AC, 0x2FFD72DB, 0xD01ADFB7,
     0xB8E1AFED, 0x6A267E96, 0xBA7C9045, 0xF12C7F99, 0x24A19947, 0xB3916CF7, 0x0801F2E2,
     0x858EFC16, 0x636920D8, 0x71574E69, 0xA458FEA3, 0xF4933D7E, 0x0D95748F, 0x728EB658,
     0x718BCD58, 0x82154AEE, 0x7B54A41D, 0xC25A59B5},
    {0x9C30D539, 0x2AF26013, 0xC5D1B023, 0x286085F0, 0xCA417918, 0xB8DB38EF, 0x8E79DCB0,
     0x603A180E, 0x6C9E0E8B, 0xB01E8A3E, 0xD71577C1, 0xBD314B27, 0x78AF2FDA, 0x55605C60,
     0xE65525F3, 0xAA55AB94, 0x57489862, 0x63E81440, 0x55CA396A, 0x2AAB10B6, 0xB4CC5C34,
     0x1141E8CE, 0xA15486AF, 0x7C72E993, 0xB3EE1411, 0x636FBC2A, 0x2BA9C55D, 0x741831F6,
     0xCE5C3E16, 0x9B87931E, 0xAFD6BA33, 0x6C24CF5C}};

constexpr uint32_t kInit[8] = {0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344,
                               0xA4093822, 0x299F31D0, 0x082EFA98, 0xEC4E6C89};

}  // namespace

// ---- Compression function ---------------------------------------------------

namespace {

// HAVAL's Boolean functions F1, F2, F3 of (x6, ..., x0), factored to fewer
// operations and to few of them after the word the previous step has just
// produced (named in brackets):
//   F1 = x1x4 ^ x2x5 ^ x3x6 ^ x0x1 ^ x0                 [x5 under phi_3,1]
//   F2 = x1x2x3 ^ x2x4x5 ^ x1x2 ^ x1x4 ^ x2x6 ^ x3x5 ^ x4x5 ^ x0x2 ^ x0
//                                                        [x3 under phi_3,2]
//   F3 = x1x2x3 ^ x1x4 ^ x2x5 ^ x3x6 ^ x0x3 ^ x0         [x0 under phi_3,3]
// The part without the fresh word is formed apart and hidden from the
// optimiser, so that it is not regrouped around the fresh word.
SORVEX_INLINE uint32_t f1(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2,
                          uint32_t x1, uint32_t x0) {
  const uint32_t rest = opaque((x1 & (x0 ^ x4)) ^ (x3 & x6) ^ x0);
  return (x2 & x5) ^ rest;
}
// x1x2x3 ^ x1x2 ^ x3x5 = x1x2 & ~x3 ^ x3x5, which is x3 choosing x5 over x1x2.
SORVEX_INLINE uint32_t f2(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2,
                          uint32_t x1, uint32_t x0) {
  const uint32_t c = x1 & x2;
  const uint32_t choice = opaque(c ^ x5);
  const uint32_t rest = opaque(c ^ (x2 & ((x4 & x5) ^ x6 ^ x0)) ^ (x4 & (x1 ^ x5)) ^ x0);
  return (x3 & choice) ^ rest;
}
// x3(x1x2 ^ x6 ^ x0) ^ x0 = x3(x1x2 ^ x6) ^ x0 & ~x3.
SORVEX_INLINE uint32_t f3(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2,
                          uint32_t x1, uint32_t x0) {
  const uint32_t rest = opaque((x3 & ((x1 & x2) ^ x6)) ^ (x1 & x4) ^ (x2 & x5));
  const uint32_t not_x3 = opaque(~x3);
  return (x0 & not_x3) ^ rest;
}

// phi_{3,p}: F_p composed with the input permutation HAVAL prescribes for
// three passes.
template <int P>
SORVEX_INLINE uint32_t phi(uint32_t x6, uint32_t x5, uint32_t x4, uint32_t x3, uint32_t x2,
                           uint32_t x1, uint32_t x0) {
  if constexpr (P == 0) return f1(x1, x0, x3, x5, x6, x2, x4);
  else if constexpr (P == 1) return f2(x4, x2, x1, x0, x5, x3, x6);
  else return f3(x6, x1, x2, x3, x4, x5, x0);
}

// Step S of pass P. The registers (x7, ..., x0) start as (T7, ..., T0) and
// rotate by one position per step, so step S updates T[(7 - S) mod 8].
template <int P, int S>
SORVEX_INLINE void step(uint32_t (&t)[8], const uint32_t* W) {
  constexpr int i7 = (15 - S % 8) % 8;
  constexpr int i6 = (i7 + 7) % 8, i5 = (i7 + 6) % 8, i4 = (i7 + 5) % 8, i3 = (i7 + 4) % 8,
                i2 = (i7 + 3) % 8, i1 = (i7 + 2) % 8, i0 = (i7 + 1) % 8;
  const uint32_t f = phi<P>(t[i6], t[i5], t[i4], t[i3], t[i2], t[i1], t[i0]);
  // The three terms that do not wait for f are summed first.
  t[i7] = rotr32(f, 7) + opaque(rotr32(t[i7], 11) + W[kOrder[P][S]] + kConst[P][S]);
}

template <int P, std::size_t... S>
SORVEX_INLINE void pass(uint32_t (&t)[8], const uint32_t* W, std::index_sequence<S...>) {
  (step<P, int(S)>(t, W), ...);
}

SORVEX_INLINE void compress(uint32_t* state, const uint8_t* block, uint32_t* scratch) {
  uint32_t W[32];
  for (int i = 0; i < 32; ++i) W[i] = load_le32(block + 4 * i);
  uint32_t t[8];
  for (int i = 0; i < 8; ++i) t[i] = state[i];
  pass<0>(t, W, std::make_index_sequence<32>{});
  pass<1>(t, W, std::make_index_sequence<32>{});
  pass<2>(t, W, std::make_index_sequence<32>{});
  for (int i = 0; i < 8; ++i) {
    scratch[i] = t[i];
    state[i] += t[i];
  }
}

}  // namespace

void haval_transform(uint32_t* state, const uint8_t* block, uint32_t* scratch) {
  compress(state, block, scratch);
}

// ---- Initialise, update, final ----------------------------------------------

namespace {

// Tailoring to 160 bits: bit fields of D5, D6 and D7 are folded into D0..D4.
void fold160(uint32_t* d) {
  const uint32_t d5 = d[5], d6 = d[6], d7 = d[7];
  d[0] += rotr32((d7 & 0x0000003Fu) | (d6 & 0xFE000000u) | (d5 & 0x01F80000u), 19);
  d[1] += rotr32((d7 & 0x00000FC0u) | (d6 & 0x0000003Fu) | (d5 & 0xFE000000u), 25);
  d[2] += (d7 & 0x0007F000u) | (d6 & 0x00000FC0u) | (d5 & 0x0000003Fu);
  d[3] += ((d7 & 0x01F80000u) | (d6 & 0x0007F000u) | (d5 & 0x00000FC0u)) >> 6;
  d[4] += ((d7 & 0xFE000000u) | (d6 & 0x01F80000u) | (d5 & 0x0007F000u)) >> 12;
}

}  // namespace

void haval_init(HAVAL_CTX* ctx, int passes, int hash_bits) {
  std::memset(ctx, 0, sizeof *ctx);
  ctx->passes = uint16_t(passes);
  ctx->hash_bits = uint16_t(hash_bits);
  std::memcpy(ctx->state, kInit, sizeof kInit);
}

int32_t haval_update(HAVAL_CTX* ctx, const uint8_t* data, uint64_t length) {
  if (data == nullptr || length == 0) return 0;
  // The bit count is a 64-bit number held as two words.
  const uint64_t bits = ((uint64_t(ctx->count[1]) << 32) | ctx->count[0]) + (length << 3);
  ctx->count[0] = uint32_t(bits);
  ctx->count[1] = uint32_t(bits >> 32);

  const uint64_t fill = ctx->fill & 127;
  if (fill + length < 128) {
    std::memcpy(ctx->buffer + fill, data, std::size_t(length));
    ctx->fill = fill + length;
    return 0;
  }
  if (fill != 0) {
    const uint64_t room = 128 - fill;
    std::memcpy(ctx->buffer + fill, data, std::size_t(room));
    compress(ctx->state, ctx->buffer, ctx->scratch);
    data += room;
    length -= room;
  }
  for (; length >= 128; data += 128, length -= 128) compress(ctx->state, data, ctx->scratch);
  if (length != 0) std::memcpy(ctx->buffer, data, std::size_t(length));
  ctx->fill = length;
  return 0;
}

int32_t haval_final(HAVAL_CTX* ctx, uint8_t* digest) {
  if (ctx == nullptr) return 1;
  if (digest == nullptr) return 2;
  // Only three passes with a 160- or 256-bit digest are computed: anything
  // else would be a digest of no published HAVAL, so it is refused.
  if (ctx->passes != 3 || (ctx->hash_bits != 160 && ctx->hash_bits != 256)) {
    sorvex::wipe(ctx, sizeof *ctx, 0x00);
    return 3;
  }
  const uint64_t fill = ctx->fill & 127;
  uint8_t* b = ctx->buffer;
  b[fill] = 0x01;
  if (fill >= 118) {
    std::memset(b + fill + 1, 0, std::size_t(127 - fill));
    compress(ctx->state, b, ctx->scratch);
    std::memset(b, 0, 118);
  } else {
    std::memset(b + fill + 1, 0, std::size_t(117 - fill));
  }
  // Trailer: digest length, pass count, version 1, then the 64-bit bit count.
  b[118] = uint8_t(((ctx->hash_bits & 3) << 6) | ((ctx->passes & 7) << 3) | 1);
  b[119] = uint8_t(ctx->hash_bits >> 2);
  sorvex::store_le32(b + 120, ctx->count[0]);
  sorvex::store_le32(b + 124, ctx->count[1]);
  compress(ctx->state, b, ctx->scratch);

  if (ctx->hash_bits == 160) fold160(ctx->state);
  const int words = ctx->hash_bits / 32;
  for (int i = 0; i < words; ++i) sorvex::store_le32(digest + 4 * i, ctx->state[i]);
  sorvex::wipe(ctx, sizeof *ctx, 0x00);
  return 0;
}

// ---- Slot adapters ----------------------------------------------------------

int32_t hash_slot_haval(const uint8_t* data, uint32_t length, uint8_t* output) {
  HAVAL_CTX ctx;
  haval_init(&ctx, 3, 256);
  haval_update(&ctx, data, length);
  haval_final(&ctx, output);
  return 32;
}

// ---- Self-test --------------------------------------------------------------

namespace {

bool digest_is(int bits, const char* msg, const char* expected, sorvex::SelfTestTamper tamper) {
  HAVAL_CTX ctx;
  haval_init(&ctx, 3, bits);
  if (tamper) tamper(&ctx);
  haval_update(&ctx, reinterpret_cast<const uint8_t*>(msg), std::strlen(msg));
  uint8_t digest[32];
  haval_final(&ctx, digest);
  return sorvex::digest_text_is(digest, std::size_t(bits / 8), expected);
}

}  // namespace

bool haval160_self_test() { return haval160_self_test_with(nullptr); }

bool haval160_self_test_with(sorvex::SelfTestTamper tamper) {
  return digest_is(160, "a", "4da08f514a7275dbc4cece4a347385983983a830", tamper);
}

bool haval256_self_test() { return haval256_self_test_with(nullptr); }

bool haval256_self_test_with(sorvex::SelfTestTamper tamper) {
  return digest_is(256, "abcdefghijklmnopqrstuvwxyz",
                   "72fad4bde1da8c8332fb60561a780e7f504f21547b98686824fc33fc796afa76", tamper) &&
         digest_is(256, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                   "899397d96489281e9e76d5e65abab751f312e06c06c07c9c1d42abd31bb6a404", tamper);
}
