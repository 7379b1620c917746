// SPDX-License-Identifier: BSD-2-Clause
// SEED block cipher (RFC 4269, KISA): 16-round Feistel network on 128-bit
// blocks with a 128-bit key. Key and block words are read most significant
// byte first.
#pragma once

#include <cstdint>

#include "common/self_test.h"

// Round keys K(i,0), K(i,1) for rounds i = 1..16, in that order.
struct SEED_CTX {
  uint32_t round_keys[32];
};

void seed_key_setup(SEED_CTX* ctx, const uint8_t* key16);
// Encrypt / decrypt one 16-byte block in place; the block may sit at any address.
void seed_encrypt(uint8_t* block, const SEED_CTX* ctx);
void seed_decrypt(uint8_t* block, const SEED_CTX* ctx);

// Known answers of RFC 4269 Appendix B (B.1 to B.3), both directions.
bool seed_self_test();
// The self-test with `tamper` applied to each key context it sets up (for tests).
bool seed_self_test_with(sorvex::SelfTestTamper tamper);

// Slot adapters (in-place kind): the cipher runs on in16, which is then copied
// to out16, so both hold the result afterwards.
int32_t cipher_slot_seed_key_setup(const uint8_t* key16, void* key_ctx);
int32_t cipher_slot_seed_encrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16);
int32_t cipher_slot_seed_decrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16);
