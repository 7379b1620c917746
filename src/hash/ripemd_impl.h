// SPDX-License-Identifier: BSD-2-Clause
// Internal: the named paths of the RIPEMD family, so that tests and
// benchmarks can run them all. Both are built from the same step templates
// (ripemd_steps.h).
//   portable  plain C (ripemd.cpp)
//   bmi1      shaped for the BMI1 and-not instruction (ripemd_bmi1.cpp)
#pragma once

#include <cstdint>

#include "common/paths.h"
#include "hash/ripemd.h"

namespace sorvex {

// One compression of the 16 message words into the chaining words.
using RipemdCompressFn = void (*)(uint32_t* state, const uint32_t* X);
// n whole 64-byte blocks into the chaining words.
using RipemdBlocksFn = void (*)(uint32_t* state, const uint8_t* data, uint32_t n);

// One path: for RIPEMD-128, -160, -256 and -320 in that order.
struct RipemdPath {
  RipemdCompressFn compress[4];
  RipemdBlocksFn blocks[4];
};

// Indexed like kRipemdFamily.paths.
extern const RipemdPath kRipemdPaths[];

// The update and final steps of the public operations on an explicit path.
void ripemd_update_with(const RipemdPath& path, RIPEMD_CTX* ctx, const uint8_t* data, uint32_t length);
void ripemd_final_with(const RipemdPath& path, RIPEMD_CTX* ctx);

// The designers' digests of their eight short test messages, all four sizes,
// on one path (the self-tests add the million "a").
bool ripemd_known_answers(const RipemdPath& path);

// The BMI1 build; only to be run where cpu_has(CpuFeature::bmi1).
void ripemd128_compress_bmi1(uint32_t* state, const uint32_t* X);
void ripemd160_compress_bmi1(uint32_t* state, const uint32_t* X);
void ripemd256_compress_bmi1(uint32_t* state, const uint32_t* X);
void ripemd320_compress_bmi1(uint32_t* state, const uint32_t* X);
void ripemd128_blocks_bmi1(uint32_t* state, const uint8_t* data, uint32_t n);
void ripemd160_blocks_bmi1(uint32_t* state, const uint8_t* data, uint32_t n);
void ripemd256_blocks_bmi1(uint32_t* state, const uint8_t* data, uint32_t n);
void ripemd320_blocks_bmi1(uint32_t* state, const uint8_t* data, uint32_t n);

}  // namespace sorvex
