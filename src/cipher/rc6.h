// SPDX-License-Identifier: BSD-2-Clause
// RC6-32/20/b block cipher (The RC6 Block Cipher, AES submission): 32-bit
// words, 20 rounds, 128-bit blocks, keys of 16, 24 or 32 bytes. Block and key
// words are read least significant byte first.
#pragma once

#include <cstdint>

#include "common/self_test.h"

// Round-key words S[0] .. S[43] (2r + 4 with r = 20).
struct RC6_CTX {
  uint32_t S[44];
};

// Returns 0, or -22 when key_bits / 8 is not 16, 24 or 32 (the context is then
// left untouched). Bits beyond the last whole byte are ignored.
int32_t rc6_key_setup(RC6_CTX* ctx, const uint8_t* key, int32_t key_bits);
// Both read the whole input block before writing the output, so in may equal out.
void rc6_encrypt(const RC6_CTX* ctx, const uint8_t* in, uint8_t* out);
void rc6_decrypt(const RC6_CTX* ctx, const uint8_t* in, uint8_t* out);

// Known answers of the RC6 submission with 128-, 192- and 256-bit keys.
bool rc6_self_test();
// The self-test with `tamper` applied to each key context it sets up (for tests).
bool rc6_self_test_with(sorvex::SelfTestTamper tamper);

// Slot adapters (separate-output kind): in16 is never written.
int32_t cipher_slot_rc6_key_setup(const uint8_t* key16, void* key_ctx);
int32_t cipher_slot_rc6_encrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16);
int32_t cipher_slot_rc6_decrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16);
