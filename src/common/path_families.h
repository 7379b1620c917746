// SPDX-License-Identifier: BSD-2-Clause
// The one list of the primitives that have more than one path, in report
// order: each entry's first column is the family's id, also its name in
// SORVEX_PATHS and in reports; the second is the family, defined beside the
// primitive's code with path_family() (common/paths.h). A new family is one
// line here.
//
// The *_blocks families are the many-blocks-per-call forms of a block cipher,
// chosen apart from its one-block paths; chained_cells is the chained
// decryption's step from selectors to key cells (core/tarnix_cells.h); fft
// is the statistics' four-step transform at two or four lanes (analysis/fft.h)
// and linear_complexity their Berlekamp-Massey algorithm on 128 or 256
// blocks at once (analysis/nist_lc_lanes.h).
#pragma once

#define SORVEX_PATH_FAMILIES(X)             \
  X(aes, kAesFamily)                        \
  X(serpent, kSerpentFamily)                \
  X(camellia, kCamelliaFamily)              \
  X(whirlpool, kWhirlpoolFamily)            \
  X(ripemd, kRipemdFamily)                  \
  X(sha1, kSha1Family)                      \
  X(sha256, kSha256Family)                  \
  X(aes_blocks, kAesBlocksFamily)           \
  X(serpent_blocks, kSerpentBlocksFamily)   \
  X(rc6_blocks, kRc6BlocksFamily)           \
  X(twofish_blocks, kTwofishBlocksFamily)   \
  X(cast256_blocks, kCast256BlocksFamily)   \
  X(anubis_blocks, kAnubisBlocksFamily)     \
  X(seed_blocks, kSeedBlocksFamily)         \
  X(camellia_blocks, kCamelliaBlocksFamily) \
  X(chained_cells, kChainedCellsFamily)     \
  X(fft, kFftFamily)                        \
  X(linear_complexity, kLinearComplexityFamily)
