// SPDX-License-Identifier: BSD-2-Clause
// AES (FIPS 197): 16-byte blocks, 128-, 192- or 256-bit keys, and the three
// cipher slot adapters through which the cascade reaches it.
//
// The block and key-setup functions run one of the paths, the table-driven
// code or AES-NI, chosen once per process at the first call
// (common/paths.h); the results are the same on both.
#pragma once

#include <cstdint>

#include "common/self_test.h"

// Round-key words hold four round-key bytes, the first byte most significant.
struct AES_CTX {
  int32_t  rounds;              // 10, 12 or 14
  uint32_t enc_round_keys[64];  // first 4 * (rounds + 1) words used
  uint32_t dec_round_keys[64];  // equivalent inverse cipher, same count used
};

// Returns 0, or 1 when key_bits is not 128, 192 or 256 (ctx is then untouched).
int32_t aes_key_setup(AES_CTX* ctx, const uint8_t* key, int32_t key_bits);
// Encrypt / decrypt the 16 bytes at `block` in place (any alignment).
void aes_encrypt(const AES_CTX* ctx, uint8_t* block);
void aes_decrypt(const AES_CTX* ctx, uint8_t* block);
// FIPS 197 Appendix C known answers, both directions.
bool aes_self_test();
// The self-test with `tamper` applied to each key context it sets up (for tests).
bool aes_self_test_with(sorvex::SelfTestTamper tamper);

// Slot adapters (in place: after a block call `in16` holds the result too).
int32_t cipher_slot_aes_key_setup(const uint8_t* key16, void* key_ctx);
int32_t cipher_slot_aes_encrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16);
int32_t cipher_slot_aes_decrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16);
