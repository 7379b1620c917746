// SPDX-License-Identifier: BSD-2-Clause
// Camellia particulars: which setup each key length takes (the 192-bit form),
// key setup over a dirty cell. (Vectors and peers on every path, and the
// slots: the cipher table in test_ciphers.cpp.)
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cipher/camellia.h"
#include "cipher/camellia_impl.h"
#include "core/tarnix.h"

#include "cipher_table.h"
#include "test_hex.h"

namespace {

using testhex::from_hex;

std::vector<uint8_t> bytes(const uint8_t* p, size_t n = 16) { return std::vector<uint8_t>(p, p + n); }

// RFC 3713 Appendix A, from the vector file: 128-, 192- and 256-bit keys.
const std::vector<ciphertable::Vector>& rfc3713() {
  static const std::vector<ciphertable::Vector> v = ciphertable::published("camellia");
  return v;
}

struct DirtyCell {
  alignas(16) uint8_t arena[3 * TARNIX_KEY_CTX_BYTES];
  uint8_t* cell = arena + TARNIX_KEY_CTX_BYTES;  // 4-byte aligned only
  explicit DirtyCell(uint8_t fill) { std::memset(arena, fill, sizeof arena); }
};

}  // namespace

TEST(Camellia, KeyLengthsChooseTheirSetup) {
  const auto key = rfc3713()[2].key;
  // 192 bits: KR is the last 64 key bits followed by their complement.
  uint8_t k256[32];
  std::memcpy(k256, key.data(), 24);
  for (int i = 0; i < 8; ++i) k256[24 + i] = static_cast<uint8_t>(~key[16 + i]);
  CAMELLIA_KEY_TABLE a, b;
  std::memset(a, 0x11, sizeof a);
  std::memset(b, 0x22, sizeof b);
  camellia_key_setup(192, key.data(), a);
  camellia_setup_256(k256, b);
  EXPECT_EQ(0, std::memcmp(a, b, sizeof a));

  camellia_key_setup(128, key.data(), a);
  camellia_setup_128(key.data(), b);
  EXPECT_EQ(0, std::memcmp(a, b, 52 * 4));

  // Any other length leaves the table alone.
  std::memcpy(b, a, sizeof a);
  for (int bits : {0, 64, 127, 160, 512}) camellia_key_setup(bits, key.data(), a);
  EXPECT_EQ(0, std::memcmp(a, b, sizeof a));
}

TEST(Camellia, KeySetupOnADirtyCellAndOddBlocks) {
  const auto &key = rfc3713()[0].key, &plain = rfc3713()[0].plain, &cipher = rfc3713()[0].cipher;
  CAMELLIA_KEY_TABLE clean;
  std::memset(clean, 0, sizeof clean);
  cipher_slot_camellia_key_setup(key.data(), clean);
  for (uint8_t fill : {0x00, 0xAA, 0xFF}) {
    SCOPED_TRACE(int(fill));
    DirtyCell d(fill);
    cipher_slot_camellia_key_setup(key.data(), d.cell);
    EXPECT_EQ(0, std::memcmp(d.cell, clean, 52 * 4));  // every word a 128-bit key uses
    for (size_t offset : {1, 2, 7}) {
      uint8_t buf[64];
      uint8_t* in = buf + offset;
      uint8_t* out = buf + 32 + offset;
      std::memcpy(in, plain.data(), 16);
      cipher_slot_camellia_encrypt(d.cell, in, out);
      EXPECT_EQ(bytes(out), cipher);
      cipher_slot_camellia_decrypt(d.cell, out, in);
      EXPECT_EQ(bytes(in), plain);
    }
  }
}
