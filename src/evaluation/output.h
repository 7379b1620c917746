// SPDX-License-Identifier: BSD-2-Clause
// What an evaluation writes: the table, the result JSON, the HTML report, a
// shard's p-values and the merge of shards; and the journal of finished
// sequences. Everything here depends only on the parameters, the version and
// the p-values, never on how the run went (threads, shards, timings), so that
// a merged run is byte for byte the run made in one go.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "evaluation/battery.h"
#include "evaluation/evaluation.h"

namespace evaluation {

// The version written into results; runs merge only within one version.
const char* evaluation_version();

// Summaries of one part of complete results, and its judgement.
struct PartJudgement {
  std::vector<Summary> summaries;
  size_t rejected = 0;        // statistics outside their range
  double expected = 0.0;      // how many random data puts outside
  double probability = 1.0;   // P(at least `rejected` outside) for random data
  bool random() const;        // probability at least 0.0001
};
PartJudgement judge_part(const Results& results, size_t part, const Battery& battery);
std::string verdict_text(const PartJudgement& j);

// Per test, in the summaries' order, its statistics' applicable counts and
// p-value bins added up (the rest as its first statistic has them), and how
// many statistics it holds: one histogram per test.
struct PooledTest {
  Summary pooled;
  size_t statistics;
};
std::vector<PooledTest> pool_by_test(const std::vector<Summary>& summaries);

std::string results_table(const Results& results, const Battery& battery);
std::string results_json(const Results& results, const Battery& battery);
std::string results_report_html(const Results& results, const Battery& battery);

// A shard's file: parameters, version, the battery, shard I of N and the
// p-values of its sequences.
std::string shard_json(const Results& results, const Battery& battery, unsigned shard, unsigned shards);
// Reads shard files into one set of results; false with a reason when they
// are not of one run (parameters, seed, version, battery), a sequence is
// missing or given twice, or a file cannot be read.
bool merge_shards(const std::vector<std::string>& texts, const std::vector<std::string>& names,
                  const Battery& battery, Results* results, std::string* reason);

// Reads the results JSON of a complete run (results_json) back, its p-values
// judged again by `battery`; false with a reason when the text is not such a
// file, was made with another battery, or lacks a part or a p-value.
bool results_from_json(const std::string& text, const Battery& battery, Results* results, std::string* reason);

// The text that identifies a run: parameters, seed, version and battery.
std::string run_identity(const Parameters& p, const Battery& battery);

// The journal: a header line with the run's identity and the shard, then one
// line per finished sequence with a CRC-32 of the line, each appended and
// synced. Opening an existing journal reads its records into `results`;
// a damaged last record (torn by a crash) is cut off and redone; damage
// anywhere else, or another run's journal, refuses.
class Journal {
 public:
  Journal() = default;
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  bool open(const std::string& path, const std::string& identity, Results* results, uint64_t* resumed,
            bool* cut, std::string* reason);
  // Appends and syncs one record; false when the write or sync fails.
  bool append(size_t part, uint64_t sequence, const double* p_values, size_t count);

 private:
  int fd_ = -1;
};

}  // namespace evaluation
