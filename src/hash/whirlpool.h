// SPDX-License-Identifier: BSD-2-Clause
// Whirlpool (Barreto, Rijmen), the final version standardised in ISO/IEC
// 10118-3: 64-byte blocks, a 512-bit state and digest, input counted in bits.
#pragma once

#include <cstdint>

#include "common/self_test.h"

struct WHIRLPOOL_CTX {
  uint8_t bit_length[32];  // message bits absorbed, 256-bit big-endian
  uint8_t buffer[64];      // bits of the current block, from the top bit of byte 0 on
  int32_t buffer_bits;     // bits in buffer
  int32_t buffer_pos;      // byte of buffer that receives the next bits
  uint64_t state[8];       // chaining value, one row per word, most significant byte first
};

void whirlpool_init(WHIRLPOOL_CTX* ctx);
// Absorbs `bits` bits of data, taken from the most significant bit of each
// byte on (a count that is not a multiple of 8 uses the top bits of the last
// byte).
void whirlpool_add(const uint8_t* data, uint32_t bits, WHIRLPOOL_CTX* ctx);
// Pads, finishes and writes the 64-byte digest.
void whirlpool_finalize(WHIRLPOOL_CTX* ctx, uint8_t* digest64);
// Compresses the full 64-byte buffer into state.
void whirlpool_process(WHIRLPOOL_CTX* ctx);

// Whirlpool of length bytes (length < 2^29) into 64 bytes at output; returns 64.
int32_t hash_slot_whirlpool(const uint8_t* data, uint32_t length, uint8_t* output);

bool whirlpool_self_test();
// The self-test with `tamper` applied to each state it initialises (for tests).
bool whirlpool_self_test_with(sorvex::SelfTestTamper tamper);
