// SPDX-License-Identifier: BSD-2-Clause
// Properties of the Sorvex key schedule and its three cascade forms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <set>

#include "core_test_support.h"

using coretest::to_hex;

namespace {

const uint8_t kKey[16] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe,
                          0x2b, 0x73, 0xae, 0xf0, 0x85, 0x7d, 0x77, 0x81};

// Everything a key setup decides: slot orders, selector blocks, chain and the
// output of both electronic-codebook forms on one block.
std::string fingerprint(TARNIX_CTX& ctx, const sorvex::TarnixSlots& slots = sorvex::tarnix_default_slots()) {
  std::string s;
  for (auto fn : ctx.hash_slot)
    for (int i = 0; i < 5; ++i) if (slots.hash[i] == fn) s += char('0' + i);
  for (auto fn : ctx.encrypt_slot)
    for (int i = 0; i < 8; ++i) if (slots.encrypt[i] == fn) s += char('0' + i);
  s += " " + to_hex(ctx.selector, 16) + to_hex(ctx.selector_in, 16) + to_hex(ctx.selector_seed, 16) +
       to_hex(ctx.initial_chain, 16);
  uint8_t in[16] = {1, 2, 3}, out[16];
  TARNIX_encrypt_cascade(&ctx, in, out);
  s += " " + to_hex(out, 16);
  uint8_t in2[16] = {1, 2, 3};
  TARNIX_encrypt_max_var_cascade(&ctx, in2, out);
  s += " " + to_hex(out, 16);
  return s;
}

std::string keyed_fingerprint(const uint8_t* key, uint32_t bits, uint32_t complexity) {
  TARNIX_CTX ctx{};
  EXPECT_EQ(TARNIX_key_setup(key, &ctx, bits, complexity), 0);
  std::string s = fingerprint(ctx);
  TARNIX_release_key(&ctx);
  return s;
}

bool all_aa(const uint8_t* p) {
  for (int i = 0; i < 16; ++i) if (p[i] != 0xAA) return false;
  return true;
}

TEST(KeySchedule, ComplexityIsClamped) {
  const std::string at256 = keyed_fingerprint(kKey, 128, 256);
  for (uint32_t c : {0u, 1u, 255u}) EXPECT_EQ(keyed_fingerprint(kKey, 128, c), at256) << c;
  EXPECT_NE(keyed_fingerprint(kKey, 128, 257), at256);
  const std::string at65535 = keyed_fingerprint(kKey, 128, 65535);
  for (uint32_t c : {65536u, 4294967295u}) EXPECT_EQ(keyed_fingerprint(kKey, 128, c), at65535) << c;
}

TEST(KeySchedule, KeyLengthAndBytesAllCount) {
  // 128 and 129 bits read the same 16 bytes but differ from the first fill of W on.
  EXPECT_NE(keyed_fingerprint(kKey, 128, 256), keyed_fingerprint(kKey, 129, 256));
  // Below 8 bits no key byte is read: the bits still select the cipher.
  const uint8_t other[1] = {0xFF};
  EXPECT_EQ(keyed_fingerprint(kKey, 7, 256), keyed_fingerprint(other, 7, 256));
  EXPECT_NE(keyed_fingerprint(kKey, 0, 256), keyed_fingerprint(kKey, 7, 256));
  // A 200-byte key also adds onto the first digest: its tail beyond 128 bytes matters.
  uint8_t long_key[200], long_key2[200];
  for (int i = 0; i < 200; ++i) long_key[i] = long_key2[i] = static_cast<uint8_t>(i * 37);
  long_key2[199] ^= 1;
  EXPECT_NE(keyed_fingerprint(long_key, 1600, 256), keyed_fingerprint(long_key2, 1600, 256));
}

TEST(KeySchedule, RefusesKeysLongerThanTheWorkBuffer) {
  std::vector<uint8_t> key(513, 0x11);
  TARNIX_CTX ctx;
  std::memset(&ctx, 0x77, sizeof ctx);
  EXPECT_NE(TARNIX_key_setup(key.data(), &ctx, 4104, 256), 0);
  EXPECT_EQ(ctx.scratch, nullptr);
  EXPECT_EQ(ctx.key_arena, nullptr);
  // The longest accepted key fills the 512-byte work buffer exactly.
  EXPECT_EQ(TARNIX_key_setup(key.data(), &ctx, 4103, 256), 0);
  TARNIX_release_key(&ctx);
}

