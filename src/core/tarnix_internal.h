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

// The shuffled stage list c0..c7 that the selector Y of a chained block
// chooses; returns its variant. The swaps all go through position 0: the
// value that sits there is carried in a register, each swap leaving it at
// position j and taking up what was there, so the swaps do not wait for one
// another through memory.
inline uint32_t chained_stages(const uint8_t Y[16], uint32_t c[8]) {
  for (uint32_t k = 0; k < 8; ++k) c[k] = (Y[k] >> 4) & 7;
  const uint32_t n = 8 + (Y[0] & 7);
  uint32_t carried = c[0];
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t j = (Y[i] + i) & 7;
    if (j == 0) continue;  // a swap of position 0 with itself
    const uint32_t taken = c[j];
    c[j] = carried;
    carried = taken;
  }
  c[0] = carried;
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
