// SPDX-License-Identifier: BSD-2-Clause
// AES particulars on the table-driven and the AES-NI paths: round counts, key
// expansion words, equal contexts, refused key lengths, key setup over a dirty
// cell. (Vectors, peers and slots: the cipher table in test_ciphers.cpp.)
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cipher/aes.h"
#include "cipher/aes_impl.h"
#include "path_params.h"
#include "cipher_table.h"
#include "test_hex.h"

namespace {

using testhex::from_hex;

class AesPath : public pathtest::OnPath<sorvex::kAesFamily> {
 protected:
  static const sorvex::AesPath& impl() { return sorvex::kAesPaths[path()]; }
};

SORVEX_PATH_SUITE(AesPath, sorvex::kAesFamily);

// FIPS 197 Appendix C, from the vector file: 128-, 192- and 256-bit keys.
const std::vector<ciphertable::Vector>& fips197() {
  static const std::vector<ciphertable::Vector> v = ciphertable::published("aes");
  return v;
}

TEST_P(AesPath, RoundCountFollowsTheKeyLength) {
  for (const ciphertable::Vector& v : fips197()) {
    AES_CTX ctx;
    impl().key_setup(&ctx, v.key.data(), static_cast<int32_t>(8 * v.key.size()));
    EXPECT_EQ(ctx.rounds, static_cast<int32_t>(v.key.size()) / 4 + 6);
  }
}

// FIPS 197 Appendix A.1 and A.3 expansions: round-key words are stored with the
// first key byte most significant.
TEST_P(AesPath, KeyExpansionWordsMatchAppendixA) {
  const sorvex::AesPath& p = impl();
  AES_CTX ctx;
  p.key_setup(&ctx, from_hex("2b7e151628aed2a6abf7158809cf4f3c").data(), 128);
  EXPECT_EQ(ctx.enc_round_keys[0], 0x2b7e1516u);
  EXPECT_EQ(ctx.enc_round_keys[4], 0xa0fafe17u);
  EXPECT_EQ(ctx.enc_round_keys[43], 0xb6630ca6u);
  // The equivalent inverse cipher starts with the last round key, unmixed.
  EXPECT_EQ(ctx.dec_round_keys[3], 0xb6630ca6u);
  EXPECT_EQ(ctx.dec_round_keys[40], 0x2b7e1516u);
  p.key_setup(&ctx, from_hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4").data(), 256);
  EXPECT_EQ(ctx.enc_round_keys[8], 0x9ba35411u);
  EXPECT_EQ(ctx.enc_round_keys[59], 0x706c631eu);
}

TEST_P(AesPath, BuildsTheSameContextsAsPortable) {
  std::mt19937 rng(197);
  for (int32_t bits : {128, 192, 256}) {
    for (int n = 0; n < 50; ++n) {
      uint8_t key[32];
      for (uint8_t& b : key) b = static_cast<uint8_t>(rng());
      AES_CTX a, b;
      std::memset(&a, 0x11, sizeof a);
      std::memset(&b, 0x22, sizeof b);
      sorvex::aes_key_setup_portable(&a, key, bits);
      impl().key_setup(&b, key, bits);
      ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << bits << "-bit key " << n;
    }
  }
}

TEST(Aes, RefusedKeyLengthLeavesContextUntouched) {
  const std::vector<uint8_t> key = fips197()[2].key;
  AES_CTX ctx, before;
  ASSERT_EQ(aes_key_setup(&ctx, key.data(), 256), 0);
  std::memcpy(&before, &ctx, sizeof ctx);
  for (int32_t bits : {0, 64, 127, 129, 160, 224, 512, -128}) {
    EXPECT_EQ(aes_key_setup(&ctx, key.data(), bits), 1) << bits;
    EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0) << bits;
  }
}

// A key cell as the key arena holds it: at a multiple of 1204 bytes from a
// 16-byte aligned base, so only 4-byte alignment.
struct Arena {
  alignas(16) uint8_t bytes[3 * 1204];
  void* cell(int i) { return bytes + 1204 * i; }
};

TEST(AesSlot, KeySetupOnDirtyCellLeavesValidContext) {
  const std::vector<uint8_t> key = fips197()[0].key;
  AES_CTX clean{};
  ASSERT_EQ(aes_key_setup(&clean, key.data(), 128), 0);

  Arena arena;
  // A cell that held garbage, and one that held a 256-bit AES key (14 rounds).
  std::memset(arena.bytes, 0xFF, sizeof arena.bytes);
  ASSERT_EQ(aes_key_setup(static_cast<AES_CTX*>(arena.cell(2)), fips197()[2].key.data(), 256), 0);
  for (int c : {1, 2}) {
    SCOPED_TRACE(c);
    cipher_slot_aes_key_setup(key.data(), arena.cell(c));
    const AES_CTX* ctx = static_cast<const AES_CTX*>(arena.cell(c));
    EXPECT_EQ(ctx->rounds, 10);
    EXPECT_EQ(std::memcmp(ctx->enc_round_keys, clean.enc_round_keys, 44 * 4), 0);
    EXPECT_EQ(std::memcmp(ctx->dec_round_keys, clean.dec_round_keys, 44 * 4), 0);
    std::vector<uint8_t> in = fips197()[0].plain, out(16);
    cipher_slot_aes_encrypt(arena.cell(c), in.data(), out.data());
    EXPECT_EQ(out, fips197()[0].cipher);
  }
}

}  // namespace
