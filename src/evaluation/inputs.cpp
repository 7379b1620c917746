// SPDX-License-Identifier: BSD-2-Clause
#include "evaluation/inputs.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "common/bytes.h"
#include "hash/sha_md5.h"

namespace evaluation {

InputGenerator::InputGenerator(uint64_t seed) {
  static const char kLabel[] = "sorvex-evaluation";
  uint8_t message[sizeof kLabel - 1 + 8];
  std::memcpy(message, kLabel, sizeof kLabel - 1);
  for (int i = 0; i < 8; ++i) message[sizeof kLabel - 1 + i] = static_cast<uint8_t>(seed >> (56 - 8 * i));
  SHA256_CTX sha;
  sha256_init(&sha);
  sha256_update(&sha, message, sizeof message);
  uint8_t digest[32];
  sha256_final(&sha, digest);
  aes_key_setup(&aes_, digest, 128);
  sorvex::wipe(digest, sizeof digest);
}

InputGenerator::~InputGenerator() { sorvex::wipe(&aes_, sizeof aes_); }

void InputGenerator::block(unsigned category, Purpose purpose, uint32_t sequence, uint64_t index,
                           uint8_t out[16]) const {
  out[0] = static_cast<uint8_t>(category);
  out[1] = static_cast<uint8_t>(purpose);
  out[2] = out[3] = 0;
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(sequence >> (24 - 8 * i));
  for (int i = 0; i < 8; ++i) out[8 + i] = static_cast<uint8_t>(index >> (56 - 8 * i));
  aes_encrypt(&aes_, out);
}

void InputGenerator::value(unsigned category, Purpose purpose, uint32_t sequence, uint64_t item, uint8_t* out,
                           size_t bytes) const {
  const uint64_t per_item = (bytes + 15) / 16;
  uint8_t b[16];
  for (uint64_t k = 0; k < per_item; ++k) {
    block(category, purpose, sequence, item * per_item + k, b);
    const size_t take = std::min<size_t>(16, bytes - 16 * k);
    std::memcpy(out + 16 * k, b, take);
  }
  sorvex::wipe(b, sizeof b);
}

uint64_t InputGenerator::uniform(unsigned category, uint32_t sequence, uint64_t* index, uint64_t bound) const {
  // The largest multiple of bound that fits: values at or above it are redrawn.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  for (;;) {
    uint8_t b[16];
    block(category, Purpose::Subset, sequence, (*index)++, b);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | b[i];
    if (v < limit) return v % bound;
  }
}

std::vector<LowDensityInput> low_density_inputs(const InputGenerator& generator, unsigned category, unsigned bits,
                                                size_t count) {
  std::vector<LowDensityInput> list;
  list.reserve(count);
  list.push_back({{-1, -1}});
  for (unsigned i = 0; i < bits && list.size() < count; ++i) list.push_back({{static_cast<int32_t>(i), -1}});
  const uint64_t pairs = static_cast<uint64_t>(bits) * (bits - 1) / 2;
  if (list.size() >= count) {
    list.resize(count);
    return list;
  }
  const size_t wanted = count - list.size();
  // Pair number t in lexicographic order of (i, j), i < j.
  auto pair_of = [bits](uint64_t t) {
    unsigned i = 0;
    uint64_t row = bits - 1;
    while (t >= row) {
      t -= row;
      ++i;
      --row;
    }
    return LowDensityInput{{static_cast<int32_t>(i), static_cast<int32_t>(i + 1 + t)}};
  };
  std::vector<uint64_t> chosen;
  if (wanted >= pairs) {
    for (uint64_t t = 0; t < pairs; ++t) chosen.push_back(t);
  } else {
    // Floyd's algorithm: a uniformly random subset of `wanted` pair numbers.
    std::unordered_set<uint64_t> taken;
    uint64_t index = 0;
    for (uint64_t j = pairs - wanted; j < pairs; ++j) {
      const uint64_t t = generator.uniform(category, kSharedSequence, &index, j + 1);
      const uint64_t pick = taken.count(t) ? j : t;
      taken.insert(pick);
      chosen.push_back(pick);
    }
    std::sort(chosen.begin(), chosen.end());
  }
  for (uint64_t t : chosen) list.push_back(pair_of(t));
  return list;
}

void low_density_value(const LowDensityInput& input, bool complement, uint8_t* out, size_t bytes) {
  std::memset(out, complement ? 0xFF : 0x00, bytes);
  for (int32_t bit : input.bit)
    if (bit >= 0) out[bit >> 3] ^= static_cast<uint8_t>(0x80u >> (bit & 7));
}

}  // namespace evaluation
