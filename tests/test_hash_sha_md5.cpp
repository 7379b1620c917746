// SPDX-License-Identifier: BSD-2-Clause
// SHA-1, SHA-256 and MD5 particulars: the self-tests, each path's own check of
// its known answers, the 64-bit length count, the SHA-256 slot writing no byte
// past its digest. (Vectors, split updates and peers on every path: the hash
// table in test_hashes.cpp.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hash/sha_impl.h"
#include "hash/sha_md5.h"
#include "test_hex.h"

namespace {

using testhex::to_hex;

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The paths this processor runs; SHA-1 and SHA-256 have the same ones.
struct Paths {
  const char* name;
  const sorvex::Sha1Path& sha1;
  const sorvex::Sha256Path& sha256;
};

std::vector<Paths> paths() {
  std::vector<Paths> p;
  const sorvex::PathFamily& f1 = sorvex::kSha1Family;
  const sorvex::PathFamily& f256 = sorvex::kSha256Family;
  EXPECT_EQ(f1.count, f256.count);
  for (int i = 0; i < f1.count && i < f256.count; ++i) {
    EXPECT_STREQ(f1.paths[i].name, f256.paths[i].name);
    if (sorvex::cpu_has(f1.paths[i].needs)) p.push_back({f1.paths[i].name, sorvex::kSha1Paths[i], sorvex::kSha256Paths[i]});
  }
  return p;
}

std::string sha256_on(const Paths& p, const std::vector<std::string>& pieces) {
  SHA256_CTX ctx;
  uint8_t d[32];
  sha256_init(&ctx);
  for (const std::string& s : pieces)
    sorvex::sha256_update_with(p.sha256, &ctx, bytes(s), static_cast<uint32_t>(s.size()));
  sorvex::sha256_final_with(p.sha256, &ctx, d);
  return to_hex(d, 32);
}

}  // namespace

TEST(ShaMd5SelfTest, AllVectorsPass) {
  EXPECT_TRUE(sha1_self_test());
  EXPECT_TRUE(sha256_self_test());
  EXPECT_TRUE(md5_self_test());
}

TEST(ShaKnownAnswers, PathChecksPassOnEveryPath) {
  for (const Paths& p : paths()) {
    EXPECT_TRUE(sorvex::sha1_known_answers(p.sha1)) << p.name;
    EXPECT_TRUE(sorvex::sha256_known_answers(p.sha256)) << p.name;
  }
}

// The byte count is 64 bits in two words: a wrap of the low word carries into
// the high word and reaches the length field. Contexts are set as if 2^32 - 64
// bytes had been absorbed; the expected digest compresses the same last block
// by hand, with the exact bit count 8 * (2^32 + 36).
TEST(ShaMd5Updates, LowCountWordCarriesIntoHighWord) {
  const std::string tail(100, 'x');
  uint8_t last[64] = {};
  std::memcpy(last, tail.data() + 64, 36);
  last[36] = 0x80;

  SHA256_CTX c;
  sha256_init(&c);
  c.total[0] = 0xFFFFFFC0u;
  sha256_update(&c, bytes(tail), 100);
  EXPECT_EQ(c.total[0], 36u);
  EXPECT_EQ(c.total[1], 1u);
  SHA256_CTX ref = c;
  uint8_t d[32], e[32];
  sha256_final(&c, d);
  uint8_t block[64];
  std::memcpy(block, last, 64);
  const uint8_t bits256[8] = {0, 0, 0, 0x08, 0, 0, 0x01, 0x20};  // 0x8_0000_0120 big-endian
  std::memcpy(block + 56, bits256, 8);
  sha256_process(&ref, block);
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 4; ++k) e[4 * i + k] = static_cast<uint8_t>(ref.state[i] >> (24 - 8 * k));
  EXPECT_EQ(to_hex(d, 32), to_hex(e, 32));

  MD5_CTX m;
  md5_init(&m);
  m.count[0] = 0xFFFFFE00u;  // (2^32 - 64 bytes) * 8 mod 2^32, high word 7
  m.count[1] = 7;
  md5_update(&m, bytes(tail), 100);
  EXPECT_EQ(m.count[0], 36u * 8);
  EXPECT_EQ(m.count[1], 8u);
  MD5_CTX mref = m;
  md5_final(&m, d);
  std::memcpy(block, last, 64);
  const uint8_t bits_md5[8] = {0x20, 0x01, 0, 0, 0x08, 0, 0, 0};  // little-endian
  std::memcpy(block + 56, bits_md5, 8);
  md5_transform(&mref, block);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) e[4 * i + k] = static_cast<uint8_t>(mref.state[i] >> (8 * k));
  EXPECT_EQ(to_hex(d, 16), to_hex(e, 16));
}

TEST(HashSlotSha256, FixedLengthExactWritesNoOverRead) {
  std::mt19937 rng(11);
  for (uint32_t length : {0u, 1u, 55u, 56u, 64u, 256u, 480u, 1000u}) {
    // Exact-size heap buffers: AddressSanitizer reports any access past them.
    std::unique_ptr<uint8_t[]> data(new uint8_t[length ? length : 1]);
    for (uint32_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(rng());
    const std::vector<uint8_t> before(data.get(), data.get() + length);
    std::unique_ptr<uint8_t[]> out(new uint8_t[64]);
    std::memset(out.get(), 0x5C, 64);
    ASSERT_EQ(hash_slot_sha256(data.get(), length, out.get()), 32);
    for (int i = 32; i < 64; ++i) ASSERT_EQ(out[i], 0x5C) << "byte " << i << " written";
    EXPECT_EQ(std::vector<uint8_t>(data.get(), data.get() + length), before);
    const std::string msg(reinterpret_cast<const char*>(data.get()), length);
    EXPECT_EQ(to_hex(out.get(), 32), sha256_on(paths().back(), {msg}));
    std::unique_ptr<uint8_t[]> exact(new uint8_t[32]);
    ASSERT_EQ(hash_slot_sha256(data.get(), length, exact.get()), 32);
    EXPECT_EQ(std::memcmp(exact.get(), out.get(), 32), 0);
    if (length == 0) {
      EXPECT_EQ(to_hex(out.get(), 32), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    }
  }
}

