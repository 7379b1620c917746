// SPDX-License-Identifier: BSD-2-Clause
#include "analysis/stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>

#include <omp.h>

#include "analysis/special.h"
#include "common/threads.h"

namespace analysis {

namespace {

// The streaming state of one analysis: everything but the NIST sequences
// accumulates byte by byte; each whole sequence is tested on its own.
class Analyser {
 public:
  Analyser(unsigned threads, size_t sequence_bits)
      : threads_(sorvex::thread_count(threads)),
        bits_(sequence_bits),
        sequence_bytes_(sequence_bits / 8),
        statistics_(nist_statistics().size()),
        plan_(make_nist_plan(sequence_bits)) {
    for (unsigned t = 0; t < threads_; ++t) workspaces_.emplace_back(new NistWorkspace(plan_));
    p_values_.resize(statistics_);
  }

  size_t batch_bytes() const { return sequence_bytes_ * threads_ * 2; }

  // Bytes of one batch; every batch but the last is a whole number of sequences.
  void add(const uint8_t* data, size_t length) {
    const size_t sequences = length / sequence_bytes_;
    const size_t k_all = statistics_;
    std::vector<double> p(sequences * k_all);
    // One team: a thread first adds the bytes to the byte statistics and
    // FIPS tests, then joins the others on the NIST sequences, one at a time
    // each, in the workspace of its thread.
#pragma omp parallel num_threads(threads_)
    {
#pragma omp single nowait
      {
        bytes_.add(data, length);
        fips_.add(data, length);
      }
      NistWorkspace* workspace = workspaces_[static_cast<size_t>(omp_get_thread_num())].get();
#pragma omp for schedule(dynamic, 1)
      for (int64_t i = 0; i < static_cast<int64_t>(sequences); ++i) {
        const size_t at = static_cast<size_t>(i);
        nist_run_all(data + at * sequence_bytes_, workspace, &p[at * k_all]);
      }
    }
    for (size_t i = 0; i < sequences; ++i) {
      for (size_t k = 0; k < k_all; ++k) p_values_[k].push_back(p[i * k_all + k]);
    }
    sequences_ += sequences;
  }

  StreamReport finish() {
    StreamReport r;
    r.bytes = bytes_.result();
    r.fips = fips_.counts();
    r.sequence_bits = bits_;
    r.sequences = sequences_;
    const std::vector<NistStatistic>& all = nist_statistics();
    for (size_t k = 0; k < statistics_; ++k) r.nist.push_back(nist_summarise(all[k], p_values_[k]));
    r.nist_p_values = std::move(p_values_);
    return r;
  }

 private:
  unsigned threads_;
  size_t bits_, sequence_bytes_, statistics_;
  size_t sequences_ = 0;
  std::shared_ptr<const NistPlan> plan_;
  std::vector<std::unique_ptr<NistWorkspace>> workspaces_;
  ByteStatisticsAccumulator bytes_;
  FipsAccumulator fips_;
  std::vector<std::vector<double>> p_values_;
};

}  // namespace

StreamResult analyse_fd(int fd, const StreamOptions& options, StreamReport* report, int* error,
                        const StreamProgress& progress, const std::atomic<bool>* cancel) {
  if (options.sequence_bits == 0 || options.sequence_bits % 8 != 0) {
    *error = EINVAL;
    return StreamResult::ReadError;
  }
  Analyser analyser(options.threads, options.sequence_bits);
  std::vector<uint8_t> buffer(analyser.batch_bytes());
  uint64_t total = 0;
  bool end = false;
  while (!end) {
    size_t fill = 0;
    while (fill < buffer.size()) {
      size_t want = buffer.size() - fill;
      if (options.max_bytes > 0) want = static_cast<size_t>(std::min<uint64_t>(want, options.max_bytes - total - fill));
      if (want == 0) {
        end = true;
        break;
      }
      const ssize_t got = ::read(fd, buffer.data() + fill, want);
      if (got < 0) {
        if (errno == EINTR) continue;
        *error = errno;
        return StreamResult::ReadError;
      }
      if (got == 0) {
        end = true;
        break;
      }
      fill += static_cast<size_t>(got);
    }
    if (cancel != nullptr && cancel->load()) return StreamResult::Cancelled;
    if (fill > 0) analyser.add(buffer.data(), fill);
    total += fill;
    if (progress) progress(total);
  }
  *report = analyser.finish();
  return StreamResult::Done;
}

StreamReport analyse_bytes(const uint8_t* data, size_t length, unsigned threads, size_t sequence_bits) {
  if (sequence_bits == 0 || sequence_bits % 8 != 0) sequence_bits = kNistSequenceBits;
  Analyser analyser(threads, sequence_bits);
  for (size_t at = 0; at < length;) {
    const size_t take = std::min(analyser.batch_bytes(), length - at);
    analyser.add(data + at, take);
    at += take;
  }
  return analyser.finish();
}

namespace {

// Random data fails one of the four statistical FIPS tests in about 8 of
// 10,000 blocks; a count that random data would reach less often than once
// in 10^4 runs is outside the range.
constexpr double kFipsRandomFailureRate = 0.0008;

bool fips_failures_plausible(const FipsCounts& f) {
  const uint64_t blocks = f.successes + f.failures;
  const uint64_t statistical = f.failures;
  if (f.continuous_run > 0) return false;
  if (statistical == 0) return true;
  // P(X >= k) for a Poisson count of mean lambda is the lower regularised gamma P(k, lambda).
  const double lambda = kFipsRandomFailureRate * static_cast<double>(blocks);
  const double tail = 1.0 - igamc(static_cast<double>(statistical), lambda);
  return tail >= 1e-4;
}

}  // namespace

std::vector<std::string> failed_tests(const StreamReport& r) {
  std::vector<std::string> failed;
  if (r.bytes.bytes >= kChiSquareJudgedBytes && (r.bytes.chi_square_percent < 1.0 || r.bytes.chi_square_percent > 99.0))
    failed.push_back("chi-square");
  if (!fips_failures_plausible(r.fips)) failed.push_back("FIPS 140-2");
  // The statistics outside their range, when random data would rarely put
  // so many outside.
  if (!nist_judge_battery(r.nist).ok()) {
    for (const NistSummary& s : r.nist) {
      if (!s.ok()) failed.push_back(s.label());
    }
  }
  return failed;
}

std::vector<std::string> not_applicable_tests(const StreamReport& r) {
  std::vector<std::string> none;
  if (r.bytes.bytes < kChiSquareJudgedBytes) none.push_back("chi-square");
  if (r.fips.successes + r.fips.failures == 0) none.push_back("FIPS 140-2");
  if (r.sequences == 0) none.push_back("NIST SP 800-22");
  return none;
}

bool any_test_applicable(const StreamReport& r) { return not_applicable_tests(r).size() < 3; }

}  // namespace analysis
