// SPDX-License-Identifier: BSD-2-Clause
// HAVAL (Zheng, Pieprzyk, Seberry, AUSCRYPT '92): 128-byte blocks, eight
// 32-bit chaining words. This implementation runs the three-pass variant and
// folds to a 160- or 256-bit digest; other variants are refused.
#pragma once

#include <cstdint>

#include "common/self_test.h"

struct HAVAL_CTX {
  uint16_t passes;      // number of passes written into the padding; only 3 is computed
  uint16_t hash_bits;   // digest length in bits: 160 or 256
  uint32_t state[8];    // chaining words D0..D7
  uint8_t buffer[128];  // bytes of the current, incomplete block
  uint64_t fill;        // bytes in buffer, 0..127
  uint32_t count[2];    // message bits absorbed, low word first
  uint32_t scratch[8];  // working registers of haval_transform
};

void haval_init(HAVAL_CTX* ctx, int passes, int hash_bits);
// Always returns 0; a null data pointer or a zero length absorbs nothing.
int32_t haval_update(HAVAL_CTX* ctx, const uint8_t* data, uint64_t length);
// Pads, finishes, folds and writes hash_bits/8 bytes (each word least
// significant byte first), then zeroes the whole context. Returns 0, or 1 for
// a null ctx, 2 for a null digest (the context is then left untouched), 3 for
// a pass count other than 3 or a digest length other than 160 or 256 bits
// (nothing is written and the context is zeroed).
int32_t haval_final(HAVAL_CTX* ctx, uint8_t* digest);
// One three-pass compression of a 128-byte block into the eight state words;
// the working registers are left in scratch.
void haval_transform(uint32_t* state, const uint8_t* block, uint32_t* scratch);

// Three-pass, 256-bit HAVAL of length bytes into 32 bytes at output (nothing
// computed or written when output is null); returns 32.
int32_t hash_slot_haval(const uint8_t* data, uint32_t length, uint8_t* output);

bool haval160_self_test();
bool haval256_self_test();
// The self-tests with `tamper` applied to each state they initialise (for tests).
bool haval160_self_test_with(sorvex::SelfTestTamper tamper);
bool haval256_self_test_with(sorvex::SelfTestTamper tamper);
