// SPDX-License-Identifier: BSD-2-Clause
// The SP 800-22 tests on packed bits (NistBits), as the battery's table and
// the one-bit-per-byte entry points of nist.h call them.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/fft.h"
#include "analysis/nist_internal.h"

namespace analysis {

uint64_t nist_count_ones(const NistBits& s, size_t start, size_t length);

double nist_frequency(const NistBits& s);
double nist_block_frequency(const NistBits& s, size_t block);
void nist_cumulative_sums(const NistBits& s, double* forward, double* reverse);
double nist_runs(const NistBits& s);
double nist_longest_run(const NistBits& s);
double nist_rank(const NistBits& s);
double nist_dft(const NistBits& s, const RealFftPlan& plan, std::vector<double>* work);
// Templates of m bits: index[w] is the template number of the m-bit value w,
// or -1; p gets one p-value per template, over `blocks` blocks.
void nist_non_overlapping(const NistBits& s, unsigned m, const int16_t* index, size_t templates, size_t blocks,
                          double* p);
double nist_overlapping(const NistBits& s);
double nist_universal(const NistBits& s, const double* log2_table, size_t log2_size, std::vector<int64_t>* table);
// Counts of the cyclic m-bit patterns (m <= 24).
void nist_pattern_counts(const NistBits& s, unsigned m, std::vector<uint32_t>* counts);
double nist_approximate_entropy(const NistBits& s, unsigned m, std::vector<uint32_t>* counts);
void nist_serial(const NistBits& s, unsigned m, std::vector<uint32_t>* counts, double* p1, double* p2);
// The same from the counts of the (m + 1)-bit patterns (approximate
// entropy) and of the m-bit ones (serial) of a sequence of n bits.
double nist_approximate_entropy_of_counts(const std::vector<uint32_t>& counts, unsigned m, size_t n);
void nist_serial_of_counts(const std::vector<uint32_t>& counts, unsigned m, size_t n, double* p1, double* p2);
// Counts of the m-bit patterns from those of longer ones (cyclic).
void nist_fold_counts(const std::vector<uint32_t>& from, unsigned m, std::vector<uint32_t>* to);
// Linear complexity of bits start .. start + n - 1 (n <= 4096).
unsigned nist_berlekamp_massey(const NistBits& s, size_t start, size_t n);
// The linear complexities of `blocks` consecutive blocks of `block` bits,
// by the path of the linear_complexity family chosen for this process.
void nist_linear_complexities(const NistBits& s, size_t block, size_t blocks, unsigned* out);
// One path of that family: the same, many blocks at once (nist_lc_lanes.h).
struct NistLcPath {
  void (*complexities)(const NistBits& s, size_t block, size_t blocks, unsigned* out);
};
// The paths in the order of the family's names (portable first).
extern const NistLcPath kLinearComplexityPaths[];
double nist_linear_complexity_counts(const uint64_t counts[7]);
double nist_linear_complexity(const NistBits& s, size_t block);

void nist_walk(const NistBits& s, NistWalk* walk);
void nist_random_excursions(const NistWalk& walk, size_t n, double p[8]);
void nist_random_excursions_variant(const NistWalk& walk, size_t n, double p[18]);

}  // namespace analysis
