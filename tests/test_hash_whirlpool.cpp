// SPDX-License-Identifier: BSD-2-Clause
// Whirlpool particulars: padding boundaries through the add step, adds split
// in bytes and in bits, the length counter, the slot, and on every compression
// path (portable, x86-64 assembly, AVX-512) its own check of the published
// digests and agreement with the portable path. (Vectors and peers on every
// path: the hash table in test_hashes.cpp.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hash/whirlpool.h"
#include "hash/whirlpool_impl.h"
#include "path_params.h"
#include "peer_hashes.h"
#include "test_hex.h"

namespace {

using testhex::to_hex;

std::vector<uint8_t> random_bytes(std::mt19937& rng, size_t n) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = uint8_t(rng());
  return v;
}

std::vector<uint8_t> ours(const std::vector<uint8_t>& m) {
  WHIRLPOOL_CTX ctx;
  whirlpool_init(&ctx);
  whirlpool_add(m.data(), uint32_t(m.size() * 8), &ctx);
  std::vector<uint8_t> d(64);
  whirlpool_finalize(&ctx, d.data());
  return d;
}

// Bits [from, from + n) of m (most significant bit first), packed from the top
// bit of a fresh byte string.
std::vector<uint8_t> bit_slice(const std::vector<uint8_t>& m, size_t from, size_t n) {
  std::vector<uint8_t> out((n + 7) / 8, 0);
  for (size_t i = 0; i < n; ++i) {
    const size_t b = from + i;
    if ((m[b / 8] >> (7 - b % 8)) & 1) out[i / 8] |= uint8_t(0x80 >> (i % 8));
  }
  return out;
}

std::vector<peer::NamedHash> trusted_peers() {
  const std::string abc =
      "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c"
      "7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5";
  std::vector<peer::NamedHash> good;
  for (const peer::NamedHash& p : peer::hash_peers(peer::Hash::whirlpool)) {
    uint8_t out[64];
    p.fn(reinterpret_cast<const uint8_t*>("abc"), 3, out);
    if (to_hex(out, 64) == abc) good.push_back(p);
    else ADD_FAILURE() << p.library << " Whirlpool disagrees on \"abc\"";
  }
  return good;
}

TEST(Whirlpool, SelfTestPasses) { EXPECT_TRUE(whirlpool_self_test()); }

class WhirlpoolPath : public pathtest::OnPath<sorvex::kWhirlpoolFamily> {
 protected:
  static sorvex::WhirlpoolBlocksFn blocks() { return sorvex::kWhirlpoolPaths[path()]; }

  // Whirlpool of a byte message on this path: padding with one bit, zeros
  // and the 256-bit length, compressed by the path alone.
  static std::vector<uint8_t> digest(const std::vector<uint8_t>& m) {
    std::vector<uint8_t> padded(m);
    padded.push_back(0x80);
    while (padded.size() % 64 != 32) padded.push_back(0);
    for (int i = 0; i < 24; ++i) padded.push_back(0);
    const uint64_t bits = uint64_t(m.size()) * 8;
    for (int i = 7; i >= 0; --i) padded.push_back(uint8_t(bits >> (8 * i)));
    uint64_t state[8] = {};
    blocks()(state, padded.data(), padded.size() / 64);
    std::vector<uint8_t> d(64);
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j) d[8 * i + j] = uint8_t(state[i] >> (56 - 8 * j));
    return d;
  }
};

SORVEX_PATH_SUITE(WhirlpoolPath, sorvex::kWhirlpoolFamily);

// The published digests through the message buffering, and the single padded
// block of "abc" (0x80 after the message, the 256-bit length 24 at the end)
// from the zero chaining value.
TEST_P(WhirlpoolPath, PublishedDigests) {
  EXPECT_TRUE(sorvex::whirlpool_known_answers(blocks()));
  uint8_t block[64] = {'a', 'b', 'c', 0x80};
  block[63] = 24;
  uint64_t state[8] = {};
  blocks()(state, block, 1);
  uint8_t digest[64];
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) digest[8 * i + j] = uint8_t(state[i] >> (56 - 8 * j));
  EXPECT_EQ(to_hex(digest, 64),
            "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c"
            "7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5");
}

// Random chaining values and runs of one to five blocks, from unaligned data.
TEST_P(WhirlpoolPath, AgreesWithPortableOnRandomStatesAndBlockRuns) {
  std::mt19937 rng(20261222);
  for (int trial = 0; trial < 200; ++trial) {
    const size_t n = 1 + trial % 5;
    const std::vector<uint8_t> data = random_bytes(rng, 64 * n + 1);
    uint64_t a[8], b[8];
    for (int i = 0; i < 8; ++i) a[i] = b[i] = (uint64_t(rng()) << 32) | rng();
    sorvex::whirlpool_blocks_portable(a, data.data() + 1, n);
    blocks()(b, data.data() + 1, n);
    ASSERT_EQ(0, std::memcmp(a, b, sizeof a)) << "trial " << trial;
  }
}

