// SPDX-License-Identifier: BSD-2-Clause
// The strict avalanche criterion of the cipher's three forms and of AES: for
// random keys and plaintexts, how often each of the 128 output bits changes
// when one input bit (a plaintext bit, or one of the first 128 key bits with a
// fresh key setup) is flipped. Samples are drawn from a generator seeded per
// sample, so the result depends on the seed and never on the thread count.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/tarnix_forms.h"

namespace analysis {

constexpr unsigned kSacBits = 128;

struct AvalancheOptions {
  uint32_t samples = 256;
  uint32_t complexity = 256;  // key schedule complexity (256 to 65535)
  uint32_t key_bits = 128;    // key length: 128 to 1024, a multiple of 8
  uint64_t seed = 1;
  unsigned threads = 0;       // 0: sorvex::thread_count's default
};

struct SacMatrix {
  uint32_t samples = 0;
  // counts[i * 128 + j]: samples in which flipping input bit i changed output bit j.
  std::vector<uint32_t> counts = std::vector<uint32_t>(kSacBits * kSacBits, 0);
  uint64_t changed_bits = 0;   // output bits changed over all samples and flips
  double max_deviation = 0.0;  // largest |p - 0.5|
  double chi_square = 0.0;     // sum of (count - N/2)^2 / (N/4) over the 16,384 cells
  double chi_square_p = 1.0;   // with 16,384 degrees of freedom
  double mean_changed = 0.0;   // output bits changed per flip

  double probability(unsigned input, unsigned output) const {
    return samples == 0 ? 0.0 : static_cast<double>(counts[input * kSacBits + output]) / samples;
  }
};

struct AvalancheReport {
  TARNIX_FORM form = TARNIX_FORM::Fixed;
  AvalancheOptions options;
  SacMatrix plaintext, key;          // the cipher
  SacMatrix aes_plaintext, aes_key;  // AES-128 under the same sampling
};

// Called with the work units done and the total (thread-safe, from any thread).
using AvalancheProgress = std::function<void(uint64_t done, uint64_t total)>;

enum class AvalancheResult { Done, Cancelled, NoMemory };

AvalancheResult run_avalanche(TARNIX_FORM form, const AvalancheOptions& options, AvalancheReport* report,
                              const AvalancheProgress& progress = nullptr,
                              const std::atomic<bool>* cancel = nullptr);

// Fills the summary figures of a matrix from its counts.
void finish_sac(SacMatrix* m);

}  // namespace analysis
