// SPDX-License-Identifier: BSD-2-Clause
// Tiger particulars: the self-tests of the three truncations, the block and
// fill counts, the slot on exact buffers and a null output. (Vectors, split
// updates and the peers' Tiger: the hash table in test_hashes.cpp.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hash/tiger.h"
#include "test_hex.h"

namespace {

using testhex::to_hex;

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The result words a, b, c printed as three 16-digit numbers.
std::string state_text(const TIGER_CTX& ctx) {
  char b[49];
  std::snprintf(b, sizeof b, "%016llx%016llx%016llx", static_cast<unsigned long long>(ctx.state[0]),
                static_cast<unsigned long long>(ctx.state[1]),
                static_cast<unsigned long long>(ctx.state[2]));
  return b;
}

std::string tiger_of(const std::vector<std::string>& pieces) {
  TIGER_CTX ctx;
  tiger_init(&ctx);
  for (const std::string& s : pieces) tiger_update(&ctx, bytes(s), static_cast<uint32_t>(s.size()));
  tiger_final(&ctx);
  return state_text(ctx);
}

}  // namespace

TEST(TigerSelfTest, AllTruncationsPass) {
  EXPECT_TRUE(tiger128_self_test());
  EXPECT_TRUE(tiger160_self_test());
  EXPECT_TRUE(tiger192_self_test());
}

// `blocks` counts compressions of message blocks only; `fill` the bytes kept.
TEST(TigerUpdates, BlockAndFillCounts) {
  const std::string msg(200, 'q');
  TIGER_CTX ctx;
  tiger_init(&ctx);
  tiger_update(&ctx, bytes(msg), 10);
  EXPECT_EQ(ctx.blocks, 0u);
  EXPECT_EQ(ctx.fill, 10);
  tiger_update(&ctx, bytes(msg) + 10, 190);
  EXPECT_EQ(ctx.blocks, 3u);
  EXPECT_EQ(ctx.fill, 8);
  tiger_compress(&ctx, bytes(msg));
  EXPECT_EQ(ctx.blocks, 4u);
}

TEST(HashSlotTiger, FixedLengthExactWritesNullOutput) {
  std::mt19937 rng(9);
  for (uint32_t length : {0u, 3u, 55u, 56u, 63u, 64u, 119u, 128u, 256u, 480u}) {
    // Exact-size heap buffers: AddressSanitizer reports any access past them.
    std::unique_ptr<uint8_t[]> data(new uint8_t[length ? length : 1]);
    for (uint32_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(rng());
    const std::vector<uint8_t> before(data.get(), data.get() + length);
    std::unique_ptr<uint8_t[]> out(new uint8_t[64]);
    std::memset(out.get(), 0x5C, 64);
    ASSERT_EQ(hash_slot_tiger(data.get(), length, out.get()), 24);
    for (int i = 24; i < 64; ++i) ASSERT_EQ(out[i], 0x5C) << "byte " << i << " written";
    EXPECT_EQ(std::vector<uint8_t>(data.get(), data.get() + length), before);
    const std::string msg(reinterpret_cast<const char*>(data.get()), length);
    EXPECT_EQ(to_hex(out.get(), 24), tiger_of({msg}));
    std::unique_ptr<uint8_t[]> exact(new uint8_t[24]);
    ASSERT_EQ(hash_slot_tiger(data.get(), length, exact.get()), 24);
    EXPECT_EQ(std::memcmp(exact.get(), out.get(), 24), 0);
    EXPECT_EQ(hash_slot_tiger(data.get(), length, nullptr), 24);
    if (length == 0) {
      EXPECT_EQ(out[0], 0x24);
      EXPECT_EQ(to_hex(out.get(), 24), "24f0130c63ac933216166e76b1bb925ff373de2d49584e7a");
    }
  }
}

