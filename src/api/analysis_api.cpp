// SPDX-License-Identifier: BSD-2-Clause
// The C API of the analyses: ent's statistics, FIPS 140-2, SP 800-22 and the
// avalanche of the cipher's forms.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/avalanche.h"
#include "analysis/report_html.h"
#include "analysis/byte_stats.h"
#include "analysis/fips140.h"
#include "analysis/stream.h"
#include "analysis/stream_text.h"
#include "api/api_internal.h"

namespace {

void copy_bytes(const analysis::ByteStatistics& from, sorvex_byte_stats* to) {
  to->bytes = from.bytes;
  for (size_t i = 0; i < 256; ++i) to->counts[i] = from.counts[i];
  to->entropy = from.entropy;
  to->chi_square = from.chi_square;
  to->chi_square_percent = from.chi_square_percent;
  to->mean = from.mean;
  to->monte_carlo_pi = from.monte_carlo_pi;
  to->serial_correlation = from.serial_correlation;
}

void copy_fips(const analysis::FipsCounts& from, sorvex_fips_counts* to) {
  to->successes = from.successes;
  to->failures = from.failures;
  to->monobit = from.monobit;
  to->poker = from.poker;
  to->runs = from.runs;
  to->long_run = from.long_run;
  to->continuous_run = from.continuous_run;
}

void copy_nist(const analysis::StreamReport& from, sorvex_nist_summary* to, size_t capacity) {
  const std::vector<analysis::NistStatistic>& names = analysis::nist_statistics();
  for (size_t i = 0; i < capacity && i < names.size(); ++i) {
    sorvex_nist_summary& s = to[i];
    s = sorvex_nist_summary();
    // The battery's table lives as long as the process, and so do its texts.
    s.test = names[i].test.c_str();
    s.statistic = names[i].statistic.c_str();
    if (i >= from.nist.size()) continue;
    const analysis::NistSummary& n = from.nist[i];
    s.sequences = n.sequences;
    s.applicable = n.applicable;
    s.passed = n.passed;
    s.proportion = n.proportion;
    s.proportion_min = n.proportion_min;
    s.proportion_max = n.proportion_max;
    s.uniformity_p = n.judged_uniformity_p();
    s.uniformity_judged = n.uniformity_judged ? 1 : 0;
    for (size_t b = 0; b < 10; ++b) s.bins[b] = n.bins[b];
    s.proportion_ok = n.proportion_ok() ? 1 : 0;
    s.uniformity_ok = n.uniformity_ok() ? 1 : 0;
  }
}

int deliver(const analysis::StreamReport& report, sorvex_analysis* out, char** json) {
  if (out != nullptr) {
    copy_bytes(report.bytes, &out->bytes);
    copy_fips(report.fips, &out->fips);
    out->nist_sequences = report.sequences;
    out->failed_tests = static_cast<unsigned>(analysis::failed_tests(report).size());
  }
  if (json != nullptr) {
    *json = sorvex_api::copy_out(analysis::stream_json(report));
    if (*json == nullptr) return SORVEX_ERR_MEMORY;
  }
  return SORVEX_OK;
}

void copy_sac(const analysis::SacMatrix& from, sorvex_sac_summary* to) {
  to->samples = from.samples;
  to->changed_bits = from.changed_bits;
  to->max_deviation = from.max_deviation;
  to->chi_square = from.chi_square;
  to->chi_square_p = from.chi_square_p;
  to->mean_changed = from.mean_changed;
}

}  // namespace

