// SPDX-License-Identifier: BSD-2-Clause
// The evaluation as a command: the cost before the work, the progress line,
// a clean stop on an interrupt, and the table, JSON and report at the end.
// `sorvex-cli evaluate` and `sorvex-evaluate-mpi` both run through here.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "evaluation/battery.h"
#include "evaluation/evaluation.h"
#include "evaluation/options.h"

namespace evaluation {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 130;

// What the run will cost, with the estimated time on `threads` threads.
std::string cost_text(const Parameters& p, const Cost& cost, const Timing& estimate, unsigned threads,
                      unsigned processes);

// How the run went: threads, wall time and the split of core time.
std::string timing_text(const Timing& timing, unsigned processes);

// SIGINT, SIGTERM and SIGHUP set the flag (the second one ends the program).
const std::atomic<bool>* install_stop_handlers();

// A progress line on standard error: sequences done of total, rate, time left.
class ProgressLine {
 public:
  explicit ProgressLine(bool enabled);
  ~ProgressLine();
  // `work_done` (0 to 1) is the share of the work done, for the time left.
  void update(uint64_t done, uint64_t total, double work_done);
  void finish();

 private:
  bool enabled_, terminal_, drawn_ = false;
  double start_, last_ = -1e9, first_work_ = -1;
  uint64_t first_done_ = 0;
};

// The table on standard output, and --json and --report: the exit status.
int write_results(const Results& results, const Battery& battery, const CommandOptions& options, const char* program);

// `evaluate ARGS` and `evaluate merge FILE...` of `program` ("sorvex-cli evaluate").
int evaluate_command(const std::vector<std::string>& args, const Battery& battery, const char* program);

}  // namespace evaluation
