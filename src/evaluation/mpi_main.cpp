// SPDX-License-Identifier: BSD-2-Clause
// sorvex-evaluate-mpi: the evaluation under an MPI launcher. Rank r of N
// computes the items of shard r of N (item p of the run's fixed order goes to
// rank p mod N) on every core the policy gives it; rank 0 gathers the ranks'
// p-values and writes the same table, JSON and report as one process.
#include <mpi.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "common/threads.h"
#include "evaluation/battery.h"
#include "evaluation/driver.h"
#include "evaluation/options.h"
#include "evaluation/output.h"

namespace {

const char kProgram[] = "sorvex-evaluate-mpi";

void print_help() {
  std::printf("Usage: mpirun [-np N] sorvex-evaluate-mpi [OPTIONS]\n\n"
              "The options of 'sorvex-cli evaluate' (without merge, --shard, --journal and\n"
              "--stream): rank r takes every N-th sequence of the run's fixed order, rank 0\n"
              "gathers them; the table, JSON and report equal those of one process.\n\n%s",
              evaluation::kEvaluateHelp);
}

// The evaluate command line without what the ranks do themselves.
bool parse_mpi_command(const std::vector<std::string>& args, evaluation::CommandOptions* o, std::string* error) {
  if (!evaluation::parse_command(args, o, error)) return false;
  if (o->sharded || !o->journal.empty() || o->stream) {
    *error = "--shard, --journal and --stream are for 'sorvex-cli evaluate'; under MPI the ranks are the shards";
    return false;
  }
  return true;
}

// This rank's shard of the run, with the progress line on rank 0.
evaluation::RunResult run_shard(int rank, int size, const evaluation::CommandOptions& o,
                                const evaluation::Battery& battery, unsigned threads, const std::atomic<bool>* stop,
                                evaluation::Results* results, evaluation::Timing* timing) {
  using namespace evaluation;
  results->reset(o.parameters, battery.statistics.size());
  ProgressLine progress(rank == 0 && !o.quiet);
  RunOptions ro;
  ro.threads = threads;
  ro.shard = static_cast<unsigned>(rank);
  ro.shards = static_cast<unsigned>(size);
  ro.stop = stop;
  ro.progress = [&progress](uint64_t done, uint64_t total, double work) { progress.update(done, total, work); };
  const RunResult outcome = run_evaluation(o.parameters, battery, ro, results, timing);
  progress.finish();
  return outcome;
}

// Every rank's text `mine`, gathered on rank 0 in rank order with the ranks'
// names; nothing on the other ranks.
void gather_texts(int rank, int size, const std::string& mine, std::vector<std::string>* texts,
                  std::vector<std::string>* names) {
  if (mine.size() > static_cast<size_t>(INT_MAX)) {
    std::fprintf(stderr, "%s: rank %d: its results exceed what one message carries\n", kProgram, rank);
    MPI_Abort(MPI_COMM_WORLD, evaluation::kExitFailed);
  }
  int length = static_cast<int>(mine.size());
  std::vector<int> lengths(rank == 0 ? size : 0), offsets(rank == 0 ? size : 0);
  MPI_Gather(&length, 1, MPI_INT, lengths.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
  std::string all;
  if (rank == 0) {
    long long total = 0;
    for (int r = 0; r < size; ++r) {
      offsets[r] = static_cast<int>(total);
      total += lengths[r];
    }
    if (total > INT_MAX) {
      std::fprintf(stderr, "%s: the results exceed what one gather carries\n", kProgram);
      MPI_Abort(MPI_COMM_WORLD, evaluation::kExitFailed);
    }
    all.resize(static_cast<size_t>(total));
  }
  MPI_Gatherv(mine.data(), length, MPI_CHAR, rank == 0 ? &all[0] : nullptr, lengths.data(), offsets.data(), MPI_CHAR,
              0, MPI_COMM_WORLD);
  if (rank != 0) return;
  for (int r = 0; r < size; ++r) {
    texts->push_back(all.substr(static_cast<size_t>(offsets[r]), static_cast<size_t>(lengths[r])));
    names->push_back("rank " + std::to_string(r));
  }
}

int run(int rank, int size, const std::vector<std::string>& args) {
  using namespace evaluation;
  const Battery& battery = nist_battery();
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      if (rank == 0) print_help();
      return kExitOk;
    }
  }
  CommandOptions o;
  std::string error;
  if (!parse_mpi_command(args, &o, &error)) {
    if (rank == 0) std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return kExitUsage;
  }
  const Parameters& p = o.parameters;
  const std::atomic<bool>* stop = install_stop_handlers();
  const unsigned threads = sorvex::thread_count(o.threads);
  if (rank == 0) {
    const Cost cost = run_cost(p);
    std::fputs(cost_text(p, cost, estimate_time(p, battery, cost), threads, static_cast<unsigned>(size)).c_str(),
               o.estimate ? stdout : stderr);
  }
  if (o.estimate) return kExitOk;

  Results results;
  Timing timing;
  const RunResult outcome = run_shard(rank, size, o, battery, threads, stop, &results, &timing);
  int code = outcome == RunResult::Done ? 0 : outcome == RunResult::Stopped ? 1 : 2;
  int worst = 0;
  MPI_Allreduce(&code, &worst, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
  double phases[3] = {timing.key_setups, timing.encryption, timing.statistics}, sums[3] = {};
  MPI_Reduce(phases, sums, 3, MPI_DOUBLE, MPI_SUM, 0, MPI_COMM_WORLD);
  if (worst != 0) {
    if (rank == 0)
      std::fprintf(stderr, "%s: %s\n", kProgram,
                   worst == 1 ? "stopped by an interrupt; nothing written" : "a rank's key setup found no memory");
    return worst == 1 ? kExitStopped : kExitFailed;
  }
  std::vector<std::string> texts, names;
  gather_texts(rank, size, shard_json(results, battery, static_cast<unsigned>(rank), static_cast<unsigned>(size)),
               &texts, &names);
  if (rank != 0) return kExitOk;
  Results merged;
  if (!merge_shards(texts, names, battery, &merged, &error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return kExitFailed;
  }
  timing.key_setups = sums[0];
  timing.encryption = sums[1];
  timing.statistics = sums[2];
  std::fputs(timing_text(timing, static_cast<unsigned>(size)).c_str(), stderr);
  return write_results(merged, battery, o, kProgram);
}

}  // namespace

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  int rank = 0, size = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  const int status = run(rank, size, std::vector<std::string>(argv + 1, argv + argc));
  int worst = 0;
  MPI_Allreduce(&status, &worst, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
  MPI_Finalize();
  return rank == 0 ? status : 0;
}
