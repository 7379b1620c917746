// SPDX-License-Identifier: BSD-2-Clause
// Tiger (Anderson and Biham, 1996): 64-byte blocks, three passes, a 192-bit
// result, padding byte 0x01. The digest is the words a, b, c of the final
// state, each written most significant byte first; Tiger/128 and Tiger/160 are
// its first 16 and 20 bytes.
#pragma once

#include <cstdint>

#include "common/self_test.h"

struct TIGER_CTX {
  uint64_t state[3];   // a, b, c; after tiger_final the result
  uint64_t blocks;     // 64-byte blocks compressed for this message
  uint8_t buffer[64];  // incomplete block
  int32_t fill;        // bytes in buffer, 0..63
};

void tiger_init(TIGER_CTX* ctx);
void tiger_update(TIGER_CTX* ctx, const uint8_t* data, uint32_t length);
void tiger_final(TIGER_CTX* ctx);  // result in ctx->state
void tiger_compress(TIGER_CTX* ctx, const uint8_t* block64);

// Slot adapter: Tiger/192 of `length` bytes at `data`; writes the 24 digest
// bytes to `output` unless it is null. Returns 24.
int32_t hash_slot_tiger(const uint8_t* data, uint32_t length, uint8_t* output);

bool tiger128_self_test();
bool tiger160_self_test();
bool tiger192_self_test();
// The self-tests with `tamper` applied to each state they initialise (for tests).
bool tiger128_self_test_with(sorvex::SelfTestTamper tamper);
bool tiger160_self_test_with(sorvex::SelfTestTamper tamper);
bool tiger192_self_test_with(sorvex::SelfTestTamper tamper);
