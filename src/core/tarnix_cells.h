// SPDX-License-Identifier: BSD-2-Clause
// The key cells that the selectors of chained blocks choose, for the chained
// decryption over many blocks: for each stage position, which of the key
// arena's 128 cells (slot * 16 + variant) each block runs through. A family
// of named paths (portable, avx512, avx2), chosen by measurement as the primitives'
// paths are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/paths.h"

namespace sorvex {

// For the `m` selectors Y[0..m), cells[k * stride + j] = the cell of block j
// at stage position k (k = 0 to 7): slot c_k of chained_stages(Y[j]) times
// 16 plus the variant.
void chained_cells(const uint8_t (*Y)[16], size_t m, uint8_t* cells, size_t stride);

// One path of the family.
struct ChainedCellsPath {
  void (*cells)(const uint8_t (*Y)[16], size_t m, uint8_t* cells, size_t stride);
};

extern const ChainedCellsPath kChainedCellsPaths[];

}  // namespace sorvex
