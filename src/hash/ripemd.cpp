// SPDX-License-Identifier: BSD-2-Clause
// RIPEMD-128/160/256/320 as published by Dobbertin, Bosselaers and Preneel:
// the portable build of the compression functions (from the step templates of
// ripemd_steps.h), the message buffering, the choice of path, and the
// self-tests.
#include "hash/ripemd.h"

#include <cstdio>
#include <cstring>

#include "common/bytes.h"
#include "hash/ripemd_impl.h"
#include "hash/ripemd_steps.h"

// ---- Compression functions: the portable build ------------------------------

namespace sorvex {

namespace {

using namespace ripemd_steps;

void compress128_plain(uint32_t* h, const uint32_t* X) { compress128<false>(h, X); }
void compress160_plain(uint32_t* h, const uint32_t* X) { compress160<false>(h, X); }
void compress256_plain(uint32_t* h, const uint32_t* X) { compress256<false>(h, X); }
void compress320_plain(uint32_t* h, const uint32_t* X) { compress320<false>(h, X); }
void blocks128_plain(uint32_t* h, const uint8_t* p, uint32_t n) { compress_blocks<compress128_plain>(h, p, n); }
void blocks160_plain(uint32_t* h, const uint8_t* p, uint32_t n) { compress_blocks<compress160_plain>(h, p, n); }
void blocks256_plain(uint32_t* h, const uint8_t* p, uint32_t n) { compress_blocks<compress256_plain>(h, p, n); }
void blocks320_plain(uint32_t* h, const uint8_t* p, uint32_t n) { compress_blocks<compress320_plain>(h, p, n); }

}  // namespace

}  // namespace sorvex

// ---- Buffering and padding --------------------------------------------------

namespace {

using sorvex::RipemdPath;
using sorvex::ripemd_steps::load_block;

// Index of a digest size in a path's tables, or -1 for an unknown size.
inline int size_index(int digest_bits) {
  switch (digest_bits) {
    case 128: return 0;
    case 160: return 1;
    case 256: return 2;
    case 320: return 3;
    default: return -1;
  }
}

void process_blocks(const RipemdPath& path, RIPEMD_CTX* ctx, const uint8_t* p, uint32_t n) {
  const int i = size_index(ctx->digest_bits);
  if (i >= 0) path.blocks[i](ctx->state, p, n);
  ctx->count += uint64_t(n) * 512;
}

void compress_words(const RipemdPath& path, RIPEMD_CTX* ctx, const uint32_t* X) {
  const int i = size_index(ctx->digest_bits);
  if (i >= 0) path.compress[i](ctx->state, X);
}

}  // namespace

void sorvex::ripemd_update_with(const RipemdPath& path, RIPEMD_CTX* ctx, const uint8_t* data, uint32_t length) {
  if (length == 0) return;
  uint32_t r = uint32_t(ctx->fill) & 63;  // fill is 0..63; the mask tells the compiler
  if (r != 0) {
    const uint32_t room = 64 - r;
    if (length < room) {
      std::memcpy(ctx->buffer + r, data, length);
      ctx->fill = int32_t(r + length);
      return;
    }
    std::memcpy(ctx->buffer + r, data, room);
    process_blocks(path, ctx, ctx->buffer, 1);
    data += room;
    length -= room;
  }
  process_blocks(path, ctx, data, length / 64);
  data += length & ~63u;
  length &= 63;
  if (length != 0) std::memcpy(ctx->buffer, data, length);
  ctx->fill = int32_t(length);
}

void sorvex::ripemd_final_with(const RipemdPath& path, RIPEMD_CTX* ctx) {
  const uint32_t r = uint32_t(ctx->fill) & 63;
  // 0x80 after the message, zeros to the end of the block.
  ctx->buffer[r] = 0x80;
  std::memset(ctx->buffer + r + 1, 0, 63 - r);
  uint32_t X[16];
  load_block(X, ctx->buffer);
  if (r >= 56) {
    compress_words(path, ctx, X);
    std::memset(X, 0, 14 * sizeof(uint32_t));
  }
  ctx->count += uint64_t(r) * 8;
  X[14] = uint32_t(ctx->count);
  X[15] = uint32_t(ctx->count >> 32);
  compress_words(path, ctx, X);
}

// ---- Paths and the operations -----------------------------------------------

