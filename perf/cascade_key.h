// SPDX-License-Identifier: BSD-2-Clause
// The key under which the cascade, and every cipher on its own, is timed. The
// one-block rows of the three forms set it up at complexity 256, as the
// bench's own timing does. The file
// commands always work at their own complexity, and the chained form's cost
// per block depends on the key schedule's result (above all on the master
// cipher that makes every block's selector), so their rate is set beside a
// chained block rate measured under the same key at that same complexity.
#pragma once

#include <cstdint>

#include "bench/file_crypt.h"

namespace perf {

inline constexpr uint8_t kCascadeKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                            0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
inline constexpr uint32_t kCascadeKeyBits = 128;
inline constexpr uint32_t kBlockComplexity = 256;
inline constexpr uint32_t kFileComplexity = bench::kFileComplexity;

}  // namespace perf
