// SPDX-License-Identifier: BSD-2-Clause
// Twofish ("Twofish: A 128-Bit Block Cipher", Schneier et al.) with 128-bit
// keys, and the three cipher slot adapters through which the cascade reaches it.
// The context holds no key-dependent S-box tables: every g evaluates h in full.
#pragma once

#include <cstdint>

#include "common/self_test.h"

struct TWOFISH_CTX {
  int32_t  key_words;     // k, the key length in 64-bit words: always 2
  uint32_t subkeys[40];   // K0..K3 input whitening, K4..K7 output whitening, K8..K39 round keys
  uint32_t sbox_keys[4];  // S-box key words in h order: S1, S0 (the first key_words used, the rest 0)
};

// Keys ctx with the 16 bytes at key16. Returns 0.
int32_t twofish_key_setup(TWOFISH_CTX* ctx, const uint8_t* key16);
// Encrypt / decrypt the 16 bytes at `block` in place (any alignment).
void twofish_encrypt(const TWOFISH_CTX* ctx, uint8_t* block);
void twofish_decrypt(const TWOFISH_CTX* ctx, uint8_t* block);
// The h function: X through k layers of q permutations and key bytes L[k-1]..L[0],
// then the MDS matrix. k is 2, 3 or 4.
uint32_t twofish_h(uint32_t x, const uint32_t* list, int32_t k);
// ECB_TBL 128-bit entry I=3, both directions; diagnostic lines on stdout on failure.
bool twofish_self_test();
// The self-test with `tamper` applied to each key context it sets up (for tests).
bool twofish_self_test_with(sorvex::SelfTestTamper tamper);

// Slot adapters (in place: after a block call `in16` holds the result too).
int32_t cipher_slot_twofish_key_setup(const uint8_t* key16, void* key_ctx);
int32_t cipher_slot_twofish_encrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16);
int32_t cipher_slot_twofish_decrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16);
