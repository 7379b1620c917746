// SPDX-License-Identifier: BSD-2-Clause
// Analysis of a byte stream: ent's statistics, the FIPS 140-2 tests and the
// NIST SP 800-22 tests on consecutive sequences of 10^6 bits (or another length), read once from a
// descriptor in batches; the NIST sequences of a batch are tested on the
// threads of the one thread policy (sorvex::thread_count), as one OpenMP team.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/byte_stats.h"
#include "analysis/fips140.h"
#include "analysis/nist.h"

namespace analysis {

struct StreamReport {
  ByteStatistics bytes;
  FipsCounts fips;
  size_t sequence_bits = kNistSequenceBits;
  size_t sequences = 0;                            // NIST sequences tested
  std::vector<NistSummary> nist;                   // one per statistic, in nist_statistics() order
  std::vector<std::vector<double>> nist_p_values;  // per statistic, one per sequence (NaN: not applicable)
};

struct StreamOptions {
  uint64_t max_bytes = 0;  // 0: up to the end of the input
  unsigned threads = 0;    // 0: sorvex::thread_count's default
  size_t sequence_bits = kNistSequenceBits;  // a positive multiple of 8
};

// Called after each batch with the bytes read so far; a set `cancel` stops
// the run before the next batch.
using StreamProgress = std::function<void(uint64_t bytes_read)>;

enum class StreamResult { Done, Cancelled, ReadError };

StreamResult analyse_fd(int fd, const StreamOptions& options, StreamReport* report, int* error,
                        const StreamProgress& progress = nullptr, const std::atomic<bool>* cancel = nullptr);

// The same on bytes in memory.
StreamReport analyse_bytes(const uint8_t* data, size_t length, unsigned threads = 0,
                           size_t sequence_bits = kNistSequenceBits);

// Names of the tests outside their acceptance range (empty when all pass):
// "chi-square" when ent's percentage is below 1 or above 99 (from
// kChiSquareJudgedBytes bytes on); "FIPS 140-2"
// when the continuous run test failed or more blocks failed than random data
// plausibly fails; and when more NIST statistics are outside their range
// than random data plausibly puts there (nist_judge_battery), each of them
// (nist_label). A statistic is outside its range (SP 800-22 section 4.2)
// when its proportion of passing sequences lies outside
// p -+ 3 sqrt(p (1 - p) / m) or its uniformity P-value, judged from 55
// applicable sequences on, is below 0.0001; the FFT test is
// judged with the corrected variance of its statistic (nist_dft_corrected_p).
std::vector<std::string> failed_tests(const StreamReport& report);

// Names of the tests the input is too short for: "chi-square" below
// kChiSquareJudgedBytes, "FIPS 140-2" without a whole block, "NIST SP 800-22"
// without a whole sequence. Such a test is neither passed nor failed.
std::vector<std::string> not_applicable_tests(const StreamReport& report);

// False when every test is in that list: the run judged nothing.
bool any_test_applicable(const StreamReport& report);

}  // namespace analysis
