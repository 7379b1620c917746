// SPDX-License-Identifier: BSD-2-Clause
// CAST-256 block cipher (RFC 2612): 48 rounds as 12 quad-rounds, S-boxes S1..S4
// of CAST-128, keys of up to 256 bits padded with zeros.
//
// Byte order: every 32-bit word of the key, the block and the result is taken
// least significant byte first (RFC 2612 takes them most significant first).
// With R reversing the bytes of each 4-byte group, the result for key k and
// block b is R(E(R(k), R(b))), E being CAST-256 as RFC 2612 defines it.
#pragma once

#include <cstdint>

#include "common/self_test.h"

struct CAST256_CTX {
  struct {
    uint32_t rotation_keys[4];  // Kr(i,0..3): whole key-schedule words, low five bits used
    uint32_t masking_keys[4];   // Km(i,0..3)
  } quad_rounds[12];
};

// Reads key_bytes / 4 little-endian words (at most 8), pads with zero words to
// 256 bits and derives the 12 quad-round key sets. Returns 0.
int32_t cast256_key_setup(CAST256_CTX* ctx, const uint8_t* key, int32_t key_bytes);

// Encrypt or decrypt one 16-byte block in place.
void cast256_encrypt(const CAST256_CTX* ctx, uint8_t* block);
void cast256_decrypt(const CAST256_CTX* ctx, uint8_t* block);

// Slot adapters (in place: the input block is transformed, then copied to the
// output block).
int32_t cipher_slot_cast256_key_setup(const uint8_t* key16, void* key_ctx);
int32_t cipher_slot_cast256_encrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16);
int32_t cipher_slot_cast256_decrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16);

// RFC 2612's known answer for a 256-bit key (on a mismatch writes "failed
// compatibility" and both results to standard output), then a round trip
// under another 256-bit key (on failure writes "failed internally").
bool cast256_self_test();
// The self-test with `tamper` applied to each key context it sets up (for tests).
bool cast256_self_test_with(sorvex::SelfTestTamper tamper);
