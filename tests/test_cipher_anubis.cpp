// SPDX-License-Identifier: BSD-2-Clause
// Anubis (first NESSIE submission) particulars: the 100-fold iterated NESSIE
// answers through the slots on dirty cells, key setup rewriting the whole
// record, slots against direct use on random keys, and the difference from
// the tweaked version. (The shared checks: the cipher table in test_ciphers.cpp.)
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "cipher/anubis.h"
#include "cipher/cast256.h"
#include "core/tarnix.h"

#include "core_test_support.h"

#ifdef SORVEX_HAVE_PEERS
#include "peer_block_ciphers.h"
#endif

namespace {

using testhex::from_hex;
using testhex::to_hex;

// NESSIE vectors of the first Anubis submission, with the block after 100
// encryptions, from the vector file.
std::vector<coretest::Row> nessie() {
  return coretest::read_table(std::string(SORVEX_VECTORS_DIR) + "/anubis.tsv");
}

// A key arena slice: cells at multiples of 1204 bytes from a 16-byte-aligned
// base, so odd cells are 4-byte but not 8-byte aligned.
struct Arena {
  alignas(16) uint8_t bytes[3 * TARNIX_KEY_CTX_BYTES];
  void* cell(int i) { return bytes + i * TARNIX_KEY_CTX_BYTES; }
};

}  // namespace

// Every vector through the adapters, keyed in a cell that first held junk,
// then another cipher's context: ciphertext, decryption, and 100 iterated
// encryptions with input and output the same block.
TEST(Anubis, NessieVectorsThroughAdaptersOnDirtyCells) {
  Arena arena;
  for (const coretest::Row& v : nessie()) {
    SCOPED_TRACE(v.at("name"));
    const auto key = from_hex(v.at("key")), plain = from_hex(v.at("plain")), cipher = from_hex(v.at("cipher"));
    for (int dirt = 0; dirt < 2; ++dirt) {
      void* cell = arena.cell(1);
      if (dirt == 0) {
        std::memset(cell, 0xFF, TARNIX_KEY_CTX_BYTES);
      } else {
        const uint8_t other[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
        cipher_slot_cast256_key_setup(other, cell);
      }
      cipher_slot_anubis_key_setup(key.data(), cell);
      const ANUBIS_CTX* ctx = static_cast<const ANUBIS_CTX*>(cell);
      EXPECT_EQ(ctx->key_bits, 128);
      EXPECT_EQ(ctx->rounds, 12);

      uint8_t in[16], out[16];
      std::memcpy(in, plain.data(), 16);
      cipher_slot_anubis_encrypt(cell, in, out);
      EXPECT_EQ(to_hex(out, 16), v.at("cipher"));
      EXPECT_EQ(to_hex(in, 16), v.at("plain")) << "separate-output adapter wrote its input";

      std::memcpy(in, cipher.data(), 16);
      cipher_slot_anubis_decrypt(cell, in, out);
      EXPECT_EQ(to_hex(out, 16), v.at("plain"));
      EXPECT_EQ(to_hex(in, 16), v.at("cipher"));

      uint8_t block[16];
      std::memcpy(block, plain.data(), 16);
      for (int i = 0; i < 100; ++i) cipher_slot_anubis_encrypt(cell, block, block);
      EXPECT_EQ(to_hex(block, 16), v.at("iterated100"));
      for (int i = 0; i < 100; ++i) cipher_slot_anubis_decrypt(cell, block, block);
      EXPECT_EQ(to_hex(block, 16), v.at("plain"));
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
  ASSERT_TRUE(peer::anubis_tweaked_self_test());
  const uint8_t key[16] = {0x80};
  const uint8_t zero[16] = {0};
  auto tweaked = peer::make_block_cipher("tomcrypt-tweaked", peer::Cipher::anubis_tweaked);
  ASSERT_TRUE(tweaked && tweaked->set_key(key, 16));
  uint8_t theirs[16], ours[16];
  tweaked->encrypt(zero, theirs);
  ANUBIS_CTX ctx;
  anubis_key_setup(key, &ctx);
  anubis_crypt(zero, ours, ctx.enc_round_keys, ctx.rounds);
  EXPECT_EQ(to_hex(ours, 16), nessie()[0].at("cipher"));
  EXPECT_NE(to_hex(theirs, 16), to_hex(ours, 16));
}
#endif
