// CAST-256 with little-endian words: RFC 2612 vectors (bytes reversed per
// word), the byte-order example, differential tests against Crypto++ and Botan,
// in-place adapters, dirty and misaligned cells.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cipher/anubis.h"
#include "cipher/cast256.h"
#include "core/tarnix.h"

#include "test_hex.h"

#ifdef SORVEX_HAVE_PEERS
#include "peer_anubis_cast256.h"
#endif

namespace {

using testhex::from_hex;
using testhex::to_hex;

// Reverses the bytes inside every 4-byte group: RFC 2612 order <-> ours.
std::vector<uint8_t> swap_words(std::vector<uint8_t> v) {
  for (size_t i = 0; i + 4 <= v.size(); i += 4) {
    std::swap(v[i], v[i + 3]);
    std::swap(v[i + 1], v[i + 2]);
  }
  return v;
}

// RFC 2612 Appendix A, plaintext all zero, printed in the RFC's byte order.
struct RfcVector {
  const char* key;
  const char* cipher;
};
const RfcVector kRfc[] = {
    {"2342bb9efa38542c0af75647f29f615d", "c842a08972b43d20836c91d1b7530f6b"},
    {"2342bb9efa38542cbed0ac83940ac298bac77a7717942863", "1b386c0210dcadcbdd0e41aa08a7a7e8"},
    {"2342bb9efa38542cbed0ac83940ac2988d7c47ce264908461cc1b5137ae6b604",
     "4f6a2038286897b9c9870136553317fa"},
};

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

TEST(Cast256, Rfc2612VectorsWithWordBytesReversed) {
  for (const RfcVector& v : kRfc) {
    SCOPED_TRACE(v.key);
    const std::vector<uint8_t> key = swap_words(from_hex(v.key));
    CAST256_CTX ctx;
    ASSERT_EQ(cast256_key_setup(&ctx, key.data(), static_cast<int32_t>(key.size())), 0);
    uint8_t block[16] = {0};
    cast256_encrypt(&ctx, block);
    const std::vector<uint8_t> rfc_order = swap_words(std::vector<uint8_t>(block, block + 16));
    EXPECT_EQ(to_hex(rfc_order.data(), 16), v.cipher);
    cast256_decrypt(&ctx, block);
    EXPECT_EQ(to_hex(block, 16), std::string(32, '0'));
  }
}

// The 128-bit RFC key taken as printed, all-zero block.
TEST(Cast256, ByteOrderExample) {
  const std::vector<uint8_t> key = from_hex(kRfc[0].key);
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

#ifdef SORVEX_HAVE_PEERS
class Cast256Peer : public testing::TestWithParam<peer::Cast256Lib> {};

// The peer first reproduces RFC 2612 as printed; then random keys of every
// allowed length and random blocks agree in both directions once the word
// byte order is converted.
TEST_P(Cast256Peer, MatchesRfcThenAgreesOnRandomInputs) {
  peer::Cast256 theirs(GetParam());
  for (const RfcVector& v : kRfc) {
    const std::vector<uint8_t> key = from_hex(v.key);
    theirs.set_key(key.data(), key.size());
    uint8_t zero[16] = {0}, out[16];
    theirs.encrypt(zero, out);
    ASSERT_EQ(to_hex(out, 16), v.cipher) << "peer disagrees with RFC 2612";
  }
  std::mt19937 rng(GetParam() == peer::Cast256Lib::cryptopp ? 1 : 2);
  for (int trial = 0; trial < 500; ++trial) {
    const size_t len = 16 + 4 * (trial % 5);
    std::vector<uint8_t> key(len), block(16);
    for (auto& x : key) x = static_cast<uint8_t>(rng());
    for (auto& x : block) x = static_cast<uint8_t>(rng());
    CAST256_CTX ctx;
    cast256_key_setup(&ctx, key.data(), static_cast<int32_t>(len));
    const std::vector<uint8_t> rkey = swap_words(key);
    theirs.set_key(rkey.data(), len);

    uint8_t ours[16];
    std::memcpy(ours, block.data(), 16);
    cast256_encrypt(&ctx, ours);
    const std::vector<uint8_t> rin = swap_words(block);
    uint8_t expect[16];
    theirs.encrypt(rin.data(), expect);
    ASSERT_EQ(to_hex(swap_words(std::vector<uint8_t>(ours, ours + 16)).data(), 16), to_hex(expect, 16))
        << "encrypt, trial " << trial;

    std::memcpy(ours, block.data(), 16);
    cast256_decrypt(&ctx, ours);
    theirs.decrypt(rin.data(), expect);
    ASSERT_EQ(to_hex(swap_words(std::vector<uint8_t>(ours, ours + 16)).data(), 16), to_hex(expect, 16))
        << "decrypt, trial " << trial;
  }
}

INSTANTIATE_TEST_SUITE_P(Peers, Cast256Peer,
                         testing::Values(peer::Cast256Lib::cryptopp, peer::Cast256Lib::botan),
                         [](const testing::TestParamInfo<peer::Cast256Lib>& i) {
                           return std::string(i.param == peer::Cast256Lib::cryptopp ? "cryptopp" : "botan");
                         });
#endif
