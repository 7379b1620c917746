// SPDX-License-Identifier: BSD-2-Clause
// The TARNIX_ operations are the Sorvex cipher.
//
// Sorvex cipher: a 128-bit block cipher built as a key-steered cascade of eight
// block ciphers (Anubis, SEED, RC6, Camellia, CAST-256, Serpent, AES, Twofish),
// keyed by a schedule that runs five hash functions (Whirlpool, HAVAL, Tiger,
// RIPEMD-320, SHA-256) through slot tables.
//
// Every declaration has C++ linkage on purpose: peer libraries linked into the
// tests and benchmarks export C functions named like our primitives.
#pragma once

#include <cstdint>

#include "common/self_test.h"

constexpr uint32_t TARNIX_KEY_CTX_BYTES = 1204;   // one key-context cell
constexpr uint32_t TARNIX_SCRATCH_BYTES = 576;    // 32 derived keys + room for a 64-byte digest
constexpr uint32_t TARNIX_ARENA_CELLS = 128;      // 8 cipher slots x 16 variants
constexpr uint32_t TARNIX_ARENA_BYTES = TARNIX_ARENA_CELLS * TARNIX_KEY_CTX_BYTES;
// The key schedule's complexity runs from 256 to 65535 (values outside are
// clamped).
constexpr uint32_t TARNIX_MIN_COMPLEXITY = 256;
constexpr uint32_t TARNIX_MAX_COMPLEXITY = 65535;

// Hash slot: digest of `length` bytes written to `output` (room for 64 bytes);
// returns the fixed digest length in bytes.
typedef int32_t (*TARNIX_HASH_FN)(const uint8_t* data, uint32_t length, uint8_t* output);
// Key-setup slot: keys one 1204-byte cell with a 128-bit key.
typedef int32_t (*TARNIX_KEY_FN)(const uint8_t* key16, void* key_ctx);
// Block slot: one 16-byte block. In-place ciphers transform `in16` and copy it
// to `out16`; separate-output ciphers leave `in16` unchanged.
typedef int32_t (*TARNIX_BLOCK_FN)(const void* key_ctx, uint8_t* in16, uint8_t* out16);

struct TARNIX_CTX {
  TARNIX_HASH_FN  hash_slot[5];       // hash slots, permuted by the key schedule
  uint8_t*        scratch;            // 576-byte scratch buffer; only during key setup
  TARNIX_KEY_FN   key_slot[8];        // key-setup slots
  TARNIX_BLOCK_FN encrypt_slot[8];    // encrypt slots (same cipher as key_slot[i])
  TARNIX_BLOCK_FN decrypt_slot[8];    // decrypt slots
  uint8_t*        key_arena;          // 128 cells of 1204 bytes: cell 16*s+v = variant v of slot s
  TARNIX_KEY_FN   master_key_fn;      // master cipher: key setup
  TARNIX_BLOCK_FN master_encrypt_fn;  // master cipher: encrypt (makes the selectors)
  TARNIX_BLOCK_FN master_decrypt_fn;  // master cipher: decrypt (used once in key setup)
  uint8_t         initial_chain[16];  // chain value that TARNIX_CBC_start restores
  uint8_t         chain[16];          // chaining value of the chained cascade
  uint64_t        block_counter;      // number of the next chained block
  uint8_t         master_key_ctx[TARNIX_KEY_CTX_BYTES];  // master cipher's key state
  uint8_t         selector_seed[16];  // start of every chained block's selector input
  uint8_t         selector_in[16];    // master-cipher input when a selector is made
  uint8_t         selector[16];       // chooses stages and variants of the cascades
};

// Keys `ctx` with `key_bits` bits of `key` (key_bits >> 3 whole bytes are read)
// at the given complexity (clamped to TARNIX_MIN_COMPLEXITY..TARNIX_MAX_COMPLEXITY). Returns 0; -1 when memory
// cannot be had; -2 when the key is longer than the 512-byte work buffer
// (key_bits >= 4104): such a key is refused before any key byte is read or any
// memory obtained, and the context is left unkeyed (no arena, no scratch).
int32_t TARNIX_key_setup(const uint8_t* key, TARNIX_CTX* ctx, uint32_t key_bits, uint32_t complexity);

// Fixed and variable cascades. `in` and `out` are distinct 16-byte blocks; the
// result goes to `out` and `in` is left as sixteen 0xAA bytes.
void TARNIX_encrypt_cascade(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out);
void TARNIX_decrypt_cascade(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out);
void TARNIX_encrypt_max_var_cascade(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out);
void TARNIX_decrypt_max_var_cascade(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out);

// Chained cascade: prime with a start value, then process blocks in order.
// Given a null context the chained operations return at once.
void TARNIX_CBC_start(TARNIX_CTX* ctx, uint64_t start);
void TARNIX_CBC_encrypt_cascade(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out);
void TARNIX_CBC_decrypt_cascade(TARNIX_CTX* ctx, uint8_t* in, uint8_t* out);

// Wipes the key arena with 0xAA, releases it and sets the field to null.
// Harmless on a context whose arena is already null.
void TARNIX_release_key(TARNIX_CTX* ctx);

// Known-answer test of the three forms in both directions.
bool TARNIX_self_test();
// The self-test with `tamper` applied to each context it keys (for tests).
bool TARNIX_self_test_with(sorvex::SelfTestTamper tamper);
