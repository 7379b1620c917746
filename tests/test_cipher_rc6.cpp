// SPDX-License-Identifier: BSD-2-Clause
// RC6-32/20/b particulars: refused key lengths and bits below a whole byte.
// (Vectors, peers and slots: the cipher table in test_ciphers.cpp.)
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cipher_table.h"

namespace {

// The last published vector: a 256-bit key, enough for every length tried.
const ciphertable::Vector& long_vector() {
  static const ciphertable::Vector v = ciphertable::published("rc6").back();
  return v;
}

std::vector<uint8_t> encrypt_with(const std::vector<uint8_t>& key, int32_t key_bits, const uint8_t* in) {
  RC6_CTX ctx;
  EXPECT_EQ(rc6_key_setup(&ctx, key.data(), key_bits), 0);
  std::vector<uint8_t> out(16);
  rc6_encrypt(&ctx, in, out.data());
  return out;
}

}  // namespace

TEST(Rc6, RefusedKeyLengthsLeaveTheContextUntouched) {
  const auto& key = long_vector().key;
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
  const auto& key = long_vector().key;
  const auto& plain = long_vector().plain;
  for (int32_t whole : {128, 192, 256}) {
    SCOPED_TRACE(whole);
    const auto expected = encrypt_with(key, whole, plain.data());
    EXPECT_EQ(encrypt_with(key, whole + 2, plain.data()), expected);
    EXPECT_EQ(encrypt_with(key, whole + 7, plain.data()), expected);
  }
}