namespace {

bool digest_is(const RipemdPath& path, int bits, const uint8_t* msg, uint32_t len, const char* expected,
               sorvex::SelfTestTamper tamper, bool million_a = false) {
  RIPEMD_CTX ctx;
  ripemd_init(&ctx, bits);
  if (tamper) tamper(&ctx);
  if (million_a) {
    uint8_t run[1000];
    std::memset(run, 'a', sizeof run);
    for (int i = 0; i < 1000; ++i) sorvex::ripemd_update_with(path, &ctx, run, sizeof run);
  } else {
    sorvex::ripemd_update_with(path, &ctx, msg, len);
  }
  sorvex::ripemd_final_with(path, &ctx);
  char text[81];
  for (int i = 0; i < bits / 8; ++i) {
    const uint32_t w = ctx.state[i / 4];
    std::snprintf(text + 2 * i, 3, "%02x", unsigned((w >> (8 * (i % 4))) & 0xFF));
  }
  return std::strlen(expected) == std::size_t(bits / 4) &&
         std::memcmp(text, expected, std::size_t(bits / 4)) == 0;
}

// The designers' test messages; the ninth, a million "a", is built on the fly.
const char* const kMessages[8] = {
    "",
    "a",
    "abc",
    "message digest",
    "abcdefghijklmnopqrstuvwxyz",
    "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890"};

const char* const kExpected128[9] = {
    "cdf26213a150dc3ecb610f18f6b38b46", "86be7afa339d0fc7cfc785e72f578d33",
    "c14a12199c66e4ba84636b0f69144c77", "9e327b3d6e523062afc1132d7df9d1b8",
    "fd2aa607f71dc8f510714922b371834e", "a1aa0689d0fafa2ddc22e88b49133a06",
    "d1e959eb179c911faea4624c60c5c702", "3f45ef194732c2dbb2c4a2c769795fa3",
    "4a7f5723f954eba1216c9d8f6320431f"};
const char* const kExpected160[9] = {
    "9c1185a5c5e9fc54612808977ee8f548b2258d31", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe",
    "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc", "5d0689ef49d2fae572b881b123a85ffa21595f36",
    "f71c27109c692c1b56bbdceb5b9d2865b3708dbc", "12a053384a9c0c88e405a06c27dcf49ada62eb2b",
    "b0e20b6e3116640286ed3a87a5713079b21f5189", "9b752e45573d4b39f4dbd3323cab82bf63326bfb",
    "52783243c1697bdbe16d37f97f68f08325dc1528"};
const char* const kExpected256[9] = {
    "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d",
    "f9333e45d857f5d90a91bab70a1eba0cfb1be4b0783c9acfcd883a9134692925",
    "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65",
    "87e971759a1ce47a514d5c914c392c9018c7c46bc14465554afcdf54a5070c0e",
    "649d3034751ea216776bf9a18acc81bc7896118a5197968782dd1fd97d8d5133",
    "3843045583aac6c8c8d9128573e7a9809afb2a0f34ccc36ea9e72f16f6368e3f",
    "5740a408ac16b720b84424ae931cbb1fe363d1d0bf4017f1a89f7ea6de77a0b8",
    "06fdcc7a409548aaf91368c06a6275b553e3f099bf0ea4edfd6778df89a890dd",
    "ac953744e10e31514c150d4d8d7b677342e33399788296e43ae4850ce4f97978"};
const char* const kExpected320[9] = {
    "22d65d5661536cdc75c1fdf5c6de7b41b9f27325ebc61e8557177d705a0ec880151c3a32a00899b8",
    "ce78850638f92658a5a585097579926dda667a5716562cfcf6fbe77f63542f99b04705d6970dff5d",
    "de4c01b3054f8930a79d09ae738e92301e5a17085beffdc1b8d116713e74f82fa942d64cdbc4682d",
    "3a8e28502ed45d422f68844f9dd316e7b98533fa3f2a91d29f84d425c88d6b4eff727df66a7c0197",
    "cabdb1810b92470a2093aa6bce05952c28348cf43ff60841975166bb40ed234004b8824463e6b009",
    "d034a7950cf722021ba4b84df769a5de2060e259df4c9bb4a4268c0e935bbc7470a969c9d072a1ac",
    "ed544940c86d67f250d232c30b7b3e5770e0c60c8cb9a4cafe3b11388af9920e1b99230b843c86a4",
    "557888af5f6d8ed62ab66945c6d2a0a47ecd5341e915eb8fea1d0524955f825dc717e4a008ab2d42",
    "bdee37f4371e20646b8b0d862dda16292ae36f40965e8c8509e63d1dbddecc503e2b63eb9245bb66"};

const char* const (&expected_for(int size))[9] {
  switch (size) {
    case 0: return kExpected128;
    case 1: return kExpected160;
    case 2: return kExpected256;
    default: return kExpected320;
  }
}

// The eight short messages of one size on one path, and the million "a" too
// when asked.
bool run_vectors(const RipemdPath& path, int size, bool million_a, sorvex::SelfTestTamper tamper = nullptr) {
  static constexpr int kBits[4] = {128, 160, 256, 320};
  const char* const(&expected)[9] = expected_for(size);
  for (int i = 0; i < 8; ++i) {
    const char* m = kMessages[i];
    if (!digest_is(path, kBits[size], reinterpret_cast<const uint8_t*>(m), uint32_t(std::strlen(m)), expected[i], tamper))
      return false;
  }
  return !million_a || digest_is(path, kBits[size], nullptr, 0, expected[8], tamper, true);
}

// A short typical job for the timing: 1 KiB through RIPEMD-320, the size the
// key schedule uses.
void job(const sorvex::RipemdPath& path, uint8_t* scratch) {
  uint32_t state[10] = {};
  path.blocks[3](state, scratch, 16);
  std::memcpy(scratch, state, sizeof state);
}

constexpr sorvex::PathName kRipemdPathNames[] = {
    {"portable", sorvex::CpuFeature::none},
    SORVEX_ON_X86({"bmi1", sorvex::CpuFeature::bmi1})
};

}  // namespace