// 31 bytes in the last block fit with the length; 32..63 need another block;
// 64 is compressed while adding. Then random lengths.
TEST(Whirlpool, BoundariesAndRandomMessagesMatchPeers) {
  const auto peers = trusted_peers();
  ASSERT_FALSE(peers.empty());
  std::mt19937 rng(1);
  std::vector<size_t> lengths = {0, 1, 31, 32, 33, 63, 64, 65, 95, 96, 127, 128, 1000};
  for (int i = 0; i < 150; ++i) lengths.push_back(rng() % 3000);
  for (size_t len : lengths) {
    const auto m = random_bytes(rng, len);
    const std::string mine = to_hex(ours(m).data(), 64);
    for (const peer::NamedHash& p : peers) {
      uint8_t theirs[64];
      p.fn(m.data(), m.size(), theirs);
      ASSERT_EQ(mine, to_hex(theirs, 64)) << "len " << len << " vs " << p.library;
    }
  }
}

TEST(Whirlpool, SplitAddsInBytesEqualOneAdd) {
  std::mt19937 rng(2);
  for (int trial = 0; trial < 100; ++trial) {
    const auto m = random_bytes(rng, rng() % 700);
    WHIRLPOOL_CTX ctx;
    whirlpool_init(&ctx);
    size_t pos = 0;
    while (pos < m.size()) {
      const size_t piece = std::min<size_t>(m.size() - pos, rng() % 4 == 0 ? 0 : rng() % 150);
      whirlpool_add(m.data() + pos, uint32_t(piece * 8), &ctx);
      pos += piece;
    }
    uint8_t d[64];
    whirlpool_finalize(&ctx, d);
    ASSERT_EQ(std::vector<uint8_t>(d, d + 64), ours(m)) << "len " << m.size();
  }
}

// A bit string fed in pieces of arbitrary bit counts (each piece packed from
// the top bit of its own bytes) gives the digest of the whole string in one
// add. For whole-byte strings that digest is also the byte-oriented one.
TEST(Whirlpool, SplitAddsInBitsEqualOneAdd) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 200; ++trial) {
    const size_t nbits = rng() % 2000;
    const auto m = random_bytes(rng, (nbits + 7) / 8);
    const auto whole = bit_slice(m, 0, nbits);

    WHIRLPOOL_CTX one;
    whirlpool_init(&one);
    whirlpool_add(whole.data(), uint32_t(nbits), &one);
    uint8_t d1[64];
    whirlpool_finalize(&one, d1);

    WHIRLPOOL_CTX split;
    whirlpool_init(&split);
    size_t pos = 0;
    while (pos < nbits) {
      const size_t piece = std::min<size_t>(nbits - pos, rng() % 3 == 0 ? rng() % 9 : rng() % 600);
      const auto part = bit_slice(m, pos, piece);
      whirlpool_add(part.data(), uint32_t(piece), &split);
      pos += piece;
    }
    uint8_t d2[64];
    whirlpool_finalize(&split, d2);
    ASSERT_EQ(to_hex(d1, 64), to_hex(d2, 64)) << nbits << " bits";
    if (nbits % 8 == 0) {
      ASSERT_EQ(std::vector<uint8_t>(d1, d1 + 64), ours(whole)) << nbits << " bits";
    }
  }
}

// The 256-bit length field carries across bytes: 1000 adds of 8000 bits
// leave 8,000,000 = 0x7A1200 in it.
TEST(Whirlpool, LengthFieldCarries) {
  std::vector<uint8_t> run(1000, 'a');
  WHIRLPOOL_CTX ctx;
  whirlpool_init(&ctx);
  for (int i = 0; i < 1000; ++i) whirlpool_add(run.data(), 8000, &ctx);
  uint8_t expected[32] = {};
  expected[29] = 0x7A;
  expected[30] = 0x12;
  expected[31] = 0x00;
  EXPECT_EQ(to_hex(ctx.bit_length, 32), to_hex(expected, 32));
}

TEST(Whirlpool, SlotAdapterOnEmptyInput) {
  uint8_t out[80];
  std::memset(out, 0xCC, sizeof out);
  EXPECT_EQ(hash_slot_whirlpool(nullptr, 0, out), 64);
  EXPECT_EQ(to_hex(out, 64),
            "19fa61d75522a4669b44e39c1d2e1726c530232130d407f89afee0964997f7a7"
            "3e83be698b288febcf88e3e03c4f0757ea8964e59b63d93708b138cc42a66eb3");
  for (int i = 64; i < 80; ++i) EXPECT_EQ(out[i], 0xCC) << "byte " << i << " written";
}

}  // namespace
