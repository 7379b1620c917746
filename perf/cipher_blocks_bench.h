// SPDX-License-Identifier: BSD-2-Clause
// What the many-blocks rows of ours and of the peers share: the block count
// per call, the key, and the counters that make main.cpp show ns per block.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

namespace perfblocks {

constexpr size_t kPerfBlocks = 1024;  // 16 KiB per call, in the first-level cache

inline constexpr uint8_t kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                     0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

inline void set_counters(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(16 * kPerfBlocks));
  state.counters["per_block"] = kPerfBlocks;
}

}  // namespace perfblocks
