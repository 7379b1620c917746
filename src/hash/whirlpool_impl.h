// Internals of Whirlpool shared by the portable compression and the AVX-512
// one: the S-box, GF(2^8) arithmetic and the two compression paths.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sorvex {

struct WhirlpoolSbox {
  uint8_t s[256];
};

// The S-box from its published 4-bit mini-boxes E, E^-1 and R (the
// Whirlpool-T construction kept by the final version).
constexpr WhirlpoolSbox make_whirlpool_sbox() {
  constexpr uint8_t kE[16] = {0x1, 0xB, 0x9, 0xC, 0xD, 0x6, 0xF, 0x3,
                              0xE, 0x8, 0x7, 0x4, 0xA, 0x2, 0x5, 0x0};
  constexpr uint8_t kR[16] = {0x7, 0xC, 0xB, 0xD, 0xE, 0x4, 0x9, 0xF,
                              0x6, 0x3, 0x8, 0xA, 0x2, 0x5, 0x1, 0x0};
  uint8_t e_inv[16] = {};
  for (int i = 0; i < 16; ++i) e_inv[kE[i]] = uint8_t(i);
  WhirlpoolSbox box{};
  for (int x = 0; x < 256; ++x) {
    const uint8_t hi = kE[x >> 4], lo = e_inv[x & 15];
    const uint8_t r = kR[hi ^ lo];
    box.s[x] = uint8_t((kE[hi ^ r] << 4) | e_inv[lo ^ r]);
  }
  return box;
}

inline constexpr WhirlpoolSbox kWhirlpoolSbox = make_whirlpool_sbox();

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x^2 + 1.
constexpr uint8_t whirlpool_gf_mul(uint8_t a, uint8_t b) {
  uint8_t p = 0;
  for (int i = 0; i < 8; ++i) {
    if (b & 1) p ^= a;
    const bool carry = (a & 0x80) != 0;
    a = uint8_t(a << 1);
    if (carry) a ^= 0x1D;
    b >>= 1;
  }
  return p;
}

// The first row of the diffusion matrix circ(1, 1, 4, 1, 8, 5, 2, 9).
inline constexpr uint8_t kWhirlpoolRow[8] = {1, 1, 4, 1, 8, 5, 2, 9};

// Compresses `blocks` consecutive 64-byte blocks into the chaining value.
using WhirlpoolBlocksFn = void (*)(uint64_t state[8], const uint8_t* data, size_t blocks);

// The table-driven compression (always available).
void whirlpool_blocks_portable(uint64_t state[8], const uint8_t* data, size_t blocks);
// The same with AVX-512 (F, BW, VBMI) and GFNI; only where the processor has them.
void whirlpool_blocks_avx512(uint64_t state[8], const uint8_t* data, size_t blocks);

// True when this processor (and its operating system) supports the AVX-512 path.
bool whirlpool_avx512_supported();
// The compression the public operations use: the AVX-512 one when supported
// and SORVEX_NO_HW was not set at the first call, else the portable one.
WhirlpoolBlocksFn whirlpool_blocks_active();

}  // namespace sorvex
