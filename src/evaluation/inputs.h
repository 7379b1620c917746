// SPDX-License-Identifier: BSD-2-Clause
// The keys and plaintexts of an evaluation, from a counter-based generator
// keyed by the run's seed, so that any one of them can be made alone: the
// same sequence comes out on any number of threads, shards or machines.
//
// Generator: AES-128 in counter mode. Its key is the first 16 bytes of
// SHA-256("sorvex-evaluation" || seed as 8 bytes, most significant first).
// Counter block: byte 0 the category (1 to 9), byte 1 the purpose (1 base
// key, 2 plaintext, 3 choice of a subset), bytes 2-3 zero, bytes 4-7 the
// sequence (0xFFFFFFFF for what every sequence of the category shares),
// bytes 8-15 the block index, all most significant first. A value of L bytes
// (a key of k bits has L = k / 8) with item number j takes the output blocks
// of indices j * ceil(L / 16) and on, concatenated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cipher/aes.h"

namespace evaluation {

constexpr uint32_t kSharedSequence = 0xFFFFFFFFu;

enum class Purpose : uint8_t { Key = 1, Plaintext = 2, Subset = 3 };

class InputGenerator {
 public:
  explicit InputGenerator(uint64_t seed);
  ~InputGenerator();
  InputGenerator(const InputGenerator&) = delete;
  InputGenerator& operator=(const InputGenerator&) = delete;

  // The generator's output block at the given counter.
  void block(unsigned category, Purpose purpose, uint32_t sequence, uint64_t index, uint8_t out[16]) const;
  // Value `item` of `bytes` bytes.
  void value(unsigned category, Purpose purpose, uint32_t sequence, uint64_t item, uint8_t* out,
             size_t bytes) const;
  // A uniform number below `bound` (> 0) from the stream of `sequence`,
  // starting at `*index` (advanced past the blocks used; rejection sampling).
  uint64_t uniform(unsigned category, uint32_t sequence, uint64_t* index, uint64_t bound) const;

 private:
  AES_CTX aes_;
};

// The inputs of weight 0, 1 and 2 over `bits` bits, in that order (weight 2
// as pairs i < j in lexicographic order): `count` of them, all when
// 1 + bits + bits (bits - 1) / 2 <= count, else weights 0 and 1 and a
// uniformly random subset of the weight-2 inputs (in the same order) drawn
// from the category's shared Subset stream, or the first `count` when even
// weight 1 does not fit. Each entry is a list of up to two set bit
// positions (-1 where none).
struct LowDensityInput {
  int32_t bit[2];
};
std::vector<LowDensityInput> low_density_inputs(const InputGenerator& generator, unsigned category, unsigned bits,
                                                size_t count);

// Writes the input of `bytes` bytes with the given bits set (bit 0 is the
// most significant bit of byte 0); all bits inverted when `complement`.
void low_density_value(const LowDensityInput& input, bool complement, uint8_t* out, size_t bytes);

}  // namespace evaluation
