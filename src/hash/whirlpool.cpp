// SPDX-License-Identifier: BSD-2-Clause
// Whirlpool, final (ISO/IEC 10118-3) version: the portable rounds, the
// message buffering, the choice of the compression path, and the self-test.
//
// The eight 256-entry tables C0..C7 combine the S-box (built at compile time
// from its published 4-bit components) with the diffusion matrix
// circ(1, 1, 4, 1, 8, 5, 2, 9) over GF(2^8) mod x^8 + x^4 + x^3 + x^2 + 1. All
// tables are constexpr read-only data (whirlpool_impl.h).
#include "hash/whirlpool.h"

#include <cstddef>
#include <cstring>

#include "common/bytes.h"
#include "common/compiler.h"
#include "common/digest_text.h"
#include "hash/whirlpool_impl.h"

// ---- Constants and tables ---------------------------------------------------

namespace {

using sorvex::WhirlpoolBlocksFn;

constexpr const sorvex::WhirlpoolTables& kT = sorvex::kWhirlpoolTables;

}  // namespace

// ---- Rounds and the compression function ------------------------------------

namespace {

// rho(Y): word i is the XOR over t = 0..7 of C_t[byte t of Y[(i - t) mod 8]],
// byte 0 being the most significant. Seen from the input side, byte t of word
// j goes into output word (j + t) mod 8 through table C_t.

// Portable form: row by row, word i of rho(Y) gathered from its eight sources.
#define WP_RHO_WORD(Y, i)                                                              \
  (kT.c[0][uint8_t(Y[(i) & 7] >> 56)] ^ kT.c[1][uint8_t(Y[((i) + 7) & 7] >> 48)] ^       \
   kT.c[2][uint8_t(Y[((i) + 6) & 7] >> 40)] ^ kT.c[3][uint8_t(Y[((i) + 5) & 7] >> 32)] ^ \
   kT.c[4][uint8_t(Y[((i) + 4) & 7] >> 24)] ^ kT.c[5][uint8_t(Y[((i) + 3) & 7] >> 16)] ^ \
   kT.c[6][uint8_t(Y[((i) + 2) & 7] >> 8)] ^ kT.c[7][uint8_t(Y[((i) + 1) & 7])])

SORVEX_INLINE void round_pair(uint64_t (&K)[8], uint64_t (&X)[8], const uint64_t* rc) {
  uint64_t t[8];
  for (int i = 0; i < 8; ++i) t[i] = WP_RHO_WORD(K, i);
  t[0] ^= *rc;
  for (int i = 0; i < 8; ++i) K[i] = t[i];
  for (int i = 0; i < 8; ++i) t[i] = WP_RHO_WORD(X, i) ^ K[i];
  for (int i = 0; i < 8; ++i) X[i] = t[i];
}

SORVEX_INLINE void rounds(uint64_t (&KX)[16]) {
  uint64_t K[8], X[8];
  for (int i = 0; i < 8; ++i) {
    K[i] = KX[i];
    X[i] = KX[8 + i];
  }
  for (int r = 1; r <= 10; ++r) round_pair(K, X, &kT.rc[r]);
  for (int i = 0; i < 8; ++i) KX[8 + i] = X[i];
}

#undef WP_RHO_WORD

}  // namespace

namespace sorvex {

void whirlpool_blocks_portable(uint64_t state[8], const uint8_t* data, size_t blocks) {
  whirlpool_mp_blocks(state, data, blocks, [](uint64_t (&kx)[16]) { rounds(kx); });
}

}  // namespace sorvex

// ---- Buffering and padding --------------------------------------------------

