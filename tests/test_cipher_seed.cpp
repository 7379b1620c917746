// SEED: RFC 4269 vectors, peer agreement and the in-place slot adapters.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cipher/seed.h"
#include "core/tarnix.h"

#include "slot_contract.h"
#include "test_hex.h"

#ifdef SORVEX_HAVE_PEERS
#include "peer_rc6_seed.h"
#endif

namespace {

using testhex::from_hex;

using Vector = testhex::BlockKat;

// RFC 4269 Appendix B, examples B.1 to B.4.
const Vector kVectors[] = {
    {"00000000000000000000000000000000", "000102030405060708090a0b0c0d0e0f",
     "5ebac6e0054e166819aff1cc6d346cdb"},
    {"000102030405060708090a0b0c0d0e0f", "00000000000000000000000000000000",
     "c11f22f20140505084483597e4370f43"},
    {"4706480851e61be85d74bfb3fd956185", "83a2f8a288641fb9a4e9a5cc2f131c7d",
     "ee54d13ebcae706d226bc3142cd40d4a"},
    {"28dbc3bc49ffd87dcfa509b11d422be7", "b41e6be2eba84a148e2eed84593c5ec7",
     "9b9b7bfcd1813cb95d0b3618f40f5122"},
};

std::vector<uint8_t> bytes(const uint8_t* p) { return std::vector<uint8_t>(p, p + 16); }

}  // namespace

TEST(Seed, SelfTestPasses) { EXPECT_TRUE(seed_self_test()); }

TEST(Seed, Rfc4269VectorsBothDirections) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.key);
    const auto key = from_hex(v.key), plain = from_hex(v.plain), cipher = from_hex(v.cipher);
    SEED_CTX ctx;
    seed_key_setup(&ctx, key.data());
    uint8_t buf[16];
    std::memcpy(buf, plain.data(), 16);
    seed_encrypt(buf, &ctx);
    EXPECT_EQ(bytes(buf), cipher);
    seed_decrypt(buf, &ctx);
    EXPECT_EQ(bytes(buf), plain);
  }
}

#ifdef SORVEX_HAVE_PEERS
TEST(Seed, AgreesWithPeersOnRandomKeysAndBlocks) {
  std::mt19937 rng(0x5EEDu);
  for (peer::SeedLib lib : {peer::SeedLib::openssl, peer::SeedLib::cryptopp, peer::SeedLib::botan,
                            peer::SeedLib::gcrypt, peer::SeedLib::tomcrypt}) {
    SCOPED_TRACE(peer::lib_name(lib));
    // The peer must reproduce a published vector before it is trusted.
    const auto k0 = from_hex(kVectors[3].key), p0 = from_hex(kVectors[3].plain), c0 = from_hex(kVectors[3].cipher);
    uint8_t check[16];
    ASSERT_TRUE(peer::seed_block(lib, true, k0.data(), p0.data(), check));
    ASSERT_EQ(bytes(check), c0);

    for (int n = 0; n < 300; ++n) {
      uint8_t key[16], block[16], ours[16], theirs[16];
      for (auto& b : key) b = static_cast<uint8_t>(rng());
      for (auto& b : block) b = static_cast<uint8_t>(rng());
      SEED_CTX ctx;
      seed_key_setup(&ctx, key);
      std::memcpy(ours, block, 16);
      seed_encrypt(ours, &ctx);
      ASSERT_TRUE(peer::seed_block(lib, true, key, block, theirs));
      ASSERT_EQ(0, std::memcmp(ours, theirs, 16)) << "encrypt, case " << n;
      std::memcpy(ours, block, 16);
      seed_decrypt(ours, &ctx);
      ASSERT_TRUE(peer::seed_block(lib, false, key, block, theirs));
      ASSERT_EQ(0, std::memcmp(ours, theirs, 16)) << "decrypt, case " << n;
    }
  }
}
#endif

// Adapters on an arena-like buffer: a cell at 1204 bytes from a 16-byte
// aligned base (so only 4-byte aligned) that held other data, keys and blocks
// at odd addresses; the input block ends up holding the result as well, and
// input and output may be the same block.
TEST(Seed, SlotAdaptersAreInPlaceOnDirtyCellsAndOddAddresses) {
  const auto key = from_hex(kVectors[2].key), plain = from_hex(kVectors[2].plain), cipher = from_hex(kVectors[2].cipher);
  alignas(16) static uint8_t arena[3 * TARNIX_KEY_CTX_BYTES];
  uint8_t* cell = arena + TARNIX_KEY_CTX_BYTES;
  std::mt19937 rng(11);
  for (auto& b : arena) b = static_cast<uint8_t>(rng());

  alignas(16) uint8_t buf[64];
  uint8_t* odd_key = buf + 3;
  std::memcpy(odd_key, key.data(), 16);
  cipher_slot_seed_key_setup(odd_key, cell);

  expect_block_slots(cell, cipher_slot_seed_encrypt, cipher_slot_seed_decrypt, true, plain, cipher, buf + 21, buf + 43);
}
