// SPDX-License-Identifier: BSD-2-Clause
// Camellia's SBOX1 as AES's inversion in GF(2^8) between two affine maps over
// GF(2): s1(x) = B(inv(A(x) ^ 08)) ^ 6e, with A and B bit matrices in
// GF2P8AFFINEQB's layout. Shared at compile time by the many-blocks paths that
// run the S-boxes on AES rounds ("aesni", "vaes") and on GFNI ("gfni").
#pragma once

#include <cstdint>

namespace sorvex {

inline constexpr uint64_t kCamelliaA = 0xff38108aa65cc0bcull;
inline constexpr uint64_t kCamelliaB = 0xeb36241e33d3b1b7ull;
inline constexpr int kCamelliaPreConst = 0x08;
inline constexpr int kCamelliaPostConst = 0x6e;

// A bit matrix in GF2P8AFFINEQB's layout applied to a byte (no constant):
// output bit i is the parity of matrix byte 7 - i AND the input.
constexpr uint8_t camellia_matrix_apply(uint64_t m, uint8_t x) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) {
    const uint8_t row = static_cast<uint8_t>(m >> (8 * (7 - i)));
    if (__builtin_parity(row & x)) r = static_cast<uint8_t>(r | (1u << i));
  }
  return r;
}

// A byte rotated left by n, 0 to 7.
constexpr uint8_t rotl8(uint8_t x, int n) {
  return n == 0 ? x : static_cast<uint8_t>((x << n) | (x >> (8 - n)));
}

}  // namespace sorvex