TEST(KeySchedule, LeavesPermutedConsistentTablesAndNoScratch) {
  const sorvex::TarnixSlots& initial = sorvex::tarnix_default_slots();
  for (uint8_t first = 0; first < 4; ++first) {
    uint8_t key[16];
    std::memcpy(key, kKey, 16);
    key[0] = first;
    TARNIX_CTX ctx{};
    ASSERT_EQ(TARNIX_key_setup(key, &ctx, 128, 256), 0);
    EXPECT_EQ(ctx.scratch, nullptr);
    std::set<int> hashes, ciphers;
    for (auto fn : ctx.hash_slot)
      for (int i = 0; i < 5; ++i) if (initial.hash[i] == fn) hashes.insert(i);
    EXPECT_EQ(hashes.size(), 5u);
    int master = -1;
    for (int s = 0; s < 8; ++s) {
      int found = -1;
      for (int i = 0; i < 8; ++i) if (initial.key[i] == ctx.key_slot[s]) found = i;
      ASSERT_GE(found, 0);
      EXPECT_EQ(ctx.encrypt_slot[s], initial.encrypt[found]);
      EXPECT_EQ(ctx.decrypt_slot[s], initial.decrypt[found]);
      ciphers.insert(found);
      if (ctx.master_key_fn == ctx.key_slot[s]) master = s;
    }
    EXPECT_EQ(ciphers.size(), 8u);
    ASSERT_GE(master, 0);
    EXPECT_EQ(ctx.master_encrypt_fn, ctx.encrypt_slot[master]);
    EXPECT_EQ(ctx.master_decrypt_fn, ctx.decrypt_slot[master]);
    TARNIX_release_key(&ctx);
  }
}

TEST(KeySchedule, RekeyingARecordEqualsAFreshRecord) {
  TARNIX_CTX ctx{};
  ASSERT_EQ(TARNIX_key_setup(kKey, &ctx, 128, 300), 0);
  const std::string first = fingerprint(ctx);
  TARNIX_release_key(&ctx);
  // Another key in between leaves permuted tables behind; the schedule resets them.
  const uint8_t other[3] = {9, 8, 7};
  ASSERT_EQ(TARNIX_key_setup(other, &ctx, 24, 1000), 0);
  TARNIX_release_key(&ctx);
  ASSERT_EQ(TARNIX_key_setup(kKey, &ctx, 128, 300), 0);
  EXPECT_EQ(fingerprint(ctx), first);
  TARNIX_release_key(&ctx);
}

// The schedule reads its work buffer after every block call, so whether a
// cipher slot works in place is part of the cipher: flip it for one cipher at
// a time and the keyed cipher must change.
int32_t (*g_real_block)(const void*, uint8_t*, uint8_t*);
int32_t as_in_place(const void* kc, uint8_t* in, uint8_t* out) {
  g_real_block(kc, in, out);
  std::memcpy(in, out, 16);
  return 0;
}
int32_t as_separate(const void* kc, uint8_t* in, uint8_t* out) {
  uint8_t copy[16];
  std::memcpy(copy, in, 16);
  g_real_block(kc, copy, out);
  return 0;
}
int32_t (*g_real_decrypt)(const void*, uint8_t*, uint8_t*);
int32_t as_in_place_dec(const void* kc, uint8_t* in, uint8_t* out) {
  g_real_decrypt(kc, in, out);
  std::memcpy(in, out, 16);
  return 0;
}
int32_t as_separate_dec(const void* kc, uint8_t* in, uint8_t* out) {
  uint8_t copy[16];
  std::memcpy(copy, in, 16);
  g_real_decrypt(kc, copy, out);
  return 0;
}

