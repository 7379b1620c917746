// SPDX-License-Identifier: BSD-2-Clause
// Internal entry points of AES: its named paths, so that tests and
// benchmarks can run every one of them.
//   portable  the table-driven code of aes.cpp
//   aesni     the AES-NI instructions (aes_ni.cpp)
#pragma once

#include <cstdint>

#include "cipher/aes.h"
#include "common/paths.h"

namespace sorvex {

// One path: the three operations on the shared context layout. `key_bits`
// must be 128, 192 or 256.
struct AesPath {
  void (*key_setup)(AES_CTX* ctx, const uint8_t* key, int32_t key_bits);
  void (*encrypt)(const AES_CTX* ctx, uint8_t* block);
  void (*decrypt)(const AES_CTX* ctx, uint8_t* block);
};

// Indexed like kAesFamily.paths.
extern const AesPath kAesPaths[];

// FIPS 197 Appendix C on one path, both directions.
bool aes_known_answers(const AesPath& path);
// The same with `tamper` applied to each key context.
bool aes_known_answers_with(const AesPath& path, SelfTestTamper tamper);

void aes_key_setup_portable(AES_CTX* ctx, const uint8_t* key, int32_t key_bits);
void aes_encrypt_portable(const AES_CTX* ctx, uint8_t* block);
void aes_decrypt_portable(const AES_CTX* ctx, uint8_t* block);

// Only to be run where cpu_has(CpuFeature::aes_ni).
void aes_key_setup_ni(AES_CTX* ctx, const uint8_t* key, int32_t key_bits);
void aes_encrypt_ni(const AES_CTX* ctx, uint8_t* block);
void aes_decrypt_ni(const AES_CTX* ctx, uint8_t* block);

}  // namespace sorvex
