// SPDX-License-Identifier: BSD-2-Clause
// The fixed inputs of the bench's bulk and timing commands: the plaintext
// blocks of the three forms of the cascade, and the fixed keys.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "core/tarnix_forms.h"
#include "common/bytes.h"

namespace bench {

constexpr uint32_t kSorvexBlocks = 4194304;      // 64 Mbyte of 16-byte blocks
constexpr uint32_t kAesBlocks = 16777216;        // 256 Mbyte
constexpr uint32_t kAesKeySetups = 10000000;
constexpr uint32_t kBenchKeyBytes = 128;
constexpr uint32_t kAesBenchKeyBytes = 32;

// The fixed 128-byte key of every Sorvex bulk and timing command: byte i = i.
void make_bench_key(uint8_t key[kBenchKeyBytes]);
// The fixed 32-byte AES key of the AES timings: byte i = i.
void make_aes_bench_key(uint8_t key[kAesBenchKeyBytes]);

// Plaintext block i: for the fixed and variable cascades i as a 32-bit
// little-endian number in bytes 0..3 and zeros after it; for the chained
// cascade all zeros. Built afresh for every call, since the cascades wipe
// their input block.
inline void make_plaintext_block(TARNIX_FORM form, uint32_t i, uint8_t block[16]) {
  std::memset(block, 0, 16);
  if (form != TARNIX_FORM::Chained) sorvex::store_le32(block, i);
}

}  // namespace bench
