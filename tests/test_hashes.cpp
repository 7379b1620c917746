// SPDX-License-Identifier: BSD-2-Clause
// The checks every hash function shares, over the table of the hash
// functions and each one's paths: its published vectors, split updates equal
// to one update, agreement with every peer library on boundary and random
// lengths, and the slot reading and writing only inside its buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "hash_table.h"
#include "path_params.h"

namespace {

using hashtable::Bytes;
using hashtable::HashRow;
using hashtable::Pieces;
using testhex::to_hex;

using Case = pathtest::TableCase;

bool feeds_updates(const HashRow& r) { return r.updates; }

// Every path of every hash function; with `updates_only`, only those whose
// digest goes through their update step.
std::vector<Case> cases(bool updates_only) {
  return pathtest::table_cases(hashtable::rows(), updates_only ? feeds_updates : nullptr);
}

struct Vector {
  Bytes message;
  std::string digest;
};

// The rows of the vector file for this function; `repeat` copies of the
// message make the whole message.
std::vector<Vector> vectors_of(const HashRow& row) {
  std::vector<Vector> out;
  for (const coretest::Row& r : coretest::read_table(std::string(SORVEX_VECTORS_DIR) + "/" + row.vector_file)) {
    if (r.at("function") != row.name) continue;
    const std::string text = r.at("message") == "-" ? std::string() : r.at("message");
    Vector v;
    for (unsigned long i = 0, n = std::stoul(r.at("repeat")); i < n; ++i) v.message.insert(v.message.end(), text.begin(), text.end());
    v.digest = r.at("digest");
    out.push_back(std::move(v));
  }
  return out;
}

Bytes random_bytes(std::mt19937& rng, size_t n) {
  Bytes v(n);
  for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

class Hash : public pathtest::OnTableRow<HashRow, hashtable::rows> {
 protected:
  static std::string hex_digest(const Pieces& pieces) {
    const Bytes d = row().digest(path(), pieces);
    EXPECT_EQ(d.size(), row().digest_bytes);
    return to_hex(d);
  }
};

INSTANTIATE_TEST_SUITE_P(Table, Hash, ::testing::ValuesIn(cases(false)), pathtest::table_case_name);

// Whirlpool's digest on a named path is taken from the whole message; its own
// suite splits the add step.
class HashUpdates : public Hash {};
INSTANTIATE_TEST_SUITE_P(Table, HashUpdates, ::testing::ValuesIn(cases(true)), pathtest::table_case_name);

TEST_P(Hash, PublishedVectors) {
  const std::vector<Vector> vectors = vectors_of(row());
  ASSERT_FALSE(vectors.empty());
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.message.size());
    EXPECT_EQ(hex_digest({v.message}), v.digest);
    if (row().updates && v.message.size() >= 1000) {
      // A long message also in pieces of 1000 bytes.
      Pieces pieces;
      for (size_t at = 0; at < v.message.size(); at += 1000)
        pieces.emplace_back(v.message.begin() + at, v.message.begin() + std::min(at + 1000, v.message.size()));
      EXPECT_EQ(hex_digest(pieces), v.digest);
    }
  }
}

// Updates cut at random points (empty pieces, partial blocks, several blocks)
// give the one-update digest.
TEST_P(HashUpdates, SplitUpdatesEqualOneUpdate) {
  std::mt19937 rng(7 + static_cast<unsigned>(GetParam().row));
  for (int trial = 0; trial < 100; ++trial) {
    const Bytes m = random_bytes(rng, rng() % 1200);
    Pieces pieces;
    size_t at = 0;
    while (at < m.size()) {
      const size_t n = std::min<size_t>(m.size() - at, rng() % 4 == 0 ? 0 : rng() % 300);
      pieces.emplace_back(m.begin() + at, m.begin() + at + n);
      at += n;
    }
    ASSERT_EQ(hex_digest(pieces), hex_digest({m})) << "length " << m.size();
  }
}

