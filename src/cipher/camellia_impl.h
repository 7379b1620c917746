// SPDX-License-Identifier: BSD-2-Clause
// Internal entry points of Camellia: its named paths, so that tests and
// benchmarks can run every one of them. Both share the rounds and the key
// schedule (camellia_rounds.h) and differ in the F function.
//   portable  F in C (camellia.cpp)
//   x86asm    F with hand-laid x86-64 byte extraction (camellia_x86_64.cpp)
#pragma once

#include <cstdint>

#include "cipher/camellia.h"
#include "common/paths.h"

namespace sorvex {

// One path: the key schedules for 128-bit and for 192/256-bit keys (the
// latter given the 32-byte KL || KR), and the 18- and 24-round blocks on
// four host-order words in place.
struct CamelliaPath {
  void (*setup_128)(const uint8_t* key16, uint32_t* table);
  void (*setup_256)(const uint8_t* key32, uint32_t* table);
  void (*encrypt_128)(const uint32_t* table, uint32_t* words4);
  void (*decrypt_128)(const uint32_t* table, uint32_t* words4);
  void (*encrypt_256)(const uint32_t* table, uint32_t* words4);
  void (*decrypt_256)(const uint32_t* table, uint32_t* words4);
  // The slots' forms: a 128-bit key's block on 16 bytes, words most
  // significant byte first (in16 and out16 may be the same block).
  void (*encrypt_128_bytes)(const uint32_t* table, const uint8_t* in16, uint8_t* out16);
  void (*decrypt_128_bytes)(const uint32_t* table, const uint8_t* in16, uint8_t* out16);
};

// Indexed like kCamelliaFamily.paths.
extern const CamelliaPath kCamelliaPaths[];

// camellia_key_setup on one path.
void camellia_key_setup_on(const CamelliaPath& path, int32_t key_bits, const uint8_t* key, uint32_t* table);

// RFC 3713 Appendix A, all three key lengths, both directions, on one path.
bool camellia_known_answers(const CamelliaPath& path);
// The same with `tamper` applied to each key table.
bool camellia_known_answers_with(const CamelliaPath& path, SelfTestTamper tamper);

// Only to be run on x86-64.
void camellia_setup_128_x86_64(const uint8_t* key, uint32_t* table);
void camellia_setup_256_x86_64(const uint8_t* key, uint32_t* table);
void camellia_encrypt_128_x86_64(const uint32_t* table, uint32_t* w);
void camellia_decrypt_128_x86_64(const uint32_t* table, uint32_t* w);
void camellia_encrypt_256_x86_64(const uint32_t* table, uint32_t* w);
void camellia_decrypt_256_x86_64(const uint32_t* table, uint32_t* w);
void camellia_encrypt_128_bytes_x86_64(const uint32_t* table, const uint8_t* in16, uint8_t* out16);
void camellia_decrypt_128_bytes_x86_64(const uint32_t* table, const uint8_t* in16, uint8_t* out16);

}  // namespace sorvex
