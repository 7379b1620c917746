// SPDX-License-Identifier: BSD-2-Clause
// Tiger hash (R. Anderson, E. Biham, "Tiger: A Fast New Hash Function",
// Fast Software Encryption 3, 1996).
#include "hash/tiger.h"

#include <cstddef>
#include <cstring>

#include "common/bytes.h"
#include "common/digest_text.h"

// ---- Constants and tables ---------------------------------------------------

namespace {

constexpr uint64_t kInitA = 0x0123456789ABCDEFull;
constexpr uint64_t kInitB = 0xFEDCBA9876543210ull;
constexpr uint64_t kInitC = 0xF096A5B4C3B2E187ull;

// The four S-boxes S1..S4, one after the other, 256 words each.
struct SBoxes {
  uint64_t s[4 * 256];
};

}  // namespace

// ---- Compression function, and the S-boxes it generates ---------------------

namespace {

// One round on the roles (first, second, third) = (a, b, c) with word x.
constexpr void tiger_round(const uint64_t* t, uint64_t& a, uint64_t& b, uint64_t& c, uint64_t x,
                           uint64_t mul) {
  c ^= x;
  a -= t[c & 0xFF] ^ t[256 + ((c >> 16) & 0xFF)] ^ t[512 + ((c >> 32) & 0xFF)] ^
       t[768 + ((c >> 48) & 0xFF)];
  b += t[768 + ((c >> 8) & 0xFF)] ^ t[512 + ((c >> 24) & 0xFF)] ^ t[256 + ((c >> 40) & 0xFF)] ^
       t[c >> 56];
  b *= mul;
}

// Eight rounds over x0..x7, the registers rotating their roles each round.
constexpr void tiger_pass(const uint64_t* t, uint64_t& a, uint64_t& b, uint64_t& c,
                          const uint64_t* x, uint64_t mul) {
  tiger_round(t, a, b, c, x[0], mul);
  tiger_round(t, b, c, a, x[1], mul);
  tiger_round(t, c, a, b, x[2], mul);
  tiger_round(t, a, b, c, x[3], mul);
  tiger_round(t, b, c, a, x[4], mul);
  tiger_round(t, c, a, b, x[5], mul);
  tiger_round(t, a, b, c, x[6], mul);
  tiger_round(t, b, c, a, x[7], mul);
}

// The key schedule between passes.
constexpr void tiger_key_schedule(uint64_t* x) {
  x[0] -= x[7] ^ 0xA5A5A5A5A5A5A5A5ull;
  x[1] ^= x[0];
  x[2] += x[1];
  x[3] -= x[2] ^ ((~x[1]) << 19);
  x[4] ^= x[3];
  x[5] += x[4];
  x[6] -= x[5] ^ ((~x[4]) >> 23);
  x[7] ^= x[6];
  x[0] += x[7];
  x[1] -= x[0] ^ ((~x[7]) << 19);
  x[2] ^= x[1];
  x[3] += x[2];
  x[4] -= x[3] ^ ((~x[2]) >> 23);
  x[5] ^= x[4];
  x[6] += x[5];
  x[7] -= x[6] ^ 0x0123456789ABCDEFull;
}

// The compression function on message words x (overwritten by the key schedule).
constexpr void tiger_block(const uint64_t* t, uint64_t& a, uint64_t& b, uint64_t& c, uint64_t* x) {
  const uint64_t aa = a, bb = b, cc = c;
  tiger_pass(t, a, b, c, x, 5);
  tiger_key_schedule(x);
  tiger_pass(t, c, a, b, x, 7);
  tiger_key_schedule(x);
  tiger_pass(t, b, c, a, x, 9);
  a ^= aa;
  b -= bb;
  c += cc;
}

// The S-boxes as their designers generate them: every byte column of each box
// starts as the identity permutation 0..255; five times over, each entry of
// each box swaps every byte with the byte in the same column of the entry that
// the corresponding byte of one state word names, the three state words being
// used in turn and refreshed by compressing the fixed 64-byte text below with
// the boxes as they stand. Evaluated by the compiler: the program holds the
// finished boxes as read-only data.
constexpr SBoxes make_sboxes() {
  SBoxes t{};
  for (unsigned i = 0; i < 1024; ++i) t.s[i] = (i & 0xFFu) * 0x0101010101010101ull;

  constexpr char kText[] = "Tiger - A Fast New Hash Function, by Ross Anderson and Eli Biham";
  static_assert(sizeof kText == 65, "the generator text is one 64-byte block");
  uint64_t text_words[8] = {};
  for (int i = 0; i < 64; ++i)
    text_words[i / 8] |= static_cast<uint64_t>(static_cast<uint8_t>(kText[i])) << (8 * (i % 8));

  uint64_t st[3] = {kInitA, kInitB, kInitC};
  int abc = 2;
  for (int pass = 0; pass < 5; ++pass) {
    for (unsigned i = 0; i < 256; ++i) {
      for (unsigned sb = 0; sb < 1024; sb += 256) {
        if (++abc == 3) {
          abc = 0;
          uint64_t x[8] = {};
          for (int k = 0; k < 8; ++k) x[k] = text_words[k];
          tiger_block(t.s, st[0], st[1], st[2], x);
        }
        for (unsigned col = 0; col < 8; ++col) {
          const unsigned shift = 8 * col;
          const unsigned j = static_cast<unsigned>(st[abc] >> shift) & 0xFFu;
          const uint64_t mask = 0xFFull << shift;
          const uint64_t bi = t.s[sb + i] & mask, bj = t.s[sb + j] & mask;
          t.s[sb + i] = (t.s[sb + i] & ~mask) | bj;
          t.s[sb + j] = (t.s[sb + j] & ~mask) | bi;
        }
      }
    }
  }
  return t;
}

alignas(64) constexpr SBoxes kSBoxes = make_sboxes();

// Spot checks against the published tables of the Tiger design.
static_assert(kSBoxes.s[255] == 0xEBC18760ED78A77Aull, "S1[255]");
static_assert(kSBoxes.s[256] == 0xE6A6BE5A05A12138ull, "S2[0]");
static_assert(kSBoxes.s[1022] == 0xC83223F1720AEF96ull, "S4[254]");
static_assert(kSBoxes.s[1023] == 0xC3A0396F7363A51Full, "S4[255]");

// Compresses `n` whole blocks straight from `data` into the state. Kept a
// function of its own: otherwise whether the compiler folds it into the
// update step turns on how many callers the update has in this file (the
// self-tests among them), and a change to a self-test would change the
// update's code.
__attribute__((noinline)) void compress_blocks(uint64_t state[3], const uint8_t* data, size_t n) {
  uint64_t a = state[0], b = state[1], c = state[2];
  for (; n; --n, data += 64) {
    uint64_t x[8];
    for (int k = 0; k < 8; ++k) x[k] = sorvex::load_le64(data + 8 * k);
    tiger_block(kSBoxes.s, a, b, c, x);
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
}

}  // namespace

// ---- Initialise, update, final ----------------------------------------------

void tiger_init(TIGER_CTX* ctx) {
  ctx->state[0] = kInitA;
  ctx->state[1] = kInitB;
  ctx->state[2] = kInitC;
  ctx->blocks = 0;
  ctx->fill = 0;
}

void tiger_compress(TIGER_CTX* ctx, const uint8_t* block64) {
  ctx->blocks += 1;
  compress_blocks(ctx->state, block64, 1);
}

void tiger_update(TIGER_CTX* ctx, const uint8_t* data, uint32_t length) {
  if (ctx->fill != 0) {
    const uint32_t room = 64 - static_cast<uint32_t>(ctx->fill);
    if (length < room) {
      if (length) std::memcpy(ctx->buffer + ctx->fill, data, length);
      ctx->fill += static_cast<int32_t>(length);
      return;
    }
    std::memcpy(ctx->buffer + ctx->fill, data, room);
    tiger_compress(ctx, ctx->buffer);
    data += room;
    length -= room;
  }
  const size_t n = length / 64;
  if (n) {
    compress_blocks(ctx->state, data, n);
    ctx->blocks += n;
    data += 64 * n;
    length &= 63;
  }
  if (length) std::memcpy(ctx->buffer, data, length);
  ctx->fill = static_cast<int32_t>(length);
}

void tiger_final(TIGER_CTX* ctx) {
  const uint32_t fill = static_cast<uint32_t>(ctx->fill);
  const uint64_t bits = ctx->blocks * 512 + static_cast<uint64_t>(fill) * 8;
  ctx->buffer[fill] = 0x01;
  if (fill >= 56) {
    std::memset(ctx->buffer + fill + 1, 0, 63 - fill);
    tiger_compress(ctx, ctx->buffer);
    std::memset(ctx->buffer, 0, 56);
  } else {
    std::memset(ctx->buffer + fill + 1, 0, 55 - fill);
  }
  sorvex::store_le64(ctx->buffer + 56, bits);
  tiger_compress(ctx, ctx->buffer);
  ctx->fill = 0;
}

namespace {

void store_digest(const TIGER_CTX& ctx, uint8_t* out24) {
  for (int i = 0; i < 3; ++i) sorvex::store_be64(out24 + 8 * i, ctx.state[i]);
}

}  // namespace

// ---- Slot adapters ----------------------------------------------------------

int32_t hash_slot_tiger(const uint8_t* data, uint32_t length, uint8_t* output) {
  TIGER_CTX ctx;
  tiger_init(&ctx);
  tiger_update(&ctx, data, length);
  tiger_final(&ctx);
  if (output) store_digest(ctx, output);
  return 24;
}

// ---- Self-test --------------------------------------------------------------

namespace {

struct TigerVector {
  const char* message;
  const char* digest;
};

constexpr TigerVector kVectors[] = {
    {"", "24f0130c63ac933216166e76b1bb925ff373de2d49584e7a"},
    {"abc", "f258c1e88414ab2a527ab541ffc5b8bf935f7b951c132951"},
    {"Tiger", "9f00f599072300dd276abb38c8eb6dec37790c116f9d2bdf"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-",
     "87fb2a9083851cf7470d2cf810e6df9eb586445034a5a386"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZ=abcdefghijklmnopqrstuvwxyz+0123456789",
     "467db80863ebce488df1cd1261655de957896565975f9197"},
    {"Tiger - A Fast New Hash Function, by Ross Anderson and Eli Biham",
     "0c410a042968868a1671da5a3fd29a725ec1e457d3cdb303"},
    {"Tiger - A Fast New Hash Function, by Ross Anderson and Eli Biham, proceedings of Fast "
     "Software Encryption 3, Cambridge.",
     "ebf591d5afa655ce7f22894ff87f54ac89c811b6b0da3193"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-"
     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-",
     "00b83eb4e53440c576ac6aaee0a7485825fd15e70a59ffe4"},
};

// Runs vectors 1..count, comparing the first `bytes` digest bytes.
bool run_vectors(size_t count, size_t bytes, sorvex::SelfTestTamper tamper) {
  for (size_t i = 0; i < count; ++i) {
    TIGER_CTX ctx;
    uint8_t digest[24];
    tiger_init(&ctx);
    if (tamper) tamper(&ctx);
    tiger_update(&ctx, reinterpret_cast<const uint8_t*>(kVectors[i].message),
                 static_cast<uint32_t>(std::strlen(kVectors[i].message)));
    tiger_final(&ctx);
    store_digest(ctx, digest);
    if (!sorvex::digest_text_starts(digest, bytes, kVectors[i].digest)) return false;
  }
  return true;
}

}  // namespace

bool tiger128_self_test() { return tiger128_self_test_with(nullptr); }
bool tiger128_self_test_with(sorvex::SelfTestTamper tamper) { return run_vectors(3, 16, tamper); }
bool tiger160_self_test() { return tiger160_self_test_with(nullptr); }
bool tiger160_self_test_with(sorvex::SelfTestTamper tamper) { return run_vectors(3, 20, tamper); }
bool tiger192_self_test() { return tiger192_self_test_with(nullptr); }
bool tiger192_self_test_with(sorvex::SelfTestTamper tamper) { return run_vectors(8, 24, tamper); }
