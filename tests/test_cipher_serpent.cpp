// SPDX-License-Identifier: BSD-2-Clause
// Serpent particulars: every path against the portable rounds, the silent
// self-test, key padding, key setup over a dirty cell. (Vectors, peers and
// slots: the cipher table in test_ciphers.cpp.)
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cipher/serpent.h"
#include "cipher/serpent_impl.h"
#include "core/tarnix.h"
#include "path_params.h"
#include "test_hex.h"

namespace {

using testhex::from_hex;

std::vector<uint8_t> bytes(const uint8_t* p, size_t n = 16) { return std::vector<uint8_t>(p, p + n); }

// A key-context cell at a 4-byte (not 16-byte) aligned offset of an arena, as
// the cipher core lays them out, first filled with another cipher's bytes.
struct DirtyCell {
  alignas(16) uint8_t arena[3 * TARNIX_KEY_CTX_BYTES];
  uint8_t* cell = arena + TARNIX_KEY_CTX_BYTES;
  explicit DirtyCell(uint8_t fill) { std::memset(arena, fill, sizeof arena); }
};

class SerpentPath : public pathtest::OnPath<sorvex::kSerpentFamily> {
 protected:
  static const sorvex::SerpentPath& impl() { return sorvex::kSerpentPaths[path()]; }
};

SORVEX_PATH_SUITE(SerpentPath, sorvex::kSerpentFamily);

}  // namespace

// Every S-box and its inverse runs in each block, so random keys of the three
// lengths and random blocks reach every input column of every round.
TEST_P(SerpentPath, AgreesWithPortableRounds) {
  std::mt19937 rng(3303);
  for (int32_t bits : {128, 192, 256}) {
    for (int k = 0; k < 20; ++k) {
      uint8_t key[32];
      for (uint8_t& b : key) b = static_cast<uint8_t>(rng());
      SERPENT_CTX ctx;
      serpent_key_setup(&ctx, key, bits);
      for (int i = 0; i < 50; ++i) {
        uint8_t a[16], b[16];
        for (uint8_t& x : a) x = static_cast<uint8_t>(rng());
        std::memcpy(b, a, 16);
        sorvex::serpent_encrypt_portable(&ctx, a);
        impl().encrypt(&ctx, b);
        ASSERT_EQ(bytes(a), bytes(b)) << "encrypt, " << bits << "-bit key " << k;
        sorvex::serpent_decrypt_portable(&ctx, a);
        impl().decrypt(&ctx, b);
        ASSERT_EQ(bytes(a), bytes(b)) << "decrypt, " << bits << "-bit key " << k;
      }
    }
  }
}

TEST(Serpent, SelfTestPassesSilently) {
  testing::internal::CaptureStdout();
  EXPECT_TRUE(serpent_self_test());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(Serpent, ShortKeysArePaddedWithOneBitAndZeros) {
  const auto key = from_hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  SERPENT_CTX ctx;
  serpent_key_setup(&ctx, key.data(), 128);
  const uint32_t want128[8] = {0x03020100, 0x07060504, 0x0b0a0908, 0x0f0e0d0c, 1, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(ctx.padded_key, want128, sizeof want128));

  // 100 bits: the top four bits of key byte 12 are dropped and bit 100 is set.
  serpent_key_setup(&ctx, key.data(), 100);
  const uint32_t want100[8] = {0x03020100, 0x07060504, 0x0b0a0908, 0x1c, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(ctx.padded_key, want100, sizeof want100));

  serpent_key_setup(&ctx, key.data(), 256);
  for (int i = 0; i < 8; ++i) {
    uint32_t w;
    std::memcpy(&w, key.data() + 4 * i, 4);
    EXPECT_EQ(ctx.padded_key[i], w) << "word " << i;
  }
}

TEST(Serpent, KeySetupOnADirtyCellGivesAFreshContext) {
  const auto key = from_hex("0123456789abcdeffedcba9876543210");
  SERPENT_CTX clean;
  std::memset(&clean, 0, sizeof clean);
  cipher_slot_serpent_key_setup(key.data(), &clean);
  for (uint8_t fill : {0x00, 0xAA, 0xFF}) {
    DirtyCell d(fill);
    cipher_slot_serpent_key_setup(key.data(), d.cell);
    EXPECT_EQ(0, std::memcmp(d.cell, &clean, sizeof clean)) << "fill " << int(fill);
  }
}

