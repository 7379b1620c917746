// SPDX-License-Identifier: BSD-2-Clause
// Three-pass HAVAL particulars: the self-tests, the status results of update
// and final (only three passes of 160 or 256 bits are computed, the rest
// refused), the slot on empty input and a null output. (Vectors, split
// updates, peers and the slot's buffers: the hash table in test_hashes.cpp.)
#include <gtest/gtest.h>

#include <utility>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hash/haval.h"
#include "test_hex.h"

namespace {

using testhex::to_hex;

std::vector<uint8_t> ours(int bits, const std::vector<uint8_t>& m) {
  HAVAL_CTX ctx;
  haval_init(&ctx, 3, bits);
  EXPECT_EQ(haval_update(&ctx, m.data(), m.size()), 0);
  std::vector<uint8_t> d(size_t(bits / 8));
  EXPECT_EQ(haval_final(&ctx, d.data()), 0);
  return d;
}

std::vector<uint8_t> bytes(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

bool all_zero(const HAVAL_CTX& ctx) {
  const auto* p = reinterpret_cast<const uint8_t*>(&ctx);
  for (size_t i = 0; i < sizeof ctx; ++i)
    if (p[i] != 0) return false;
  return true;
}

TEST(Haval, SelfTestsPass) {
  EXPECT_TRUE(haval160_self_test());
  EXPECT_TRUE(haval256_self_test());
}

TEST(Haval, UpdateAndFinalArgumentHandling) {
  HAVAL_CTX ctx;
  haval_init(&ctx, 3, 256);
  const auto m = bytes("partial block");
  haval_update(&ctx, m.data(), m.size());
  HAVAL_CTX before;
  std::memcpy(&before, &ctx, sizeof ctx);

  // A null data pointer absorbs nothing, whatever the length.
  EXPECT_EQ(haval_update(&ctx, nullptr, 100), 0);
  EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0);
  // A null digest is refused before anything happens.
  EXPECT_EQ(haval_final(&ctx, nullptr), 2);
  EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0);
  EXPECT_EQ(haval_final(nullptr, nullptr), 1);

  uint8_t d[32];
  EXPECT_EQ(haval_final(&ctx, d), 0);
  EXPECT_TRUE(all_zero(ctx));
  EXPECT_EQ(std::vector<uint8_t>(d, d + 32), ours(256, m));

  // Variants this implementation does not compute are refused, not faked.
  for (const auto& variant : {std::pair<int, int>{4, 256}, {5, 160}, {3, 224}, {3, 128}}) {
    haval_init(&ctx, variant.first, variant.second);
    haval_update(&ctx, m.data(), m.size());
    uint8_t out[32];
    std::memset(out, 0x5A, sizeof out);
    EXPECT_EQ(haval_final(&ctx, out), 3) << variant.first << " " << variant.second;
    EXPECT_TRUE(all_zero(ctx));
    for (uint8_t byte : out) EXPECT_EQ(byte, 0x5A);
  }
}

TEST(Haval, SlotAdapterOnEmptyInputAndNullOutput) {
  uint8_t out[64];
  std::memset(out, 0xCC, sizeof out);
  EXPECT_EQ(hash_slot_haval(nullptr, 0, out), 32);
  // HAVAL-256/3 of the empty message, as published.
  EXPECT_EQ(to_hex(out, 32), "4f6938531f0bc8991f62da7bbd6f7de3fad44562b8c6f4ebf146d5b4e46f7c17");
  for (int i = 32; i < 64; ++i) EXPECT_EQ(out[i], 0xCC) << "byte " << i << " written";
  const uint8_t msg[3] = {'a', 'b', 'c'};
  EXPECT_EQ(hash_slot_haval(msg, 3, nullptr), 32);
}

}  // namespace
