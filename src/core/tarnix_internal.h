// SPDX-License-Identifier: BSD-2-Clause
// Internal entry points of the Sorvex key schedule, for tests and benchmarks:
// the schedule can run over other slot tables (for example peer libraries'
// primitives behind the same slot contract) and can report what it did.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "core/tarnix.h"

namespace sorvex {

// The chained cascade's selector input of block number a: the selector seed
// with the counter's bytes XOR-ed in (byte b of a at position 7, 1, 5, 4, 3,
// 2, 6, 0 for b = 0..7).
//
// The 16 bytes are made in registers and stored at once: the master cipher
// reads them straight back, and a read over a row of single-byte stores
// cannot take its bytes from the store buffer.
inline void chained_selector_input(const uint8_t seed[16], uint64_t a, uint8_t si[16]) {
  const uint64_t spread = (a >> 56) | ((a >> 8) & 0xFF) << 8 | ((a >> 40) & 0xFF) << 16 | ((a >> 32) & 0xFF) << 24 |
                          ((a >> 24) & 0xFF) << 32 | ((a >> 16) & 0xFF) << 40 | ((a >> 48) & 0xFF) << 48 |
                          (a & 0xFF) << 56;
  typedef uint64_t Pair __attribute__((vector_size(16)));  // the first and last 8 bytes
  Pair v;
  std::memcpy(&v, seed, 16);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v[0] ^= __builtin_bswap64(spread);
#else
  v[0] ^= spread;
#endif
  std::memcpy(si, &v, 16);
}

// The shuffled stage list that the selector Y of a chained block chooses, as
// eight 4-bit fields (stage position k in bits 4k to 4k + 3). The list starts
// as the top three bits of Y[0..7] and then goes through 8 + (Y[0] & 7)
// swaps, swap i exchanging positions 0 and (Y[i] + i) & 7. Each swap is an
// exchange of two fields of the word, so the list stays in a register, and
// the field offsets of all swaps are made eight at a time in the bytes of a
// word; a swap past the count, like a swap of position 0 with itself, has
// offset 0 and changes nothing, so every selector runs the same 15 steps
// without a branch.
inline uint32_t chained_stage_word(const uint8_t Y[16]) {
  constexpr uint64_t kLow3 = 0x0707070707070707u;
  constexpr uint64_t kIndex = 0x0706050403020100u;  // i & 7 in byte i
  uint64_t q0, q1;
  std::memcpy(&q0, Y, 8);
  std::memcpy(&q1, Y + 8, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  q0 = __builtin_bswap64(q0);
  q1 = __builtin_bswap64(q1);
#endif
  // Byte k holds (Y[k] >> 4) & 7; then the bytes are packed into nibbles.
  uint64_t b = (q0 >> 4) & kLow3;
  b = (b | (b >> 4)) & 0x00FF00FF00FF00FFu;
  b = (b | (b >> 8)) & 0x0000FFFF0000FFFFu;
  uint32_t w = static_cast<uint32_t>(b | (b >> 16));
  // Byte i of the pair holds 4 * ((Y[i] + i) & 7), for swaps 0 to 15; swaps
  // 8 + (Y[0] & 7) and later are cleared (the top byte is never used).
  const uint64_t s0 = (((q0 & kLow3) + kIndex) & kLow3) << 2;
  const uint64_t more = (uint64_t{1} << (8 * (Y[0] & 7))) - 1;
  const uint64_t s1 = ((((q1 & kLow3) + kIndex) & kLow3) << 2) & more;
#pragma GCC unroll 15
  for (uint32_t i = 0; i < 15; ++i) {
    const uint32_t shift = static_cast<uint32_t>(((i < 8 ? s0 : s1) >> (8 * (i & 7))) & 0xFF);
    const uint32_t x = (w ^ (w >> shift)) & 15;
    w ^= x | (x << shift);
  }
  return w;
}

// The same list as c0..c7; returns the block's variant.
inline uint32_t chained_stages(const uint8_t Y[16], uint32_t c[8]) {
  const uint32_t w = chained_stage_word(Y);
  for (uint32_t k = 0; k < 8; ++k) c[k] = (w >> (4 * k)) & 15;
  return Y[0] & 15;
}

// The slot tables in their initial order, before the key schedule permutes them.
struct TarnixSlots {
  TARNIX_HASH_FN hash[5];
  TARNIX_KEY_FN key[8];
  TARNIX_BLOCK_FN encrypt[8];
  TARNIX_BLOCK_FN decrypt[8];
};

// Whirlpool, HAVAL, Tiger, RIPEMD-320, SHA-256; Anubis, SEED, RC6, Camellia,
// CAST-256, Serpent, AES, Twofish.
const TarnixSlots& tarnix_default_slots();

// Counts of one key setup.
struct TarnixKeyStats {
  uint32_t passes;           // passes of the complexity loop
  uint32_t cx_steps;         // steps of the complexity loop
  uint32_t mix_steps;        // steps of the mixing loop
  uint32_t unwritten_reads;  // 16-byte keys taken from scratch bytes no digest had written
};

// TARNIX_key_setup over the given initial slot tables. `stats`, when given,
// receives the counts above (at a small extra cost).
int32_t tarnix_key_setup_with_slots(const uint8_t* key, TARNIX_CTX* ctx, uint32_t key_bits,
                                    uint32_t complexity, const TarnixSlots& slots,
                                    TarnixKeyStats* stats = nullptr);

}  // namespace sorvex
