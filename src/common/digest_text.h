// SPDX-License-Identifier: BSD-2-Clause
// The self-tests' comparison of a digest with its published text: the
// lowercase hexadecimal text of the digest bytes, two digits per byte (as
// "%02x" prints them), against the expected text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sorvex {

// True when `expected` begins with the 2n digits of the n digest bytes.
inline bool digest_text_starts(const uint8_t* digest, size_t n, const char* expected) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < n; ++i) {
    // A shorter text fails here at its terminator, before reading past it.
    if (expected[2 * i] != kHex[digest[i] >> 4] || expected[2 * i + 1] != kHex[digest[i] & 15]) return false;
  }
  return true;
}

// True when `expected` is exactly the 2n digits.
inline bool digest_text_is(const uint8_t* digest, size_t n, const char* expected) {
  return digest_text_starts(digest, n, expected) && expected[2 * n] == '\0';
}

}  // namespace sorvex
