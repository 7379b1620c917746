// SPDX-License-Identifier: BSD-2-Clause
#include "bench/workloads.h"

namespace bench {

void make_bench_key(uint8_t key[kBenchKeyBytes]) {
  for (uint32_t i = 0; i < kBenchKeyBytes; ++i) key[i] = static_cast<uint8_t>(i);
}

void make_aes_bench_key(uint8_t key[kAesBenchKeyBytes]) {
  for (uint32_t i = 0; i < kAesBenchKeyBytes; ++i) key[i] = static_cast<uint8_t>(i);
}

}  // namespace bench
