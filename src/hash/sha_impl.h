// SPDX-License-Identifier: BSD-2-Clause
// Internal: the named paths of SHA-1 and SHA-256 (their multi-block
// compression and final step), so that tests and benchmarks can run them all.
//   portable  C on 32-bit words (sha_md5.cpp)
//   shani     the x86 SHA extensions (sha_ni.cpp)
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/paths.h"
#include "hash/sha_md5.h"

namespace sorvex {

// SHA-256 round constants K0..K63 (FIPS 180-2, section 4.2.2): the first 32
// bits of the fractional parts of the cube roots of the first 64 primes.
alignas(64) inline constexpr uint32_t kSha256K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Compress `blocks` consecutive 64-byte blocks at `data` into the chaining value.
using Sha1BlocksFn = void (*)(uint32_t state[5], const uint8_t* data, size_t blocks);
using Sha256BlocksFn = void (*)(uint32_t state[8], const uint8_t* data, size_t blocks);

// Finish a message: the r (< 64) bytes at the start of `buffer` are its last
// bytes, `bits` its length in bits. Pads them with 0x80, zeros and the 64-bit
// big-endian bit count and compresses the one block (r < 56) or two that
// result. `buffer` may be overwritten.
using Sha1FinalFn = void (*)(uint32_t state[5], uint8_t* buffer, uint32_t r, uint64_t bits);
using Sha256FinalFn = void (*)(uint32_t state[8], uint8_t* buffer, uint32_t r, uint64_t bits);

struct Sha1Path {
  Sha1BlocksFn blocks;
  Sha1FinalFn final;
};
struct Sha256Path {
  Sha256BlocksFn blocks;
  Sha256FinalFn final;
};

void sha1_blocks_portable(uint32_t state[5], const uint8_t* data, size_t blocks);
void sha1_final_portable(uint32_t state[5], uint8_t* buffer, uint32_t r, uint64_t bits);
void sha256_blocks_portable(uint32_t state[8], const uint8_t* data, size_t blocks);
void sha256_final_portable(uint32_t state[8], uint8_t* buffer, uint32_t r, uint64_t bits);

// SHA-extension versions (SHA, SSSE3, SSE4.1). Only to be run where
// cpu_has(CpuFeature::sha_ni). The final steps build the padded block in
// registers, so it is never stored and reloaded.
void sha1_blocks_ni(uint32_t state[5], const uint8_t* data, size_t blocks);
void sha1_final_ni(uint32_t state[5], uint8_t* buffer, uint32_t r, uint64_t bits);
void sha256_blocks_ni(uint32_t state[8], const uint8_t* data, size_t blocks);
void sha256_final_ni(uint32_t state[8], uint8_t* buffer, uint32_t r, uint64_t bits);

// The paths, indexed like kSha1Family.paths and kSha256Family.paths.
extern const Sha1Path kSha1Paths[];
extern const Sha256Path kSha256Paths[];

// The published digests of "abc" and the 448-bit message on one path (the
// self-tests add the million "a").
bool sha1_known_answers(const Sha1Path& path);
bool sha256_known_answers(const Sha256Path& path);

// The update and final steps of the public operations on an explicit path.
void sha1_update_with(const Sha1Path& path, SHA1_CTX* ctx, const uint8_t* data, uint32_t length);
void sha1_final_with(const Sha1Path& path, SHA1_CTX* ctx, uint8_t* digest20);
void sha256_update_with(const Sha256Path& path, SHA256_CTX* ctx, const uint8_t* data, uint32_t length);
void sha256_final_with(const Sha256Path& path, SHA256_CTX* ctx, uint8_t* digest32);

}  // namespace sorvex
