// SPDX-License-Identifier: BSD-2-Clause
// The shared form of the block slots of the in-place ciphers (AES, Twofish,
// Serpent, SEED, CAST-256): the cipher transforms the input block where it
// lies and the result is copied to the output block, so the slot leaves its
// result in both.
#pragma once

#include <cstdint>

#include "common/bytes.h"

template <typename Ctx, void (*Block)(const Ctx*, uint8_t*)>
inline int32_t in_place_block_slot(const void* key_ctx, uint8_t* in16, uint8_t* out16) {
  Block(static_cast<const Ctx*>(key_ctx), in16);
  sorvex::copy_block_words(out16, in16);
  return 0;
}
