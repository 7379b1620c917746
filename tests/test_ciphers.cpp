// SPDX-License-Identifier: BSD-2-Clause
// The checks every block cipher shares, over the table of the eight ciphers
// and each cipher's paths: its self-test, its published vectors in both
// directions (apart and in place), agreement with every peer library on
// random keys of each length and random blocks, and the block slots' contract
// on a dirty, only 4-byte aligned key cell with blocks at odd addresses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cipher_table.h"
#include "path_params.h"
#include "slot_contract.h"

namespace {

using ciphertable::CipherRow;
using ciphertable::Ctx;
using testhex::from_hex;

using Case = pathtest::TableCase;

bool has_named_paths(const CipherRow& r) { return r.family != nullptr; }

// Every path of every cipher; with `named_paths_only`, only the ciphers of several paths.
std::vector<Case> cases(bool named_paths_only) {
  return pathtest::table_cases(ciphertable::rows(), named_paths_only ? has_named_paths : nullptr);
}

using ciphertable::Vector;

std::vector<Vector> vectors_of(const CipherRow& row) { return ciphertable::published(row); }

std::vector<uint8_t> bytes(const uint8_t* p) { return std::vector<uint8_t>(p, p + 16); }

class Cipher : public pathtest::OnTableRow<CipherRow, ciphertable::rows> {
 protected:
};

INSTANTIATE_TEST_SUITE_P(Table, Cipher, ::testing::ValuesIn(cases(false)), pathtest::table_case_name);

// The known answers each named path runs before it may be chosen.
class CipherPath : public Cipher {};
INSTANTIATE_TEST_SUITE_P(Table, CipherPath, ::testing::ValuesIn(cases(true)), pathtest::table_case_name);

TEST_P(CipherPath, KnownAnswersOfTheChoicePass) { EXPECT_TRUE(row().family->paths[path()].known_answers()); }

TEST_P(Cipher, PublishedVectorsBothDirectionsApartAndInPlace) {
  const CipherRow& r = row();
  const std::vector<Vector> vectors = vectors_of(r);
  ASSERT_FALSE(vectors.empty());
  for (const Vector& v : vectors) {
    SCOPED_TRACE(testhex::to_hex(v.key));
    Ctx ctx;
    std::memset(ctx.bytes, 0xC3, sizeof ctx.bytes);
    r.key_setup(path(), &ctx, v.key.data(), v.key.size());
    uint8_t out[16], buf[16];
    r.encrypt(path(), &ctx, v.plain.data(), out);
    EXPECT_EQ(bytes(out), v.cipher);
    r.decrypt(path(), &ctx, v.cipher.data(), out);
    EXPECT_EQ(bytes(out), v.plain);
    std::memcpy(buf, v.plain.data(), 16);
    r.encrypt(path(), &ctx, buf, buf);
    EXPECT_EQ(bytes(buf), v.cipher);
    r.decrypt(path(), &ctx, buf, buf);
    EXPECT_EQ(bytes(buf), v.plain);
  }
}

// Decryption inverts encryption for random keys of every length, with the
// blocks at odd addresses, and writes no byte beside them.
TEST_P(Cipher, RandomRoundTripsAtOddAddresses) {
  const CipherRow& r = row();
  std::mt19937 rng(0xC1F3u + static_cast<unsigned>(GetParam().row));
  alignas(16) uint8_t buf[64];
  for (size_t key_len : r.key_bytes) {
    for (int n = 0; n < 8; ++n) {
      uint8_t key[32];
      for (uint8_t& b : key) b = static_cast<uint8_t>(rng());
      Ctx ctx;
      r.key_setup(path(), &ctx, key, key_len);
      std::memset(buf, 0x5A, sizeof buf);
      uint8_t* in = buf + 1 + n;
      uint8_t* out = buf + 33 + (n % 3);
      for (int i = 0; i < 16; ++i) in[i] = static_cast<uint8_t>(rng());
      const std::vector<uint8_t> plain = bytes(in);
      r.encrypt(path(), &ctx, in, out);
      EXPECT_NE(bytes(out), plain);
      r.decrypt(path(), &ctx, out, out);
      ASSERT_EQ(bytes(out), plain) << key_len << "-byte key, case " << n;
      // Nothing outside the two blocks is written.
      for (size_t i = 0; i < sizeof buf; ++i) {
        const bool in_block = (buf + i >= in && buf + i < in + 16) || (buf + i >= out && buf + i < out + 16);
        if (!in_block) {
          ASSERT_EQ(buf[i], 0x5A) << "byte " << i;
        }
      }
    }
  }
}

#ifdef SORVEX_HAVE_PEERS
// Each peer first reproduces the published vectors whose key length it takes
// (which pins its byte order to ours), then agrees on random keys of every
// length and random blocks in both directions.
bool has_peers(const CipherRow& r) { return !r.peers().empty(); }

// Anubis has no row here: no peer library has its first version.
class CipherPeers : public Cipher {};
INSTANTIATE_TEST_SUITE_P(Table, CipherPeers, ::testing::ValuesIn(pathtest::table_cases(ciphertable::rows(), has_peers)),
                         pathtest::table_case_name);

TEST_P(CipherPeers, AgreeOnRandomKeysAndBlocks) {
  const CipherRow& r = row();
  const std::vector<ciphertable::Peer> peers = r.peers();
  const std::vector<Vector> vectors = vectors_of(r);
  std::mt19937 rng(0x9EE2u + static_cast<unsigned>(GetParam().row));
  for (const auto& [name, peer_block] : peers) {
    SCOPED_TRACE(name);
    int reproduced = 0;
    for (const Vector& v : vectors) {
      uint8_t out[16];
      if (!peer_block(true, v.key.data(), v.key.size(), v.plain.data(), out)) continue;
      ASSERT_EQ(bytes(out), v.cipher) << "the peer's own answer to a published vector";
      ++reproduced;
    }
    ASSERT_GT(reproduced, 0) << "the peer took none of the published keys";
    // About 300 cases a peer, at least 12 a key length.
    const int per_length = std::max(12, 300 / static_cast<int>(r.key_bytes.size()));
    int compared = 0;
    size_t lengths_compared = 0;
    for (size_t key_len : r.key_bytes) {
      const int before = compared;
      for (int n = 0; n < per_length; ++n) {
        uint8_t key[32], block[16], ours[16], theirs[16];
        for (uint8_t& b : key) b = static_cast<uint8_t>(rng());
        for (uint8_t& b : block) b = static_cast<uint8_t>(rng());
        Ctx ctx;
        r.key_setup(path(), &ctx, key, key_len);
        if (!peer_block(true, key, key_len, block, theirs)) break;  // a length this peer refuses
        r.encrypt(path(), &ctx, block, ours);
        ASSERT_EQ(bytes(ours), bytes(theirs)) << key_len << "-byte key, encrypt " << n;
        ASSERT_TRUE(peer_block(false, key, key_len, block, theirs));
        r.decrypt(path(), &ctx, block, ours);
        ASSERT_EQ(bytes(ours), bytes(theirs)) << key_len << "-byte key, decrypt " << n;
        ++compared;
      }
      if (compared > before) ++lengths_compared;
    }
    // Every peer takes at least the lengths 16, 24 and 32 where the cipher has them.
    EXPECT_GE(lengths_compared, std::min<size_t>(3, r.key_bytes.size()));
  }
}
#endif

// The slots as the key schedule uses them: a cell 1204 bytes into an arena
// that held other bytes (so only 4-byte aligned), the key at an odd address,
// blocks at odd addresses, the result in the output block, and in the input
// block too exactly for the in-place ciphers.
TEST(CipherSlots, ContractOnDirtyOddlyAlignedCells) {
  for (const CipherRow& r : ciphertable::rows()) {
    SCOPED_TRACE(r.name);
    const std::vector<Vector> vectors = vectors_of(r);
    const Vector* v16 = nullptr;
    for (const Vector& v : vectors) {
      if (v.key.size() == 16 && v16 == nullptr) v16 = &v;
    }
    ASSERT_NE(v16, nullptr) << "a published vector with a 128-bit key";
    for (uint8_t fill : {0x00, 0xAA, 0xFF}) {
      alignas(16) static uint8_t arena[3 * TARNIX_KEY_CTX_BYTES];
      std::mt19937 rng(fill);
      for (uint8_t& b : arena) b = fill == 0xAA ? static_cast<uint8_t>(rng()) : fill;
      uint8_t* cell = arena + TARNIX_KEY_CTX_BYTES;
      alignas(16) uint8_t buf[80];
      std::memcpy(buf + 1, v16->key.data(), 16);
      r.slot_key(buf + 1, cell);
      expect_block_slots(cell, r.slot_encrypt, r.slot_decrypt, r.in_place, v16->plain, v16->cipher, buf + 21,
                         buf + 43);
    }
  }
}

TEST(Ciphers, SelfTestsPass) {
  for (const CipherRow& r : ciphertable::rows()) EXPECT_TRUE(r.self_test->run()) << r.name;
}

}  // namespace
