// SPDX-License-Identifier: BSD-2-Clause
// Anubis block cipher, first NESSIE submission (Barreto and Rijmen, 2000), with
// the original pseudo-random S-box (first entries A7 D3 E6 71), not the tweaked
// one. 128-bit blocks; the key setup here takes 128-bit keys (12 rounds).
//
// Blocks, keys and round-key words are big-endian: each 32-bit word is one row
// of the 4x4 state matrix, most significant byte first.
#pragma once

#include <cstdint>

#include "common/self_test.h"

struct ANUBIS_CTX {
  int32_t key_bits;                  // key length in bits (128)
  int32_t rounds;                    // number of rounds R (12)
  uint32_t enc_round_keys[19][4];    // K0..KR for encryption (room for R up to 18)
  uint32_t dec_round_keys[19][4];    // K'0..K'R for decryption
};

// Sets key_bits to 128 and rounds to 12 and fills both round-key sets from a
// 16-byte key. Round keys beyond KR are cleared.
void anubis_key_setup(const uint8_t* key16, ANUBIS_CTX* ctx);

// Runs the cipher on one block with `rounds` rounds and the round keys K0..K(rounds):
// enc_round_keys encrypts, dec_round_keys decrypts. The whole input is read
// before the output is written, so `in` and `out` may be the same block.
void anubis_crypt(const uint8_t* in, uint8_t* out, const uint32_t round_keys[][4], int32_t rounds);

// Slot adapters (separate output: the input block is never written).
int32_t cipher_slot_anubis_key_setup(const uint8_t* key16, void* key_ctx);
int32_t cipher_slot_anubis_encrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16);
int32_t cipher_slot_anubis_decrypt(const void* key_ctx, uint8_t* in16, uint8_t* out16);

// NESSIE known answers of the first submission (128-bit keys): ciphertexts,
// decryption back, and 100 iterated encryptions.
bool anubis_self_test();
// The self-test with `tamper` applied to each key context it sets up (for tests).
bool anubis_self_test_with(sorvex::SelfTestTamper tamper);
