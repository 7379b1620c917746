// Anubis (first NESSIE submission): known answers through the slot adapters,
// separate-output behaviour, dirty and misaligned cells, round trips.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "cipher/anubis.h"
#include "cipher/cast256.h"
#include "core/tarnix.h"

#include "test_hex.h"

#ifdef SORVEX_HAVE_PEERS
#include "peer_anubis_cast256.h"
#endif

namespace {

using testhex::to_hex;

void unhex(const char* s, uint8_t* out) {
  for (size_t i = 0; s[2 * i]; ++i) out[i] = static_cast<uint8_t>(std::stoi(std::string(s + 2 * i, 2), nullptr, 16));
}

// NESSIE vectors distributed with the first Anubis submission (128-bit keys).
struct Vector {
  const char* name;
  const char* key;
  const char* plain;
  const char* cipher;
  const char* iterated100;
};
const Vector kVectors[] = {
    {"set1_v0", "80000000000000000000000000000000", "00000000000000000000000000000000",
     "f06860fc6730e818f132c78af4132afe", "0dd6a9856746e6381196c1c3d0a9a678"},
    {"set1_v17", "00004000000000000000000000000000", "00000000000000000000000000000000",
     "d74c1b10c7d891f4b4591b2cdb939910", "852c1c139a0c20430c2ec7b93563b82b"},
    {"set3_v126", "7e7e7e7e7e7e7e7e7e7e7e7e7e7e7e7e", "7e7e7e7e7e7e7e7e7e7e7e7e7e7e7e7e",
     "cbd856a8f17a04d38f469b2a3c339e2c", "f994e3ac38c142e1cd295c16377038d3"},
};

// A key arena slice: cells at multiples of 1204 bytes from a 16-byte-aligned
// base, so odd cells are 4-byte but not 8-byte aligned.
struct Arena {
  alignas(16) uint8_t bytes[3 * TARNIX_KEY_CTX_BYTES];
  void* cell(int i) { return bytes + i * TARNIX_KEY_CTX_BYTES; }
};

}  // namespace

TEST(Anubis, SelfTestPasses) { EXPECT_TRUE(anubis_self_test()); }

// Every vector through the adapters, keyed in a cell that first held junk,
// then another cipher's context: ciphertext, decryption, and 100 iterated
// encryptions with input and output the same block.
TEST(Anubis, NessieVectorsThroughAdaptersOnDirtyCells) {
  Arena arena;
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.name);
    uint8_t key[16], plain[16], cipher[16], iterated[16];
    unhex(v.key, key);
    unhex(v.plain, plain);
    unhex(v.cipher, cipher);
    unhex(v.iterated100, iterated);
    for (int dirt = 0; dirt < 2; ++dirt) {
      void* cell = arena.cell(1);
      if (dirt == 0) {
        std::memset(cell, 0xFF, TARNIX_KEY_CTX_BYTES);
      } else {
        const uint8_t other[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
        cipher_slot_cast256_key_setup(other, cell);
      }
      cipher_slot_anubis_key_setup(key, cell);
      const ANUBIS_CTX* ctx = static_cast<const ANUBIS_CTX*>(cell);
      EXPECT_EQ(ctx->key_bits, 128);
      EXPECT_EQ(ctx->rounds, 12);

      uint8_t in[16], out[16];
      std::memcpy(in, plain, 16);
      cipher_slot_anubis_encrypt(cell, in, out);
      EXPECT_EQ(to_hex(out, 16), v.cipher);
      EXPECT_EQ(to_hex(in, 16), v.plain) << "separate-output adapter wrote its input";

      std::memcpy(in, cipher, 16);
      cipher_slot_anubis_decrypt(cell, in, out);
      EXPECT_EQ(to_hex(out, 16), v.plain);
      EXPECT_EQ(to_hex(in, 16), v.cipher);

      uint8_t block[16];
      std::memcpy(block, plain, 16);
      for (int i = 0; i < 100; ++i) cipher_slot_anubis_encrypt(cell, block, block);
      EXPECT_EQ(to_hex(block, 16), v.iterated100);
      for (int i = 0; i < 100; ++i) cipher_slot_anubis_decrypt(cell, block, block);
      EXPECT_EQ(to_hex(block, 16), v.plain);
    }
  }
}

// The whole record is a function of the key: a cell keyed over junk equals a
// fresh context byte for byte (unused round-key rows included).
TEST(Anubis, KeySetupRewritesTheWholeContext) {
  const uint8_t key[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                           0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
  ANUBIS_CTX a, b;
  std::memset(&a, 0x00, sizeof a);
  std::memset(&b, 0xA5, sizeof b);
  anubis_key_setup(key, &a);
  anubis_key_setup(key, &b);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

// Blocks at odd addresses, contexts in 4-byte-aligned cells, random keys:
// decryption inverts encryption, in place or not, and agrees with aligned use.
TEST(Anubis, RandomRoundTripsAtOddAddresses) {
  std::mt19937 rng(20240611);
  Arena arena;
  alignas(16) uint8_t buf[64];
  for (int trial = 0; trial < 200; ++trial) {
    uint8_t key[16], plain[16];
    for (auto& x : key) x = static_cast<uint8_t>(rng());
    for (auto& x : plain) x = static_cast<uint8_t>(rng());
    ANUBIS_CTX ref;
    anubis_key_setup(key, &ref);
    uint8_t expect[16];
    anubis_crypt(plain, expect, ref.enc_round_keys, ref.rounds);

    void* cell = arena.cell(1 + trial % 2);
    cipher_slot_anubis_key_setup(key, cell);
    uint8_t* in = buf + 1 + trial % 7;
    uint8_t* out = buf + 33 + trial % 5;
    std::memcpy(in, plain, 16);
    cipher_slot_anubis_encrypt(cell, in, out);
    ASSERT_EQ(std::memcmp(out, expect, 16), 0);
    cipher_slot_anubis_decrypt(cell, out, in);
    ASSERT_EQ(std::memcmp(in, plain, 16), 0);

    anubis_crypt(in, in, ref.enc_round_keys, ref.rounds);
    ASSERT_EQ(std::memcmp(in, expect, 16), 0);
    anubis_crypt(in, in, ref.dec_round_keys, ref.rounds);
    ASSERT_EQ(std::memcmp(in, plain, 16), 0);
  }
}

#ifdef SORVEX_HAVE_PEERS
// libtomcrypt implements the tweaked Anubis; the first version must not agree
// with it (same structure, different S-box), while the peer itself passes its
// own known answers.
TEST(Anubis, DiffersFromTheTweakedVersion) {
  ASSERT_TRUE(peer::AnubisTweaked::library_self_test());
  const uint8_t key[16] = {0x80};
  const uint8_t zero[16] = {0};
  peer::AnubisTweaked tweaked;
  ASSERT_TRUE(tweaked.set_key(key));
  uint8_t theirs[16], ours[16];
  tweaked.encrypt(zero, theirs);
  ANUBIS_CTX ctx;
  anubis_key_setup(key, &ctx);
  anubis_crypt(zero, ours, ctx.enc_round_keys, ctx.rounds);
  EXPECT_EQ(to_hex(ours, 16), "f06860fc6730e818f132c78af4132afe");
  EXPECT_NE(to_hex(theirs, 16), to_hex(ours, 16));
}
#endif
