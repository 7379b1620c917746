// SPDX-License-Identifier: BSD-2-Clause
// Serpent block cipher (the AES submission, bitslice description): 128-bit
// blocks, keys up to 256 bits, 32 rounds.
//
// Byte order as in the NESSIE test vectors: the block is four words X0..X3 read
// least significant byte first from bytes 0-3, 4-7, 8-11, 12-15, and the key
// likewise (key bit 0 is the low bit of key byte 0).
#pragma once

#include <cstdint>

#include "common/self_test.h"

struct SERPENT_CTX {
  uint32_t padded_key[8];    // the key padded to 256 bits (prekeys w-8 .. w-1)
  uint32_t round_keys[132];  // K0..K32 in bitslice form, four words each
};

// key_bits at most 256 (the slot passes 128). Returns 0.
int32_t serpent_key_setup(SERPENT_CTX* ctx, const uint8_t* key, int32_t key_bits);
void serpent_encrypt(const SERPENT_CTX* ctx, uint8_t* block);  // in place
void serpent_decrypt(const SERPENT_CTX* ctx, uint8_t* block);  // in place

// Known answer with a 256-bit key; on a mismatch writes "failed compatibility"
// (with the expected and the computed text) or "failed internally" to stdout.
bool serpent_self_test();
// The self-test with `tamper` applied to each key context it sets up (for tests).
bool serpent_self_test_with(sorvex::SelfTestTamper tamper);

// Slot adapters (in-place: the input block is transformed, then copied out).
int32_t cipher_slot_serpent_key_setup(const uint8_t* key16, void* key_ctx);
int32_t cipher_slot_serpent_encrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16);
int32_t cipher_slot_serpent_decrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16);
