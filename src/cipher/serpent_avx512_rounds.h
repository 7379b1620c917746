// SPDX-License-Identifier: BSD-2-Clause
// Serpent's rounds on AVX-512 three-input logic, for any register width: the
// one-block path keeps the four bitslice words of one block in the low lanes
// of four 128-bit registers, the many-blocks path the words of sixteen blocks
// in four 512-bit registers. `Ops` gives the instructions of one width.
//
// Each S-box output word is a function of the four input words: X0 chooses
// between two three-input functions of the other three, f = X0 ? f1 : f0,
// which is three VPTERNLOGD two deep, their truth tables read off the S-box at
// compile time. The three-way XORs of the linear transformation are one
// VPTERNLOGD each and the rotations are VPROLD / VPRORD.
//
// Include only after the file's "#pragma GCC target" for AVX-512, and after
// the headers it includes (so that they keep the baseline instruction set);
// every function is internal to the including file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "cipher/serpent_impl.h"
#include "common/compiler.h"

namespace sorvex {
namespace {

struct Boxes {
  uint8_t s[8][16];
};

constexpr Boxes make_inverse_boxes() {
  Boxes b{};
  for (int n = 0; n < 8; ++n)
    for (int x = 0; x < 16; ++x) b.s[n][kSerpentSbox[n][x]] = static_cast<uint8_t>(x);
  return b;
}

constexpr Boxes kInverse = make_inverse_boxes();

// VPTERNLOGD truth tables: bit (A << 2 | B << 1 | C) of the immediate is the
// result for those operand bits.
constexpr int kXor3 = 0x96;    // A ^ B ^ C
constexpr int kSelect = 0xD8;  // C ? B : A

// In every S-box word X0 chooses between two functions of X1, X2 and X3
// (measured best in both directions, although X3 leaves the inverse
// transformation one step after the others). The truth table of output bit
// `bit` of `box` with X0 fixed to `x0`, over (A, B, C) = (X1, X2, X3); input
// nibble bit j is word j.
constexpr int half_table(const uint8_t* box, int bit, int x0) {
  int imm = 0;
  for (int idx = 0; idx < 8; ++idx) {
    const int n = x0 | ((idx >> 2) & 1) << 1 | ((idx >> 1) & 1) << 2 | (idx & 1) << 3;
    if ((box[n] >> bit) & 1) imm |= 1 << idx;
  }
  return imm;
}

template <class Ops, bool Inverse, int Box, int Bit>
SORVEX_INLINE typename Ops::V sbox_bit(const typename Ops::V* x) {
  constexpr const uint8_t* box = Inverse ? kInverse.s[Box] : kSerpentSbox[Box];
  constexpr int t0 = half_table(box, Bit, 0), t1 = half_table(box, Bit, 1);
  const typename Ops::V f0 = Ops::template tern<t0>(x[1], x[2], x[3]);
  const typename Ops::V f1 = Ops::template tern<t1>(x[1], x[2], x[3]);
  // f0 goes first: the instruction overwrites that operand, and f0 is dead.
  return Ops::template tern<kSelect>(f0, f1, x[0]);
}

// S-box (or inverse S-box) Box on the four words.
template <class Ops, bool Inverse, int Box>
SORVEX_INLINE void sbox(typename Ops::V* x) {
  const typename Ops::V y0 = sbox_bit<Ops, Inverse, Box, 0>(x);
  const typename Ops::V y1 = sbox_bit<Ops, Inverse, Box, 1>(x);
  const typename Ops::V y2 = sbox_bit<Ops, Inverse, Box, 2>(x);
  const typename Ops::V y3 = sbox_bit<Ops, Inverse, Box, 3>(x);
  x[0] = y0;
  x[1] = y1;
  x[2] = y2;
  x[3] = y3;
}

template <class Ops>
SORVEX_INLINE void add_key(typename Ops::V* x, const uint32_t* k) {
  for (int i = 0; i < 4; ++i) x[i] = Ops::xor_(x[i], Ops::set1(k[i]));
}

// Round R (its key XOR already done): S-box S(R mod 8), then the linear
// transformation and round key R + 1 (after round 31, only K32).
template <class Ops, int R>
SORVEX_INLINE void encrypt_round(const uint32_t* k, typename Ops::V* x) {
  using V = typename Ops::V;
  sbox<Ops, false, R % 8>(x);
  const uint32_t* kn = k + 4 * (R + 1);
  if constexpr (R < 31) {
    const V a = Ops::template rol<13>(x[0]);
    const V c = Ops::template rol<3>(x[2]);
    const V b = Ops::template rol<1>(Ops::template tern<kXor3>(x[1], a, c));
    const V d = Ops::template rol<7>(Ops::template tern<kXor3>(x[3], c, Ops::template shl<3>(a)));
    x[0] = Ops::xor_(Ops::template rol<5>(Ops::template tern<kXor3>(a, b, d)), Ops::set1(kn[0]));
    // X2 takes its key before its last rotation (the key rotated back), which
    // takes that XOR off the longest chain: X0, which chooses in the next
    // S-box, may then arrive last.
    const V ck = Ops::xor_(c, Ops::template ror<22>(Ops::set1(kn[2])));
    x[2] = Ops::template rol<22>(Ops::template tern<kXor3>(ck, d, Ops::template shl<7>(b)));
    x[1] = Ops::xor_(b, Ops::set1(kn[1]));
    x[3] = Ops::xor_(d, Ops::set1(kn[3]));
  } else {
    add_key<Ops>(x, kn);
  }
}

// Step I undoes round R = 31 - I: the inverse linear transformation (not for
// round 31), the inverse S-box and the XOR of round key R.
template <class Ops, int I>
SORVEX_INLINE void decrypt_round(const uint32_t* k, typename Ops::V* x) {
  using V = typename Ops::V;
  constexpr int R = 31 - I;
  if constexpr (R < 31) {
    const V x2 = Ops::template tern<kXor3>(Ops::template ror<22>(x[2]), x[3], Ops::template shl<7>(x[1]));
    const V x0 = Ops::template tern<kXor3>(Ops::template ror<5>(x[0]), x[1], x[3]);
    const V x3 = Ops::template tern<kXor3>(Ops::template ror<7>(x[3]), x2, Ops::template shl<3>(x0));
    const V x1 = Ops::template tern<kXor3>(Ops::template ror<1>(x[1]), x0, x2);
    x[0] = Ops::template ror<13>(x0);
    x[1] = x1;
    x[2] = Ops::template ror<3>(x2);
    x[3] = x3;
  }
  sbox<Ops, true, R % 8>(x);
  add_key<Ops>(x, k + 4 * R);
}

template <class Ops, size_t... R>
SORVEX_INLINE void encrypt_rounds(const uint32_t* k, typename Ops::V* x, std::index_sequence<R...>) {
  (encrypt_round<Ops, static_cast<int>(R)>(k, x), ...);
}

template <class Ops, size_t... I>
SORVEX_INLINE void decrypt_rounds(const uint32_t* k, typename Ops::V* x, std::index_sequence<I...>) {
  (decrypt_round<Ops, static_cast<int>(I)>(k, x), ...);
}

// The whole cipher on the four words: whitening with K0, then 32 rounds; and
// its inverse, from K32 down.
template <class Ops>
SORVEX_INLINE void encrypt_words(const uint32_t* k, typename Ops::V* x) {
  add_key<Ops>(x, k);
  encrypt_rounds<Ops>(k, x, std::make_index_sequence<32>{});
}

template <class Ops>
SORVEX_INLINE void decrypt_words(const uint32_t* k, typename Ops::V* x) {
  add_key<Ops>(x, k + 128);
  decrypt_rounds<Ops>(k, x, std::make_index_sequence<32>{});
}

}  // namespace
}  // namespace sorvex
