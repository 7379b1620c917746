// SPDX-License-Identifier: BSD-2-Clause
// Decimal numbers of a command line: digits only, no sign, no suffix.
#pragma once

#include <cstdint>
#include <string>

namespace sorvex {

// The number `text` spells when it lies from `low` to `high`; false for an
// empty text, any other character, an overflow or a number out of range.
inline bool parse_number(const std::string& text, uint64_t low, uint64_t high, uint64_t* value) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (v > (UINT64_MAX - digit) / 10) return false;
    v = v * 10 + digit;
  }
  if (v < low || v > high) return false;
  *value = v;
  return true;
}

}  // namespace sorvex
