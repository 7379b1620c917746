// SPDX-License-Identifier: BSD-2-Clause
// CAST-256 with little-endian words, particulars: the silent self-test, the
// byte-order example, zero padding of short keys, the in-place slots against
// direct use on dirty, misaligned cells. (RFC 2612 vectors with their words
// reversed, peers and the slot contract: the cipher table in test_ciphers.cpp.)
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cipher/anubis.h"
#include "cipher/cast256.h"
#include "core/tarnix.h"

#include "core_test_support.h"

namespace {

using testhex::from_hex;
using testhex::to_hex;

// RFC 2612 Appendix A as printed, from the vector file.
std::vector<coretest::Row> rfc2612() {
  return coretest::read_table(std::string(SORVEX_VECTORS_DIR) + "/cast256.tsv");
}

struct Arena {
  alignas(16) uint8_t bytes[3 * TARNIX_KEY_CTX_BYTES];
  void* cell(int i) { return bytes + i * TARNIX_KEY_CTX_BYTES; }
};

}  // namespace

TEST(Cast256, SelfTestPassesSilently) {
  testing::internal::CaptureStdout();
  const bool ok = cast256_self_test();
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok);
  EXPECT_EQ(printed, "");
}

// The 128-bit RFC key taken as printed, all-zero block.
TEST(Cast256, ByteOrderExample) {
  const std::vector<uint8_t> key = from_hex(rfc2612()[0].at("key"));
  CAST256_CTX ctx;
  cast256_key_setup(&ctx, key.data(), 16);
  uint8_t block[16] = {0};
  cast256_encrypt(&ctx, block);
  EXPECT_EQ(to_hex(block, 16), "8be69de71f0900cfc47482636bdfce05");
}

// Short keys are zero-padded to 256 bits; every context word is written.
TEST(Cast256, ShortKeyEqualsZeroPaddedKey) {
  uint8_t key[32] = {0};
  for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(0x31 * i + 5);
  CAST256_CTX a, b;
  std::memset(&a, 0x00, sizeof a);
  std::memset(&b, 0xC3, sizeof b);
  cast256_key_setup(&a, key, 16);
  cast256_key_setup(&b, key, 32);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

// In-place adapters on dirty, 4-byte-aligned cells with blocks at odd
// addresses: input and output both end up holding the result, and input ==
// output works.
TEST(Cast256, InPlaceAdaptersOnDirtyMisalignedCells) {
  std::mt19937 rng(77);
  Arena arena;
  alignas(16) uint8_t buf[64];
  for (int trial = 0; trial < 100; ++trial) {
    uint8_t key[16], plain[16];
    for (auto& x : key) x = static_cast<uint8_t>(rng());
    for (auto& x : plain) x = static_cast<uint8_t>(rng());
    CAST256_CTX ref;
    cast256_key_setup(&ref, key, 16);
    uint8_t expect[16];
    std::memcpy(expect, plain, 16);
    cast256_encrypt(&ref, expect);

    void* cell = arena.cell(1 + trial % 2);
    if (trial % 2) {
      std::memset(cell, 0xFF, TARNIX_KEY_CTX_BYTES);
    } else {
      cipher_slot_anubis_key_setup(plain, cell);
    }
    cipher_slot_cast256_key_setup(key, cell);
    uint8_t* in = buf + 1 + trial % 7;
    uint8_t* out = buf + 33 + trial % 5;
    std::memcpy(in, plain, 16);
    cipher_slot_cast256_encrypt(cell, in, out);
    ASSERT_EQ(std::memcmp(out, expect, 16), 0);
    ASSERT_EQ(std::memcmp(in, expect, 16), 0) << "in-place adapter left its input";
    std::memset(out, 0, 16);
    cipher_slot_cast256_decrypt(cell, in, out);
    ASSERT_EQ(std::memcmp(out, plain, 16), 0);
    ASSERT_EQ(std::memcmp(in, plain, 16), 0);
    cipher_slot_cast256_encrypt(cell, in, in);
    ASSERT_EQ(std::memcmp(in, expect, 16), 0);
  }
}

