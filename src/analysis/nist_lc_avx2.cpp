// SPDX-License-Identifier: BSD-2-Clause
// The linear_complexity family's "avx2" path: the Berlekamp-Massey algorithm
// of analysis/nist_lc_lanes.h on 256 blocks at once, one 256-bit register
// per coefficient.
#include "analysis/nist_tests.h"

#if defined(__x86_64__)

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#pragma GCC push_options
#pragma GCC target("avx2")

#include "analysis/nist_lc_lanes.h"

namespace analysis {

void nist_linear_complexities_avx2(const NistBits& s, size_t block, size_t blocks, unsigned* out) {
  lc_lanes<4>(s, block, blocks, out);
}

}  // namespace analysis

#pragma GCC pop_options

#endif
