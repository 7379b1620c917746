// RC6-32/20/b: published vectors, key-length handling, peer agreement and the
// separate-output slot adapters.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cipher/rc6.h"
#include "core/tarnix.h"

#include "slot_contract.h"
#include "test_hex.h"

#ifdef SORVEX_HAVE_PEERS
#include "peer_rc6_seed.h"
#endif

namespace {

using testhex::from_hex;

using Vector = testhex::BlockKat;

// All six test vectors of the RC6 submission (zero and non-zero keys of 128,
// 192 and 256 bits).
const Vector kVectors[] = {
    {"00000000000000000000000000000000", "00000000000000000000000000000000",
     "8fc3a53656b1f778c129df4e9848a41e"},
    {"0123456789abcdef0112233445566778", "02132435465768798a9bacbdcedfe0f1",
     "524e192f4715c6231f51f6367ea43f18"},
    {"000000000000000000000000000000000000000000000000", "00000000000000000000000000000000",
     "6cd61bcb190b30384e8a3f168690ae82"},
    {"0123456789abcdef0112233445566778899aabbccddeeff0", "02132435465768798a9bacbdcedfe0f1",
     "688329d019e505041e52e92af95291d4"},
    {"0000000000000000000000000000000000000000000000000000000000000000",
     "00000000000000000000000000000000", "8f5fbd0510d15fa893fa3fda6e857ec2"},
    {"0123456789abcdef0112233445566778899aabbccddeeff01032547698badcfe",
     "02132435465768798a9bacbdcedfe0f1", "c8241816f0d7e48920ad16a1674e5d48"},
};

std::vector<uint8_t> encrypt_with(const std::vector<uint8_t>& key, int32_t key_bits, const uint8_t* in) {
  RC6_CTX ctx;
  EXPECT_EQ(rc6_key_setup(&ctx, key.data(), key_bits), 0);
  std::vector<uint8_t> out(16);
  rc6_encrypt(&ctx, in, out.data());
  return out;
}

}  // namespace

TEST(Rc6, SelfTestPasses) { EXPECT_TRUE(rc6_self_test()); }

TEST(Rc6, PublishedVectorsBothDirectionsSeparateAndInPlace) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.key);
    const auto key = from_hex(v.key), plain = from_hex(v.plain), cipher = from_hex(v.cipher);
    RC6_CTX ctx;
    ASSERT_EQ(rc6_key_setup(&ctx, key.data(), static_cast<int32_t>(key.size() * 8)), 0);

    uint8_t out[16];
    rc6_encrypt(&ctx, plain.data(), out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), cipher);
    rc6_decrypt(&ctx, cipher.data(), out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), plain);

    uint8_t buf[16];
    std::memcpy(buf, plain.data(), 16);
    rc6_encrypt(&ctx, buf, buf);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 16), cipher);
    rc6_decrypt(&ctx, buf, buf);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 16), plain);
  }
}

TEST(Rc6, RefusedKeyLengthsLeaveTheContextUntouched) {
  const auto key = from_hex(kVectors[5].key);  // 32 bytes, enough for every length tried
  for (int32_t bits : {0, 8, 64, 120, 127, 136, 160, 200, 255, 264, 512, -128, -1}) {
    SCOPED_TRACE(bits);
    RC6_CTX ctx;
    std::memset(&ctx, 0x5C, sizeof ctx);
    EXPECT_EQ(rc6_key_setup(&ctx, key.data(), bits), -22);
    const RC6_CTX* p = &ctx;
    for (size_t i = 0; i < sizeof ctx; ++i) ASSERT_EQ(reinterpret_cast<const uint8_t*>(p)[i], 0x5C);
  }
}

TEST(Rc6, BitsBeyondTheLastWholeByteAreIgnored) {
  const auto key = from_hex(kVectors[5].key);
  const auto plain = from_hex(kVectors[5].plain);
  for (int32_t whole : {128, 192, 256}) {
    SCOPED_TRACE(whole);
    const auto expected = encrypt_with(key, whole, plain.data());
    EXPECT_EQ(encrypt_with(key, whole + 2, plain.data()), expected);
    EXPECT_EQ(encrypt_with(key, whole + 7, plain.data()), expected);
  }
}

#ifdef SORVEX_HAVE_PEERS
TEST(Rc6, AgreesWithPeersOnRandomKeysAndBlocks) {
  std::mt19937 rng(0x52433621u);
  for (peer::Rc6Lib lib : {peer::Rc6Lib::cryptopp, peer::Rc6Lib::tomcrypt}) {
    SCOPED_TRACE(peer::lib_name(lib));
    // The peer must reproduce a published vector before it is trusted.
    const auto k0 = from_hex(kVectors[1].key), p0 = from_hex(kVectors[1].plain), c0 = from_hex(kVectors[1].cipher);
    uint8_t check[16];
    ASSERT_TRUE(peer::rc6_block(lib, true, k0.data(), k0.size(), p0.data(), check));
    ASSERT_EQ(std::vector<uint8_t>(check, check + 16), c0);

    for (int n = 0; n < 300; ++n) {
      const size_t key_len = 16 + 8 * (n % 3);
      std::vector<uint8_t> key(key_len), block(16);
      for (auto& b : key) b = static_cast<uint8_t>(rng());
      for (auto& b : block) b = static_cast<uint8_t>(rng());
      RC6_CTX ctx;
      ASSERT_EQ(rc6_key_setup(&ctx, key.data(), static_cast<int32_t>(key_len * 8)), 0);
      uint8_t ours[16], theirs[16];
      rc6_encrypt(&ctx, block.data(), ours);
      ASSERT_TRUE(peer::rc6_block(lib, true, key.data(), key_len, block.data(), theirs));
      ASSERT_EQ(0, std::memcmp(ours, theirs, 16)) << "encrypt, case " << n;
      rc6_decrypt(&ctx, block.data(), ours);
      ASSERT_TRUE(peer::rc6_block(lib, false, key.data(), key_len, block.data(), theirs));
      ASSERT_EQ(0, std::memcmp(ours, theirs, 16)) << "decrypt, case " << n;
    }
  }
}
#endif

// Adapters on an arena-like buffer: a cell at 1204 bytes from a 16-byte
// aligned base (so only 4-byte aligned) that held other data, keys and blocks
// at odd addresses, input left unchanged, input and output the same block.
TEST(Rc6, SlotAdaptersAreSeparateOutputOnDirtyCellsAndOddAddresses) {
  const auto key = from_hex(kVectors[1].key), plain = from_hex(kVectors[1].plain), cipher = from_hex(kVectors[1].cipher);
  alignas(16) static uint8_t arena[3 * TARNIX_KEY_CTX_BYTES];
  uint8_t* cell = arena + TARNIX_KEY_CTX_BYTES;
  std::mt19937 rng(7);
  for (auto& b : arena) b = static_cast<uint8_t>(rng());

  alignas(16) uint8_t buf[64];
  uint8_t* odd_key = buf + 1;
  std::memcpy(odd_key, key.data(), 16);
  cipher_slot_rc6_key_setup(odd_key, cell);

  expect_block_slots(cell, cipher_slot_rc6_encrypt, cipher_slot_rc6_decrypt, false, plain, cipher, buf + 19, buf + 37);
}