namespace sorvex {

constexpr RipemdPath kRipemdPaths[] = {
    {{compress128_plain, compress160_plain, compress256_plain, compress320_plain},
     {blocks128_plain, blocks160_plain, blocks256_plain, blocks320_plain}},
    SORVEX_ON_X86({{ripemd128_compress_bmi1, ripemd160_compress_bmi1, ripemd256_compress_bmi1, ripemd320_compress_bmi1},
                   {ripemd128_blocks_bmi1, ripemd160_blocks_bmi1, ripemd256_blocks_bmi1, ripemd320_blocks_bmi1}})
};
constexpr PathFamily kRipemdFamily =
    path_family<Primitive::ripemd, kRipemdPaths, kRipemdPathNames, ripemd_known_answers, job>();

bool ripemd_known_answers(const RipemdPath& path) {
  for (int size = 0; size < 4; ++size) {
    if (!run_vectors(path, size, false)) return false;
  }
  return true;
}

}  // namespace sorvex

namespace {

inline const RipemdPath& active_path() { return sorvex::kRipemdPaths[sorvex::path_index(sorvex::kRipemdFamily)]; }

}  // namespace

void ripemd128_compress(uint32_t* state, const uint32_t* X) { active_path().compress[0](state, X); }
void ripemd160_compress(uint32_t* state, const uint32_t* X) { active_path().compress[1](state, X); }
void ripemd256_compress(uint32_t* state, const uint32_t* X) { active_path().compress[2](state, X); }
void ripemd320_compress(uint32_t* state, const uint32_t* X) { active_path().compress[3](state, X); }

void ripemd_init(RIPEMD_CTX* ctx, int digest_bits) {
  static constexpr uint32_t kInit160[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476,
                                           0xC3D2E1F0};
  static constexpr uint32_t kInit2nd[5] = {0x76543210, 0xFEDCBA98, 0x89ABCDEF, 0x01234567,
                                           0x3C2D1E0F};
  ctx->count = 0;
  ctx->fill = 0;
  ctx->digest_bits = digest_bits;
  switch (digest_bits) {
    case 128: std::memcpy(ctx->state, kInit160, 16); break;
    case 160: std::memcpy(ctx->state, kInit160, 20); break;
    case 256:
      std::memcpy(ctx->state, kInit160, 16);
      std::memcpy(ctx->state + 4, kInit2nd, 16);
      break;
    case 320:
      std::memcpy(ctx->state, kInit160, 20);
      std::memcpy(ctx->state + 5, kInit2nd, 20);
      break;
    default: break;
  }
}

void ripemd_process(RIPEMD_CTX* ctx, const uint8_t* block) { process_blocks(active_path(), ctx, block, 1); }

void ripemd_update(RIPEMD_CTX* ctx, const uint8_t* data, uint32_t length) {
  sorvex::ripemd_update_with(active_path(), ctx, data, length);
}

void ripemd_final(RIPEMD_CTX* ctx) { sorvex::ripemd_final_with(active_path(), ctx); }

// ---- Slot adapters ----------------------------------------------------------

int32_t hash_slot_ripemd320(const uint8_t* data, uint32_t length, uint8_t* output) {
  RIPEMD_CTX ctx;
  ripemd_init(&ctx, 320);
  ripemd_update(&ctx, data, length);
  ripemd_final(&ctx);
  if (output != nullptr)
    for (int i = 0; i < 10; ++i) sorvex::store_le32(output + 4 * i, ctx.state[i]);
  return 40;
}

// ---- Self-test --------------------------------------------------------------

bool ripemd128_self_test() { return ripemd128_self_test_with(nullptr); }
bool ripemd128_self_test_with(sorvex::SelfTestTamper tamper) { return run_vectors(active_path(), 0, true, tamper); }
bool ripemd160_self_test() { return ripemd160_self_test_with(nullptr); }
bool ripemd160_self_test_with(sorvex::SelfTestTamper tamper) { return run_vectors(active_path(), 1, true, tamper); }
bool ripemd256_self_test() { return ripemd256_self_test_with(nullptr); }
bool ripemd256_self_test_with(sorvex::SelfTestTamper tamper) { return run_vectors(active_path(), 2, true, tamper); }
bool ripemd320_self_test() { return ripemd320_self_test_with(nullptr); }
bool ripemd320_self_test_with(sorvex::SelfTestTamper tamper) { return run_vectors(active_path(), 3, true, tamper); }
