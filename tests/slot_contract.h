// SPDX-License-Identifier: BSD-2-Clause
// The block slots' contract, as the key schedule relies on it: the result goes
// to the output block; an in-place slot also leaves it in the input block, a
// separate-output slot leaves the input block unchanged; and with input and
// output the same block the result ends up there.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/tarnix.h"

// Runs encrypt then decrypt on a keyed cell, with the blocks at `in` and `out`
// (the caller chooses their addresses, odd ones included), then both on one block.
inline void expect_block_slots(const void* cell, TARNIX_BLOCK_FN encrypt, TARNIX_BLOCK_FN decrypt, bool in_place,
                               const std::vector<uint8_t>& plain, const std::vector<uint8_t>& cipher, uint8_t* in,
                               uint8_t* out) {
  auto bytes = [](const uint8_t* p) { return std::vector<uint8_t>(p, p + 16); };
  std::memcpy(in, plain.data(), 16);
  std::memset(out, 0x55, 16);
  encrypt(cell, in, out);
  EXPECT_EQ(bytes(out), cipher);
  EXPECT_EQ(bytes(in), in_place ? cipher : plain) << (in_place ? "the input block holds the result too"
                                                               : "the input block stays unchanged");
  std::memcpy(in, cipher.data(), 16);
  std::memset(out, 0x55, 16);
  decrypt(cell, in, out);
  EXPECT_EQ(bytes(out), plain);
  EXPECT_EQ(bytes(in), in_place ? plain : cipher) << (in_place ? "the input block holds the result too"
                                                               : "the input block stays unchanged");
  std::memcpy(out, plain.data(), 16);
  encrypt(cell, out, out);
  EXPECT_EQ(bytes(out), cipher);
  decrypt(cell, out, out);
  EXPECT_EQ(bytes(out), plain);
}