extern "C" {

int sorvex_byte_statistics(const uint8_t* data, size_t length, sorvex_byte_stats* stats) {
  if (stats == nullptr || (data == nullptr && length > 0)) return SORVEX_ERR_ARGUMENT;
  analysis::ByteStatisticsAccumulator accumulator;
  accumulator.add(data, length);
  copy_bytes(accumulator.result(), stats);
  return SORVEX_OK;
}

int sorvex_fips140_2(const uint8_t* data, size_t length, sorvex_fips_counts* counts) {
  if (counts == nullptr || (data == nullptr && length > 0)) return SORVEX_ERR_ARGUMENT;
  analysis::FipsAccumulator accumulator;
  accumulator.add(data, length);
  copy_fips(accumulator.counts(), counts);
  return SORVEX_OK;
}

size_t sorvex_nist_statistics(void) { return analysis::nist_statistics().size(); }

int sorvex_sp800_22(const uint8_t* data, size_t length, unsigned threads, sorvex_nist_summary* summaries,
                    size_t capacity, size_t* count) {
  if ((summaries == nullptr && capacity > 0) || (data == nullptr && length > 0)) return SORVEX_ERR_ARGUMENT;
  copy_nist(analysis::analyse_bytes(data, length, threads), summaries, capacity);
  if (count != nullptr) *count = analysis::nist_statistics().size();
  return SORVEX_OK;
}

int sorvex_analyze_bytes(const uint8_t* data, size_t length, unsigned threads, sorvex_analysis* analysis_out,
                         char** json) {
  if (json != nullptr) *json = nullptr;
  if (data == nullptr && length > 0) return SORVEX_ERR_ARGUMENT;
  return deliver(analysis::analyse_bytes(data, length, threads), analysis_out, json);
}

int sorvex_analyze_fd(int fd, uint64_t max_bytes, unsigned threads, sorvex_analysis* analysis_out, char** json,
                      int* os_error) {
  if (json != nullptr) *json = nullptr;
  if (os_error != nullptr) *os_error = 0;
  if (fd < 0) return SORVEX_ERR_ARGUMENT;
  analysis::StreamOptions options;
  options.max_bytes = max_bytes;
  options.threads = threads;
  analysis::StreamReport report;
  int error = 0;
  if (analysis::analyse_fd(fd, options, &report, &error) != analysis::StreamResult::Done) {
    if (os_error != nullptr) *os_error = error;
    return SORVEX_ERR_READ;
  }
  return deliver(report, analysis_out, json);
}

int sorvex_avalanche(int form, uint32_t samples, uint32_t complexity, uint32_t key_bits, uint64_t seed,
                     unsigned threads, sorvex_avalanche_report* report, uint32_t* counts, char** json) {
  if (json != nullptr) *json = nullptr;
  TARNIX_FORM cascade;
  switch (form) {
    case SORVEX_FORM_CASCADE: cascade = TARNIX_FORM::Fixed; break;
    case SORVEX_FORM_VAR: cascade = TARNIX_FORM::Variable; break;
    case SORVEX_FORM_CBC: cascade = TARNIX_FORM::Chained; break;
    default: return SORVEX_ERR_ARGUMENT;
  }
  if (samples < 1 || samples > 1000000 || complexity < SORVEX_MIN_COMPLEXITY || complexity > SORVEX_MAX_COMPLEXITY ||
      key_bits < 128 || key_bits > 1024 || key_bits % 8 != 0) {
    return SORVEX_ERR_ARGUMENT;
  }
  analysis::AvalancheOptions options;
  options.samples = samples;
  options.complexity = complexity;
  options.key_bits = key_bits;
  options.seed = seed;
  options.threads = threads;
  analysis::AvalancheReport result;
  if (analysis::run_avalanche(cascade, options, &result) != analysis::AvalancheResult::Done) return SORVEX_ERR_MEMORY;
  sorvex_avalanche_report r{};
  r.form = form;
  r.samples = samples;
  r.complexity = complexity;
  r.key_bits = key_bits;
  r.seed = seed;
  copy_sac(result.plaintext, &r.plaintext);
  copy_sac(result.key, &r.key);
  copy_sac(result.aes_plaintext, &r.aes_plaintext);
  copy_sac(result.aes_key, &r.aes_key);
  if (counts != nullptr) {
    const analysis::SacMatrix* matrices[4] = {&result.plaintext, &result.key, &result.aes_plaintext, &result.aes_key};
    for (size_t m = 0; m < 4; ++m) std::memcpy(counts + m * SORVEX_SAC_CELLS, matrices[m]->counts.data(),
                                               SORVEX_SAC_CELLS * sizeof(uint32_t));
  }
  if (report != nullptr) *report = r;
  if (json != nullptr) {
    *json = sorvex_api::copy_out(analysis::avalanche_json(result));
    if (*json == nullptr) return SORVEX_ERR_MEMORY;
  }
  return SORVEX_OK;
}

}  // extern "C"