TEST(KeySchedule, SlotInPlaceBehaviourIsPartOfTheCipher) {
  const sorvex::TarnixSlots& initial = sorvex::tarnix_default_slots();
  const bool in_place[8] = {false, true, false, false, true, true, true, true};
  TARNIX_CTX ctx{};
  ASSERT_EQ(sorvex::tarnix_key_setup_with_slots(kKey, &ctx, 128, 256, initial), 0);
  const std::string reference = fingerprint(ctx, initial);
  TARNIX_release_key(&ctx);
  for (int c = 0; c < 8; ++c) {
    // The adapter behaves as its row says...
    alignas(4) uint8_t cell[TARNIX_KEY_CTX_BYTES];
    initial.key[c](kKey, cell);
    uint8_t in[16] = {5, 4, 3}, before[16], out[16];
    std::memcpy(before, in, 16);
    initial.encrypt[c](cell, in, out);
    EXPECT_EQ(std::memcmp(in, out, 16) == 0, in_place[c]) << c;
    EXPECT_EQ(std::memcmp(in, before, 16) == 0, !in_place[c]) << c;
    // ...and the other behaviour gives another cipher.
    sorvex::TarnixSlots flipped = initial;
    g_real_block = initial.encrypt[c];
    g_real_decrypt = initial.decrypt[c];
    flipped.encrypt[c] = in_place[c] ? as_separate : as_in_place;
    flipped.decrypt[c] = in_place[c] ? as_separate_dec : as_in_place_dec;
    ASSERT_EQ(sorvex::tarnix_key_setup_with_slots(kKey, &ctx, 128, 256, flipped), 0);
    EXPECT_NE(fingerprint(ctx, flipped), reference) << "cipher " << c;
    TARNIX_release_key(&ctx);
  }
}

TEST(KeySchedule, ScratchFillMakesTheKeyIndependentOfTheHeap) {
  // This key takes sub-keys from scratch bytes that no digest wrote at
  // complexity 256 (a row of the sample vectors).
  const std::vector<uint8_t> key = coretest::from_hex("965ca70d6af450b09fde835acf3c7c2c");
  sorvex::TarnixKeyStats stats{};
  TARNIX_CTX ctx{};
  ASSERT_EQ(sorvex::tarnix_key_setup_with_slots(key.data(), &ctx, 128, 256, sorvex::tarnix_default_slots(), &stats), 0);
  ASSERT_GT(stats.unwritten_reads, 0u);
  const std::string clean = fingerprint(ctx);
  TARNIX_release_key(&ctx);
  for (uint8_t dirt : {0x00, 0x5C, 0xFF}) {
    void* p = std::malloc(TARNIX_SCRATCH_BYTES);
    std::memset(p, dirt, TARNIX_SCRATCH_BYTES);
    std::free(p);
    ASSERT_EQ(TARNIX_key_setup(key.data(), &ctx, 128, 256), 0);
    EXPECT_EQ(fingerprint(ctx), clean) << int(dirt);
    TARNIX_release_key(&ctx);
  }
}

class Cascades : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TARNIX_key_setup(kKey, &ctx_, 128, 256), 0); }
  void TearDown() override { TARNIX_release_key(&ctx_); }
  TARNIX_CTX ctx_{};
  std::mt19937 rng_{12345};
  void random_block(uint8_t* b) { for (int i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(rng_()); }
};

TEST_F(Cascades, EachFormInvertsItsTwinAndWipesItsInput) {
  using Op = void (*)(TARNIX_CTX*, uint8_t*, uint8_t*);
  const struct { Op enc, dec; } forms[] = {{TARNIX_encrypt_cascade, TARNIX_decrypt_cascade},
                                           {TARNIX_encrypt_max_var_cascade, TARNIX_decrypt_max_var_cascade}};
  for (const auto& form : forms) {
    for (int n = 0; n < 50; ++n) {
      uint8_t plain[16], in[16], cipher[16], back[16];
      random_block(plain);
      std::memcpy(in, plain, 16);
      form.enc(&ctx_, in, cipher);
      EXPECT_TRUE(all_aa(in));
      EXPECT_NE(std::memcmp(cipher, plain, 16), 0);
      form.dec(&ctx_, cipher, back);
      EXPECT_TRUE(all_aa(cipher));
      EXPECT_EQ(std::memcmp(back, plain, 16), 0);
    }
  }
  // The fixed form is a codebook: the same block always gives the same output.
  uint8_t a[16] = {7}, b[16] = {7}, out_a[16], out_b[16];
  TARNIX_encrypt_cascade(&ctx_, a, out_a);
  TARNIX_encrypt_cascade(&ctx_, b, out_b);
  EXPECT_EQ(std::memcmp(out_a, out_b, 16), 0);
}

