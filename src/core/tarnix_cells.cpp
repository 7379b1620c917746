// SPDX-License-Identifier: BSD-2-Clause
#include "core/tarnix_cells.h"

#include <cstring>

#include "core/tarnix_internal.h"

namespace sorvex {

void chained_cells_portable(const uint8_t (*Y)[16], size_t m, uint8_t* cells, size_t stride);
#if defined(__x86_64__)
void chained_cells_avx512(const uint8_t (*Y)[16], size_t m, uint8_t* cells, size_t stride);
void chained_cells_avx2(const uint8_t (*Y)[16], size_t m, uint8_t* cells, size_t stride);
#endif

void chained_cells_portable(const uint8_t (*Y)[16], size_t m, uint8_t* cells, size_t stride) {
  for (size_t j = 0; j < m; ++j) {
    const uint32_t w = chained_stage_word(Y[j]);
    const uint32_t v = Y[j][0] & 15u;
    for (uint32_t k = 0; k < 8; ++k) cells[k * stride + j] = static_cast<uint8_t>(((w >> (4 * k)) & 7) * 16 + v);
  }
}

namespace {

constexpr size_t kCheckSelectors = 37;  // whole groups of eight and sixteen, and a part

// Selectors spread over every byte value.
void check_selectors(uint8_t (*Y)[16]) {
  uint32_t x = 0x9E3779B9u;
  for (size_t j = 0; j < kCheckSelectors; ++j) {
    for (int b = 0; b < 16; ++b) {
      x = x * 1664525u + 1013904223u;
      Y[j][b] = static_cast<uint8_t>(x >> 24);
    }
  }
}

// A path gives, for every selector, the slots of chained_stages (the one-block
// operations' own list) and the selector's variant.
bool cells_known_answers(const ChainedCellsPath& path) {
  uint8_t Y[kCheckSelectors][16];
  check_selectors(Y);
  uint8_t cells[8 * kCheckSelectors];
  path.cells(Y, kCheckSelectors, cells, kCheckSelectors);
  for (size_t j = 0; j < kCheckSelectors; ++j) {
    uint32_t c[8];
    const uint32_t v = chained_stages(Y[j], c);
    for (uint32_t k = 0; k < 8; ++k) {
      if (cells[k * kCheckSelectors + j] != c[k] * 16 + v) return false;
    }
  }
  return true;
}

// The timing job: the cells of 64 selectors, as the decryption makes them.
void cells_job(const ChainedCellsPath& path, uint8_t* scratch) {
  const uint8_t (*Y)[16] = reinterpret_cast<const uint8_t (*)[16]>(scratch);
  path.cells(Y, 64, scratch + 1024, 64);
}

constexpr PathName kChainedCellsPathNames[] = {
    {"portable", CpuFeature::none},
    SORVEX_ON_X86_64({"avx512", CpuFeature::avx512_vl})
    SORVEX_ON_X86_64({"avx2", CpuFeature::avx2})
};

}  // namespace

constexpr ChainedCellsPath kChainedCellsPaths[] = {
    {chained_cells_portable},
    SORVEX_ON_X86_64({chained_cells_avx512})
    SORVEX_ON_X86_64({chained_cells_avx2})
};

constexpr PathFamily kChainedCellsFamily =
    path_family<Primitive::chained_cells, kChainedCellsPaths, kChainedCellsPathNames, cells_known_answers,
                cells_job>();

void chained_cells(const uint8_t (*Y)[16], size_t m, uint8_t* cells, size_t stride) {
  call_path<kChainedCellsFamily, kChainedCellsPaths, &ChainedCellsPath::cells>(Y, m, cells, stride);
}

}  // namespace sorvex
