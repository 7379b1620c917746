// SPDX-License-Identifier: BSD-2-Clause
// The RIPEMD family (Dobbertin, Bosselaers, Preneel): RIPEMD-128, RIPEMD-160
// and the double-width RIPEMD-256 and RIPEMD-320. One running context serves
// all four; its digest size picks the compression function.
#pragma once

#include <cstdint>

#include "common/self_test.h"

struct RIPEMD_CTX {
  uint32_t state[10];   // chaining words (4, 5, 8 or 10 in use); the digest after ripemd_final
  uint64_t count;       // message bits in whole compressed blocks (+ the tail, in ripemd_final)
  uint8_t buffer[64];   // bytes of the current, incomplete block
  int32_t fill;         // bytes in buffer, 0..63
  int32_t digest_bits;  // 128, 160, 256 or 320
};

void ripemd_init(RIPEMD_CTX* ctx, int digest_bits);
void ripemd_update(RIPEMD_CTX* ctx, const uint8_t* data, uint32_t length);
// Pads and finishes. The digest is left in ctx->state: the first digest_bits/32
// words, each to be written least significant byte first.
void ripemd_final(RIPEMD_CTX* ctx);
// Reads the 64-byte block as 16 little-endian words, adds 512 to count and runs
// the compression function of ctx->digest_bits (none for an unknown size).
void ripemd_process(RIPEMD_CTX* ctx, const uint8_t* block);

// One compression of the 16 message words X into the 4, 5, 8 or 10 chaining words.
void ripemd128_compress(uint32_t* state, const uint32_t* X);
void ripemd160_compress(uint32_t* state, const uint32_t* X);
void ripemd256_compress(uint32_t* state, const uint32_t* X);
void ripemd320_compress(uint32_t* state, const uint32_t* X);

// RIPEMD-320 of length bytes into 40 bytes at output (nothing written when
// output is null); returns 40.
int32_t hash_slot_ripemd320(const uint8_t* data, uint32_t length, uint8_t* output);

bool ripemd128_self_test();
bool ripemd160_self_test();
bool ripemd256_self_test();
bool ripemd320_self_test();
// The self-tests with `tamper` applied to each state they initialise (for tests).
bool ripemd128_self_test_with(sorvex::SelfTestTamper tamper);
bool ripemd160_self_test_with(sorvex::SelfTestTamper tamper);
bool ripemd256_self_test_with(sorvex::SelfTestTamper tamper);
bool ripemd320_self_test_with(sorvex::SelfTestTamper tamper);