namespace {

// bit_length += bits, as a 256-bit big-endian number.
void add_length(uint8_t* len, uint32_t bits) {
  uint32_t carry = 0;
  for (int i = 31; i >= 0 && (bits != 0 || carry != 0); --i) {
    carry += len[i] + (bits & 0xFF);
    len[i] = uint8_t(carry);
    carry >>= 8;
    bits >>= 8;
  }
}

// Whole bytes into a buffer that is on a byte boundary; whole blocks are
// compressed straight from data.
void add_bytes(WhirlpoolBlocksFn compress, const uint8_t* data, uint32_t n, WHIRLPOOL_CTX* ctx) {
  uint32_t pos = uint32_t(ctx->buffer_pos) & 63;
  if (pos + n < 64) {
    std::memcpy(ctx->buffer + pos, data, n);
    pos += n;
  } else {
    if (pos != 0) {
      const uint32_t room = 64 - pos;
      std::memcpy(ctx->buffer + pos, data, room);
      compress(ctx->state, ctx->buffer, 1);
      data += room;
      n -= room;
    }
    if (n >= 64) {
      compress(ctx->state, data, n / 64);
      data += n & ~63u;
      n &= 63;
    }
    if (n != 0) std::memcpy(ctx->buffer, data, n);
    pos = n;
  }
  ctx->buffer[pos] = 0;  // pos < 64: the next byte to be ORed into starts empty
  ctx->buffer_pos = int32_t(pos);
  ctx->buffer_bits = int32_t(pos * 8);
}

// General bit string: each source byte is split across the current buffer
// byte (its top 8 - rem bits free) and the next one.
void add_bits(WhirlpoolBlocksFn compress, const uint8_t* data, uint32_t bits, WHIRLPOOL_CTX* ctx) {
  const unsigned rem = unsigned(ctx->buffer_bits) & 7;
  int pos = ctx->buffer_pos;
  int filled = ctx->buffer_bits;
  for (; bits > 0; ++data) {
    const unsigned take = bits >= 8 ? 8 : bits;
    const uint8_t b = uint8_t(*data & (0xFF00u >> take));
    ctx->buffer[pos] |= uint8_t(b >> rem);
    if (rem + take < 8) {  // still inside the current byte
      filled += int(take);
      break;
    }
    ++pos;
    filled += int(8 - rem);
    if (filled == 512) {
      compress(ctx->state, ctx->buffer, 1);
      filled = 0;
      pos = 0;
    }
    ctx->buffer[pos] = uint8_t(b << (8 - rem));
    filled += int(take - (8 - rem));
    bits -= take;
  }
  ctx->buffer_pos = pos;
  ctx->buffer_bits = filled;
}

void add_with(WhirlpoolBlocksFn compress, const uint8_t* data, uint32_t bits, WHIRLPOOL_CTX* ctx) {
  if (bits == 0) return;
  add_length(ctx->bit_length, bits);
  if ((bits & 7) == 0 && (ctx->buffer_bits & 7) == 0)
    add_bytes(compress, data, bits / 8, ctx);
  else
    add_bits(compress, data, bits, ctx);
}

void finalize_with(WhirlpoolBlocksFn compress, WHIRLPOOL_CTX* ctx, uint8_t* digest64) {
  uint8_t* b = ctx->buffer;
  uint32_t pos = uint32_t(ctx->buffer_pos) & 63;
  b[pos] |= uint8_t(0x80u >> (ctx->buffer_bits & 7));
  ++pos;
  if (pos > 32) {
    std::memset(b + pos, 0, 64 - pos);
    compress(ctx->state, b, 1);
    pos = 0;
  }
  std::memset(b + pos, 0, 32 - pos);
  std::memcpy(b + 32, ctx->bit_length, 32);
  compress(ctx->state, b, 1);
  for (int i = 0; i < 8; ++i) sorvex::store_be64(digest64 + 8 * i, ctx->state[i]);
}

}  // namespace

// ---- Paths and the operations -----------------------------------------------

