// SPDX-License-Identifier: BSD-2-Clause
// Hexadecimal text of byte strings, as the published vectors print them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testhex {

// "00ff10" -> {0x00, 0xff, 0x10}; "-" (an empty cell of a vector table) -> {}.
inline std::vector<uint8_t> from_hex(const std::string& hex) {
  std::vector<uint8_t> out;
  if (hex == "-") return out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Lowercase, two digits per byte.
inline std::string to_hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

inline std::string to_hex(const std::vector<uint8_t>& v) { return to_hex(v.data(), v.size()); }

// One published known answer of a block cipher, in hexadecimal.
struct BlockKat {
  const char* key;
  const char* plain;
  const char* cipher;
};

}  // namespace testhex
