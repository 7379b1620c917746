// SPDX-License-Identifier: BSD-2-Clause
// Twofish particulars: the silent self-test, the zero key's schedule, h for
// three and four key words against Crypto++ (through 192- and 256-bit Twofish
// assembled from twofish_h), key setup over a dirty cell. (Vectors, peers and
// slots: the cipher table in test_ciphers.cpp.)
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cipher/aes.h"
#include "cipher/twofish.h"
#include "cipher_table.h"
#include "test_hex.h"

#ifdef SORVEX_HAVE_PEERS
#include "peer_block_ciphers.h"
#endif

namespace {

using testhex::from_hex;

// ECB_TBL.TXT entries I=1 to 3, from the vector file.
const std::vector<ciphertable::Vector>& ecb_tbl() {
  static const std::vector<ciphertable::Vector> v = ciphertable::published("twofish");
  return v;
}

TEST(Twofish, SelfTestPassesSilently) {
  ::testing::internal::CaptureStdout();
  const bool ok = twofish_self_test();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok);
  EXPECT_EQ(out, "");
}

// The zero key on a dirty context: S0 = S1 = 0, key_words = 2, and the expanded
// key words of the designers' intermediate values (ecb_ival.txt, 128-bit key).
TEST(Twofish, ZeroKeySchedule) {
  TWOFISH_CTX ctx;
  std::memset(&ctx, 0xFF, sizeof ctx);
  twofish_key_setup(&ctx, ecb_tbl()[0].key.data());
  EXPECT_EQ(ctx.key_words, 2);
  EXPECT_EQ(ctx.sbox_keys[0], 0u);
  EXPECT_EQ(ctx.sbox_keys[1], 0u);
  EXPECT_EQ(ctx.subkeys[0], 0x52C54DDEu);
  EXPECT_EQ(ctx.subkeys[7], 0xCFE14BE4u);
  EXPECT_EQ(ctx.subkeys[8], 0xF98FFEF9u);
  EXPECT_EQ(ctx.subkeys[39], 0x696EA672u);
}

#ifdef SORVEX_HAVE_PEERS
// Twofish for 24- and 32-byte keys assembled from twofish_h, to reach its k = 3
// and k = 4 layers. The S-box key words come from the RS matrix product written
// out directly (the library uses the polynomial-remainder form).
uint8_t gf_mul_14d(uint8_t a, uint8_t b) {
  unsigned r = 0, x = a;
  for (; b; b >>= 1, x <<= 1) {
    if (x & 0x100) x ^= 0x14D;
    if (b & 1) r ^= x;
  }
  return static_cast<uint8_t>(r);
}

void encrypt_with_h(const uint8_t* key, int k, uint8_t* block) {
  static const uint8_t kRs[4][8] = {{0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
                                    {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
                                    {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
                                    {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03}};
  auto word = [](const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; };
  auto rotl = [](uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
  uint32_t me[4], mo[4], s[4];
  for (int i = 0; i < k; ++i) {
    me[i] = word(key + 8 * i);
    mo[i] = word(key + 8 * i + 4);
    uint32_t si = 0;
    for (int r = 0; r < 4; ++r) {
      uint8_t acc = 0;
      for (int j = 0; j < 8; ++j) acc ^= gf_mul_14d(kRs[r][j], key[8 * i + j]);
      si |= uint32_t{acc} << (8 * r);
    }
    s[k - 1 - i] = si;  // h takes S(k-1) first
  }
  uint32_t K[40];
  for (uint32_t i = 0; i < 20; ++i) {
    const uint32_t a = twofish_h(2 * i * 0x01010101u, me, k);
    const uint32_t b = rotl(twofish_h((2 * i + 1) * 0x01010101u, mo, k), 8);
    K[2 * i] = a + b;
    K[2 * i + 1] = rotl(a + 2 * b, 9);
  }
  uint32_t r[4];
  for (int i = 0; i < 4; ++i) r[i] = word(block + 4 * i) ^ K[i];
  for (int round = 0; round < 16; ++round) {
    const uint32_t t0 = twofish_h(r[0], s, k), t1 = twofish_h(rotl(r[1], 8), s, k);
    const uint32_t r2 = rotl(r[2] ^ (t0 + t1 + K[2 * round + 8]), 31);
    const uint32_t r3 = rotl(r[3], 1) ^ (t0 + 2 * t1 + K[2 * round + 9]);
    r[2] = r[0];
    r[3] = r[1];
    r[0] = r2;
    r[1] = r3;
  }
  for (int i = 0; i < 4; ++i) {
    const uint32_t c = r[(i + 2) % 4] ^ K[4 + i];
    for (int j = 0; j < 4; ++j) block[4 * i + j] = static_cast<uint8_t>(c >> (8 * j));
  }
}

TEST(Twofish, HWithThreeAndFourKeyWordsMatchesCryptopp) {
  // ECB_TBL I=1 for 192- and 256-bit keys (zero key, zero block).
  uint8_t zero_key[32] = {}, block[16] = {};
  encrypt_with_h(zero_key, 3, block);
  EXPECT_EQ(std::vector<uint8_t>(block, block + 16), from_hex("efa71f788965bd4453f860178fc19101"));
  std::memset(block, 0, 16);
  encrypt_with_h(zero_key, 4, block);
  EXPECT_EQ(std::vector<uint8_t>(block, block + 16), from_hex("57ff739d4dc92c1bd7fc01700cc8216f"));

  auto cpp = peer::make_block_cipher("cryptopp", peer::Cipher::twofish);
  ASSERT_TRUE(cpp);
  std::mt19937_64 rng(0xF15);
  for (int k : {3, 4}) {
    for (int n = 0; n < 20; ++n) {
      uint8_t key[32], ours[16], theirs[16];
      for (uint8_t& b : key) b = static_cast<uint8_t>(rng());
      for (uint8_t& b : ours) b = static_cast<uint8_t>(rng());
      std::memcpy(theirs, ours, 16);
      ASSERT_TRUE(cpp->set_key(key, static_cast<size_t>(8 * k)));
      encrypt_with_h(key, k, ours);
      cpp->encrypt(theirs);
      ASSERT_EQ(std::memcmp(ours, theirs, 16), 0) << "k=" << k << " case " << n;
    }
  }
}
#endif

struct Arena {
  alignas(16) uint8_t bytes[3 * 1204];
  void* cell(int i) { return bytes + 1204 * i; }
};

TEST(TwofishSlot, KeySetupOnDirtyCellLeavesValidContext) {
  const ciphertable::Vector& v = ecb_tbl()[2];
  TWOFISH_CTX clean{};
  twofish_key_setup(&clean, v.key.data());
  Arena arena;
  std::memset(arena.bytes, 0xFF, sizeof arena.bytes);
  // Cell 2 held an AES context; cell 1 garbage.
  aes_key_setup(static_cast<AES_CTX*>(arena.cell(2)), from_hex("000102030405060708090a0b0c0d0e0f").data(), 128);
  for (int c : {1, 2}) {
    SCOPED_TRACE(c);
    cipher_slot_twofish_key_setup(v.key.data(), arena.cell(c));
    const TWOFISH_CTX* ctx = static_cast<const TWOFISH_CTX*>(arena.cell(c));
    EXPECT_EQ(ctx->key_words, 2);
    EXPECT_EQ(std::memcmp(ctx, &clean, sizeof clean), 0);
    std::vector<uint8_t> in = v.plain, out(16);
    cipher_slot_twofish_encrypt(arena.cell(c), in.data(), out.data());
    EXPECT_EQ(out, v.cipher);
  }
}

}  // namespace