namespace {

// The published digests: the eight messages of the reference set, then
// one million "a".
constexpr const char* kMessages[8] = {
    "",
    "a",
    "abc",
    "message digest",
    "abcdefghijklmnopqrstuvwxyz",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
    "abcdbcdecdefdefgefghfghighijhijk"};
constexpr const char* kExpected[9] = {
    "19fa61d75522a4669b44e39c1d2e1726c530232130d407f89afee0964997f7a7"
    "3e83be698b288febcf88e3e03c4f0757ea8964e59b63d93708b138cc42a66eb3",
    "8aca2602792aec6f11a67206531fb7d7f0dff59413145e6973c45001d0087b42"
    "d11bc645413aeff63a42391a39145a591a92200d560195e53b478584fdae231a",
    "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c"
    "7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5",
    "378c84a4126e2dc6e56dcc7458377aac838d00032230f53ce1f5700c0ffb4d3b"
    "8421557659ef55c106b4b52ac5a4aaa692ed920052838f3362e86dbd37a8903e",
    "f1d754662636ffe92c82ebb9212a484a8d38631ead4238f5442ee13b8054e41b"
    "08bf2a9251c30b6a0b8aae86177ab4a6f68f673e7207865d5d9819a3dba4eb3b",
    "dc37e008cf9ee69bf11f00ed9aba26901dd7c28cdec066cc6af42e40f82f3a1e"
    "08eba26629129d8fb7cb57211b9281a65517cc879d7b962142c65f5a7af01467",
    "466ef18babb0154d25b9d38a6414f5c08784372bccb204d6549c4afadb601429"
    "4d5bd8df2a6c44e538cd047b2681a51a2c60481e88c5a20b2c2a80cf3a9a083b",
    "2a987ea40f917061f5d6f0a0e4644f488a7a5a52deee656207c562f988e95c69"
    "16bdc8031bc5be1b7b947639fe050b56939baaa0adff9ae6745b7b181c3be3fd",
    "0c99005beb57eff50a7cf005560ddf5d29057fd86b20bfd62deca0f1ccea4af5"
    "1fc15490eddc47af32bb2b66c34ff9ad8c6008ad677f77126953b226e4ed8b01"};

bool digest_is(WhirlpoolBlocksFn compress, const uint8_t* msg, uint32_t len, const char* expected,
               sorvex::SelfTestTamper tamper, bool million_a = false) {
  WHIRLPOOL_CTX ctx;
  whirlpool_init(&ctx);
  if (tamper) tamper(&ctx);
  if (million_a) {
    uint8_t run[1000];
    std::memset(run, 'a', sizeof run);
    for (int i = 0; i < 1000; ++i) add_with(compress, run, 8000, &ctx);
  } else {
    add_with(compress, msg, len * 8, &ctx);
  }
  uint8_t digest[64];
  finalize_with(compress, &ctx, digest);
  return sorvex::digest_text_is(digest, 64, expected);
}

bool short_messages_pass(WhirlpoolBlocksFn compress, sorvex::SelfTestTamper tamper = nullptr) {
  for (int i = 0; i < 8; ++i) {
    const char* m = kMessages[i];
    if (!digest_is(compress, reinterpret_cast<const uint8_t*>(m), uint32_t(std::strlen(m)), kExpected[i], tamper))
      return false;
  }
  return true;
}

// A short typical job for the timing: a 1 KiB message.
void job(WhirlpoolBlocksFn blocks, uint8_t* scratch) {
  uint64_t state[8] = {};
  blocks(state, scratch, 16);
  std::memcpy(scratch, state, sizeof state);
}

constexpr sorvex::PathName kWhirlpoolPathNames[] = {
    {"portable", sorvex::CpuFeature::none},
    SORVEX_ON_X86_64({"x86asm", sorvex::CpuFeature::x86_64})
    SORVEX_ON_X86_64({"avx512", sorvex::CpuFeature::avx512_vbmi_gfni})
};

}  // namespace

namespace sorvex {

constexpr WhirlpoolBlocksFn kWhirlpoolPaths[] = {
    whirlpool_blocks_portable,
    SORVEX_ON_X86_64(whirlpool_blocks_x86_64)
    SORVEX_ON_X86_64(whirlpool_blocks_avx512)
};
constexpr PathFamily kWhirlpoolFamily =
    path_family<Primitive::whirlpool, kWhirlpoolPaths, kWhirlpoolPathNames, whirlpool_known_answers, job>();

bool whirlpool_known_answers(WhirlpoolBlocksFn blocks) { return short_messages_pass(blocks); }

}  // namespace sorvex

namespace {

inline WhirlpoolBlocksFn active_path() { return sorvex::kWhirlpoolPaths[sorvex::path_index(sorvex::kWhirlpoolFamily)]; }

}  // namespace

void whirlpool_init(WHIRLPOOL_CTX* ctx) {
  std::memset(ctx->bit_length, 0, sizeof ctx->bit_length);
  std::memset(ctx->state, 0, sizeof ctx->state);
  ctx->buffer_bits = 0;
  ctx->buffer_pos = 0;
  ctx->buffer[0] = 0;
}

void whirlpool_process(WHIRLPOOL_CTX* ctx) { active_path()(ctx->state, ctx->buffer, 1); }

void whirlpool_add(const uint8_t* data, uint32_t bits, WHIRLPOOL_CTX* ctx) { add_with(active_path(), data, bits, ctx); }

void whirlpool_finalize(WHIRLPOOL_CTX* ctx, uint8_t* digest64) { finalize_with(active_path(), ctx, digest64); }

// ---- Slot adapters ----------------------------------------------------------

int32_t hash_slot_whirlpool(const uint8_t* data, uint32_t length, uint8_t* output) {
  WHIRLPOOL_CTX ctx;
  whirlpool_init(&ctx);
  whirlpool_add(data, length * 8, &ctx);
  whirlpool_finalize(&ctx, output);
  return 64;
}

// ---- Self-test --------------------------------------------------------------

bool whirlpool_self_test() { return whirlpool_self_test_with(nullptr); }

bool whirlpool_self_test_with(sorvex::SelfTestTamper tamper) {
  const WhirlpoolBlocksFn compress = active_path();
  return short_messages_pass(compress, tamper) && digest_is(compress, nullptr, 0, kExpected[8], tamper, true);
}
