// SPDX-License-Identifier: BSD-2-Clause
// Camellia block cipher (RFC 3713): 128-bit blocks, 128-, 192- and 256-bit keys.
//
// The block functions work on four 32-bit words W0..W3 in host order, Wi being
// block bytes 4i..4i+3 read most significant byte first; the slot adapters do
// that conversion, so at the slot Camellia has exactly the RFC's byte order.
#pragma once

#include <cstdint>

#include "common/self_test.h"

// Subkeys as (left, right) word pairs in the order the rounds consume them:
// kw1 kw2, k1..k6, ke1 ke2, k7..k12, ke3 ke4, k13..k18, then for the long keys
// ke5 ke6, k19..k24, and last kw3 kw4. 52 words for a 128-bit key, 68 otherwise.
typedef uint32_t CAMELLIA_KEY_TABLE[68];

// 128, 192 or 256; any other length leaves the table untouched.
void camellia_key_setup(int32_t key_bits, const uint8_t* key, CAMELLIA_KEY_TABLE table);
void camellia_setup_128(const uint8_t* key, CAMELLIA_KEY_TABLE table);  // 16 key bytes
void camellia_setup_256(const uint8_t* key, CAMELLIA_KEY_TABLE table);  // 32 key bytes

// 18 rounds, for tables set up with a 128-bit key; the four words in place.
void camellia_encrypt_128(const CAMELLIA_KEY_TABLE table, uint32_t* words4);
void camellia_decrypt_128(const CAMELLIA_KEY_TABLE table, uint32_t* words4);
// 24 rounds, for tables set up with a 192- or 256-bit key.
void camellia_encrypt_256(const CAMELLIA_KEY_TABLE table, uint32_t* words4);
void camellia_decrypt_256(const CAMELLIA_KEY_TABLE table, uint32_t* words4);

// RFC 3713 Appendix A vectors for all three key lengths, both directions.
bool camellia_self_test();
// The self-test with `tamper` applied to each key context it sets up (for tests).
bool camellia_self_test_with(sorvex::SelfTestTamper tamper);

// Slot adapters (separate-output: the input block is only read).
int32_t cipher_slot_camellia_key_setup(const uint8_t* key16, void* key_ctx);
int32_t cipher_slot_camellia_encrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16);
int32_t cipher_slot_camellia_decrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16);
