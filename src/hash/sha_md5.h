// SPDX-License-Identifier: BSD-2-Clause
// SHA-1 (FIPS 180-1), SHA-256 (FIPS 180-2) and MD5 (RFC 1321): three hash
// functions on 64-byte blocks, each with a known-answer self-test, and the
// SHA-256 hash slot adapter of the key schedule.
//
// SHA-1 and SHA-256 each run one of their paths (portable, or the SHA
// extensions where the processor has them and they are measured faster),
// chosen once per process at the first hash (common/paths.h); the results
// are the same on every path.
#pragma once

#include <cstdint>

#include "common/self_test.h"

struct SHA256_CTX {
  uint32_t total[2];   // bytes absorbed: low word, high word
  uint32_t state[8];   // chaining value H0..H7
  uint8_t buffer[64];  // incomplete block; total[0] % 64 bytes
};

struct SHA1_CTX {
  uint32_t total[2];   // bytes absorbed: low word, high word
  uint32_t state[5];   // chaining value H0..H4
  uint8_t buffer[64];  // incomplete block; total[0] % 64 bytes
};

struct MD5_CTX {
  uint32_t count[2];   // BITS absorbed: low word, high word
  uint32_t state[4];   // chaining value A, B, C, D
  uint8_t buffer[64];  // incomplete block; (count[0] >> 3) % 64 bytes
};

void sha256_init(SHA256_CTX* ctx);
void sha256_update(SHA256_CTX* ctx, const uint8_t* data, uint32_t length);
void sha256_final(SHA256_CTX* ctx, uint8_t* digest32);
void sha256_process(SHA256_CTX* ctx, const uint8_t* block64);
bool sha256_self_test();
// The self-test with `tamper` applied to each state it initialises (for tests).
bool sha256_self_test_with(sorvex::SelfTestTamper tamper);

// Slot adapter: SHA-256 of `length` bytes at `data` into 32 bytes at `output`
// (which must not be null); returns 32.
int32_t hash_slot_sha256(const uint8_t* data, uint32_t length, uint8_t* output);

void sha1_init(SHA1_CTX* ctx);
void sha1_update(SHA1_CTX* ctx, const uint8_t* data, uint32_t length);
void sha1_final(SHA1_CTX* ctx, uint8_t* digest20);
void sha1_process(SHA1_CTX* ctx, const uint8_t* block64);
bool sha1_self_test();
// The self-test with `tamper` applied to each state it initialises (for tests).
bool sha1_self_test_with(sorvex::SelfTestTamper tamper);

void md5_init(MD5_CTX* ctx);
void md5_update(MD5_CTX* ctx, const uint8_t* data, uint32_t length);
void md5_final(MD5_CTX* ctx, uint8_t* digest16);
void md5_transform(MD5_CTX* ctx, const uint8_t* block64);
bool md5_self_test();
// The self-test with `tamper` applied to each state it initialises (for tests).
bool md5_self_test_with(sorvex::SelfTestTamper tamper);