TEST_F(Cascades, ChainedFormRoundTripsOnlyFromTheSameStart) {
  constexpr int kBlocks = 40;
  uint8_t plain[kBlocks][16], cipher[kBlocks][16];
  for (auto& p : plain) random_block(p);
  std::memcpy(plain[1], plain[0], 16);  // the same block twice in a row
  TARNIX_CBC_start(&ctx_, 0);
  for (int i = 0; i < kBlocks; ++i) {
    uint8_t in[16];
    std::memcpy(in, plain[i], 16);
    TARNIX_CBC_encrypt_cascade(&ctx_, in, cipher[i]);
    EXPECT_TRUE(all_aa(in));
  }
  EXPECT_EQ(ctx_.block_counter, uint64_t{kBlocks});
  EXPECT_NE(std::memcmp(cipher[0], cipher[1], 16), 0);

  auto decrypt_all = [&](uint64_t start, const uint8_t (*ct)[16], uint8_t (*out)[16]) {
    TARNIX_CBC_start(&ctx_, start);
    for (int i = 0; i < kBlocks; ++i) {
      uint8_t in[16];
      std::memcpy(in, ct[i], 16);
      TARNIX_CBC_decrypt_cascade(&ctx_, in, out[i]);
      EXPECT_TRUE(all_aa(in));
    }
  };
  uint8_t back[kBlocks][16];
  decrypt_all(0, cipher, back);
  EXPECT_EQ(std::memcmp(back, plain, sizeof plain), 0);
  for (uint64_t other : {uint64_t{1}, uint64_t{127}}) {
    decrypt_all(other, cipher, back);
    EXPECT_NE(std::memcmp(back[0], plain[0], 16), 0) << other;
  }

  // A flipped ciphertext bit garbles its block, flips the same bit in the next
  // and leaves the rest intact.
  uint8_t damaged[kBlocks][16];
  std::memcpy(damaged, cipher, sizeof cipher);
  damaged[10][3] ^= 0x20;
  decrypt_all(0, damaged, back);
  for (int i = 0; i < kBlocks; ++i) {
    if (i == 10) {
      EXPECT_NE(std::memcmp(back[i], plain[i], 16), 0);
    } else if (i == 11) {
      uint8_t expected[16];
      std::memcpy(expected, plain[i], 16);
      expected[3] ^= 0x20;
      EXPECT_EQ(std::memcmp(back[i], expected, 16), 0);
    } else {
      EXPECT_EQ(std::memcmp(back[i], plain[i], 16), 0) << i;
    }
  }
}

TEST_F(Cascades, ChainedCounterWrapsAndNullContextIsIgnored) {
  TARNIX_CBC_start(&ctx_, ~uint64_t{0});
  uint8_t in[16] = {1}, out[16];
  TARNIX_CBC_encrypt_cascade(&ctx_, in, out);
  EXPECT_EQ(ctx_.block_counter, 0u);
  // The block after the wrap has the selector of block 0.
  uint8_t selector_after_wrap[16], in2[16] = {2};
  TARNIX_CBC_encrypt_cascade(&ctx_, in2, out);
  std::memcpy(selector_after_wrap, ctx_.selector, 16);
  TARNIX_CBC_start(&ctx_, 0);
  uint8_t in3[16] = {3};
  TARNIX_CBC_encrypt_cascade(&ctx_, in3, out);
  EXPECT_EQ(std::memcmp(ctx_.selector, selector_after_wrap, 16), 0);

  uint8_t block[16] = {4}, untouched[16] = {4}, result[16] = {};
  TARNIX_CBC_encrypt_cascade(nullptr, block, result);
  TARNIX_CBC_decrypt_cascade(nullptr, block, result);
  EXPECT_EQ(std::memcmp(block, untouched, 16), 0);
}

TEST(CipherSelfTest, Passes) { EXPECT_TRUE(TARNIX_self_test()); }

}  // namespace