#ifdef SORVEX_HAVE_PEERS
// Each peer first reproduces the published vectors, which pins its variant
// and byte order to ours; then it agrees on lengths around every padding
// boundary (64- and 128-byte blocks) and on random lengths.
TEST_P(Hash, AgreesWithEveryPeer) {
  const std::vector<hashtable::Peer> peers = row().peers();
  ASSERT_FALSE(peers.empty());
  const std::vector<Vector> vectors = vectors_of(row());
  std::mt19937 rng(3 + static_cast<unsigned>(GetParam().row));
  std::vector<size_t> lengths = {0, 1, 31, 32, 33, 55, 56, 57, 63, 64, 65, 111, 112, 113, 116, 117, 118,
                                 119, 120, 127, 128, 129, 245, 246, 256, 480, 1000};
  for (int i = 0; i < 200; ++i) lengths.push_back(rng() % 3000);
  // Some libraries refuse a null pointer even for an empty message.
  const uint8_t none = 0;
  auto data_of = [&none](const Bytes& m) { return m.empty() ? &none : m.data(); };
  for (const auto& [name, peer_digest] : peers) {
    SCOPED_TRACE(name);
    Bytes theirs(row().digest_bytes);
    for (const Vector& v : vectors) {
      peer_digest(data_of(v.message), v.message.size(), theirs.data());
      ASSERT_EQ(to_hex(theirs), v.digest) << "the peer's own answer to a published vector";
    }
    for (size_t length : lengths) {
      const Bytes m = random_bytes(rng, length);
      peer_digest(data_of(m), m.size(), theirs.data());
      ASSERT_EQ(hex_digest({m}), to_hex(theirs)) << "length " << length;
    }
  }
}
#endif

// Exact-size heap buffers, so that the sanitizer build catches any read past
// the input or write past the digest; the input stays as it was, the result
// is the digest and the returned length the digest's.
TEST(HashSlots, StayInsideTheirBuffers) {
  std::mt19937 rng(11);
  for (const HashRow& r : hashtable::rows()) {
    if (r.slot == nullptr) continue;
    SCOPED_TRACE(r.name);
    for (uint32_t length = 0; length <= 300; ++length) {
      const Bytes m = random_bytes(rng, length);
      std::unique_ptr<uint8_t[]> in(new uint8_t[length == 0 ? 1 : length]);
      if (length) std::memcpy(in.get(), m.data(), length);
      std::unique_ptr<uint8_t[]> out(new uint8_t[r.digest_bytes]);
      ASSERT_EQ(r.slot(in.get(), length, out.get()), static_cast<int32_t>(r.digest_bytes));
      ASSERT_EQ(to_hex(out.get(), r.digest_bytes), to_hex(r.digest(0, {m}))) << "length " << length;
      if (length) {
        ASSERT_EQ(std::memcmp(in.get(), m.data(), length), 0) << "input changed";
      }
    }
  }
}

// The compression operations on their own: a one-block message padded here
// as its function pads it, one call, and the chaining words read out as the
// digest give the published digest.
Bytes md_block(const std::string& message, size_t block_bytes, uint8_t first_pad, bool length_big_endian) {
  Bytes b(block_bytes, 0);
  std::memcpy(b.data(), message.data(), message.size());
  b[message.size()] = first_pad;
  const uint64_t bits = 8 * message.size();
  for (int i = 0; i < 8; ++i) b[block_bytes - 8 + i] = uint8_t(bits >> (8 * (length_big_endian ? 7 - i : i)));
  return b;
}

template <typename W>
std::string words_hex(const W* words, size_t count, bool big_endian) {
  Bytes d;
  for (size_t i = 0; i < count; ++i) {
    for (size_t j = 0; j < sizeof(W); ++j) d.push_back(uint8_t(words[i] >> (8 * (big_endian ? sizeof(W) - 1 - j : j))));
  }
  return to_hex(d);
}

