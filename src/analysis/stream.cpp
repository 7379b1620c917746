// SPDX-License-Identifier: BSD-2-Clause
#include "analysis/stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <memory>

#include <omp.h>

#include "analysis/special.h"
#include "common/threads.h"

namespace analysis {

namespace {

// Pieces of the byte statistics (whole Monte Carlo points) and of the FIPS
// tests that a thread takes at once: about a millisecond each.
constexpr size_t kBytePiece = 6 << 16;
constexpr size_t kFipsPieceBlocks = 32;
// Sequences of a batch per thread: at the end of each batch the threads
// wait for the slowest (up to one sequence each, an eighth of the batch).
constexpr size_t kSequencesPerThread = 8;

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

  size_t batch_bytes() const { return sequence_bytes_ * threads_ * kSequencesPerThread; }

  // Bytes of one batch; every batch but the last is a whole number of
  // sequences. `meanwhile`, when set, runs on one of the team's threads
  // beside the batch's work (the read of the next batch).
  void add(const uint8_t* data, size_t length, const std::function<void()>& meanwhile = nullptr) {
    const size_t sequences = length / sequence_bytes_;
    const size_t k_all = statistics_;
    std::vector<double> p(sequences * k_all);
    // The byte statistics and the FIPS tests in pieces too: the few bytes
    // up to a Monte Carlo point and a FIPS block here, then pieces of whole
    // points and whole blocks, counted apart and added in order after.
    const size_t byte_head = std::min<size_t>((6 - bytes_.pending_point_bytes()) % 6, length);
    bytes_.add(data, byte_head);
    const size_t fips_head = std::min(fips_.bytes_to_block(), length);
    fips_.add(data, fips_head);
    const uint8_t* byte_data = data + byte_head;
    const size_t byte_length = length - byte_head;
    const size_t byte_pieces = (byte_length + kBytePiece - 1) / kBytePiece;
    std::vector<ByteStatisticsAccumulator> byte_parts(byte_pieces);
    const uint8_t* fips_data = data + fips_head;
    const size_t fips_blocks = (length - fips_head) / kFipsBlockBytes;
    const size_t fips_pieces = (fips_blocks + kFipsPieceBlocks - 1) / kFipsPieceBlocks;
    std::vector<unsigned> fips_failed(fips_blocks);
    const FipsCarry fips_start = fips_.carry();
    // One team: `meanwhile`, the NIST sequences (the longest work) one at a
    // time each in the workspace of its thread, then the pieces.
    const size_t first_item = meanwhile ? 1 : 0;
    const size_t items = first_item + sequences + byte_pieces + fips_pieces;
#pragma omp parallel num_threads(threads_)
    {
      NistWorkspace* workspace = workspaces_[static_cast<size_t>(omp_get_thread_num())].get();
#pragma omp for schedule(dynamic, 1)
      for (int64_t item = 0; item < static_cast<int64_t>(items); ++item) {
        size_t at = static_cast<size_t>(item);
        if (at < first_item) {
          meanwhile();
          continue;
        }
        at -= first_item;
        if (at < sequences) {
          nist_run_all(data + at * sequence_bytes_, workspace, &p[at * k_all]);
          continue;
        }
        at -= sequences;
        if (at < byte_pieces) {
          const size_t from = at * kBytePiece;
          byte_parts[at].add(byte_data + from, std::min(kBytePiece, byte_length - from));
          continue;
        }
        at -= byte_pieces;
        const size_t first = at * kFipsPieceBlocks, end = std::min(fips_blocks, first + kFipsPieceBlocks);
        for (size_t b = first; b < end; ++b) {
          const uint8_t* block = fips_data + b * kFipsBlockBytes;
          FipsCarry carry = b == 0 ? fips_start : fips_carry_at(block);
          fips_failed[b] = fips_test_block(block, &carry);
        }
      }
    }
    for (const ByteStatisticsAccumulator& part : byte_parts) bytes_.append(part);
    const size_t fips_end = fips_blocks * kFipsBlockBytes;
    if (fips_blocks > 0) fips_.add_tested(fips_failed.data(), fips_blocks, fips_carry_at(fips_data + fips_end));
    fips_.add(fips_data + fips_end, length - fips_head - fips_end);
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
  // Reads a batch (up to the limit), noting the end of the input or an error.
  uint64_t read_total = 0;
  bool end = false;
  int read_error = 0;
  auto read_batch = [&](std::vector<uint8_t>* buffer) {
    size_t fill = 0;
    while (fill < buffer->size()) {
      size_t want = buffer->size() - fill;
      if (options.max_bytes > 0) want = static_cast<size_t>(std::min<uint64_t>(want, options.max_bytes - read_total));
      if (want == 0) {
        end = true;
        break;
      }
      const ssize_t got = ::read(fd, buffer->data() + fill, want);
      if (got < 0) {
        if (errno == EINTR) continue;
        read_error = errno;
        end = true;
        break;
      }
      if (got == 0) {
        end = true;
        break;
      }
      fill += static_cast<size_t>(got);
      read_total += static_cast<uint64_t>(got);
    }
    return fill;
  };
  // Each batch is analysed while the next one is read.
  std::vector<uint8_t> current(analyser.batch_bytes()), next(analyser.batch_bytes());
  size_t fill = read_batch(&current);
  uint64_t total = 0;
  for (;;) {
    if (read_error != 0) {
      *error = read_error;
      return StreamResult::ReadError;
    }
    if (cancel != nullptr && cancel->load()) return StreamResult::Cancelled;
    const bool more = !end;
    size_t next_fill = 0;
    if (fill > 0) {
      analyser.add(current.data(), fill, [&] {
        if (more) next_fill = read_batch(&next);
      });
    }
    total += fill;
    if (progress) progress(total);
    if (!more) break;
    std::swap(current, next);
    fill = next_fill;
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