// SHA-1, SHA-256 and MD5: their length and words in their byte order.
template <typename C, void (*Init)(C*), void (*Process)(C*, const uint8_t*), size_t Words, bool BigEndian>
std::string processed(const std::string& m) {
  C ctx;
  Init(&ctx);
  Process(&ctx, md_block(m, 64, 0x80, BigEndian).data());
  return words_hex(ctx.state, Words, BigEndian);
}

template <void (*Compress)(uint32_t*, const uint32_t*), int Bits>
std::string ripemd_compressed(const std::string& m) {
  RIPEMD_CTX ctx;
  ripemd_init(&ctx, Bits);
  const Bytes b = md_block(m, 64, 0x80, false);
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = sorvex::load_le32(b.data() + 4 * i);
  Compress(ctx.state, x);
  return words_hex(ctx.state, Bits / 32, false);
}

template <int Bits>
std::string ripemd_processed(const std::string& m) {
  RIPEMD_CTX ctx;
  ripemd_init(&ctx, Bits);
  ripemd_process(&ctx, md_block(m, 64, 0x80, false).data());
  return words_hex(ctx.state, Bits / 32, false);
}

TEST(HashCompression, OneBlockGivesThePublishedDigest) {
  struct Operation {
    const char* operation;
    const char* function;  // its rows in the vector file
    const char* message;
    std::string (*digest)(const std::string& message);
  };
  const Operation operations[] = {
      {"sha1_process", "sha1", "abc", processed<SHA1_CTX, sha1_init, sha1_process, 5, true>},
      {"sha256_process", "sha256", "abc", processed<SHA256_CTX, sha256_init, sha256_process, 8, true>},
      {"md5_transform", "md5", "abc", processed<MD5_CTX, md5_init, md5_transform, 4, false>},
      {"ripemd_process", "ripemd128", "abc", ripemd_processed<128>},
      {"ripemd_process", "ripemd160", "abc", ripemd_processed<160>},
      {"ripemd_process", "ripemd256", "abc", ripemd_processed<256>},
      {"ripemd_process", "ripemd320", "abc", ripemd_processed<320>},
      {"ripemd128_compress", "ripemd128", "abc", ripemd_compressed<ripemd128_compress, 128>},
      {"ripemd160_compress", "ripemd160", "abc", ripemd_compressed<ripemd160_compress, 160>},
      {"ripemd256_compress", "ripemd256", "abc", ripemd_compressed<ripemd256_compress, 256>},
      {"ripemd320_compress", "ripemd320", "abc", ripemd_compressed<ripemd320_compress, 320>},
      {"whirlpool_process", "whirlpool", "abc",
       [](const std::string& m) {
         // The buffer holds the message, the padding bit and the 256-bit length.
         WHIRLPOOL_CTX ctx;
         whirlpool_init(&ctx);
         const Bytes b = md_block(m, 64, 0x80, true);
         std::memcpy(ctx.buffer, b.data(), 64);
         whirlpool_process(&ctx);
         return words_hex(ctx.state, 8, true);
       }},
      {"haval_transform", "haval256", "abcdefghijklmnopqrstuvwxyz",
       [](const std::string& m) {
         // Three passes, 256 bits: version 1, the pass count and the length in
         // the trailer, then the bit count little-endian.
         HAVAL_CTX ctx;
         haval_init(&ctx, 3, 256);
         Bytes b = md_block(m, 128, 0x01, false);
         b[118] = uint8_t(((256 & 3) << 6) | (3 << 3) | 1);
         b[119] = uint8_t(256 >> 2);
         haval_transform(ctx.state, b.data(), ctx.scratch);
         return words_hex(ctx.state, 8, false);
       }},
  };
  for (const Operation& c : operations) {
    SCOPED_TRACE(std::string(c.operation) + " " + c.function);
    std::string expected;
    for (const Vector& v : vectors_of(hashtable::row(c.function))) {
      if (std::string(v.message.begin(), v.message.end()) == c.message) expected = v.digest;
    }
    ASSERT_FALSE(expected.empty()) << "no published digest of " << c.message;
    EXPECT_EQ(c.digest(c.message), expected);
  }
}

}  // namespace
