// SPDX-License-Identifier: BSD-2-Clause
// sorvex-evaluate-mpi: the evaluation under an MPI launcher. Rank r of N
// computes the items of shard r of N (item p of the run's fixed order goes to
// rank p mod N) on every core the policy gives it; rank 0 gathers the ranks'
// p-values and writes the same table, JSON and report as one process.
#include <mpi.h>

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

int run(int rank, int size, const std::vector<std::string>& args) {
  using namespace evaluation;
  const Battery& battery = nist_battery();
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      if (rank == 0)
        std::printf("Usage: mpirun [-np N] sorvex-evaluate-mpi [OPTIONS]\n\n"
                    "The options of 'sorvex-cli evaluate' (without merge, --shard, --journal and\n"
                    "--stream): rank r takes every N-th sequence of the run's fixed order, rank 0\n"
                    "gathers them; the table, JSON and report equal those of one process.\n\n%s",
                    kEvaluateHelp);
      return kExitOk;
    }
  }
  CommandOptions o;
  std::string error;
  bool ok = parse_command(args, &o, &error);
  if (ok && (o.sharded || !o.journal.empty() || o.stream)) {
    ok = false;
    error = "--shard, --journal and --stream are for 'sorvex-cli evaluate'; under MPI the ranks are the shards";
  }
  if (!ok) {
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
  results.reset(p, battery.statistics.size());
  ProgressLine progress(rank == 0 && !o.quiet);
  RunOptions ro;
  ro.threads = threads;
  ro.shard = static_cast<unsigned>(rank);
  ro.shards = static_cast<unsigned>(size);
  ro.stop = stop;
  ro.progress = [&progress](uint64_t done, uint64_t total, double work) { progress.update(done, total, work); };
  Timing timing;
  const RunResult outcome = run_evaluation(p, battery, ro, &results, &timing);
  progress.finish();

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
  const std::string mine = shard_json(results, battery, ro.shard, ro.shards);
  if (mine.size() > static_cast<size_t>(INT_MAX)) {
    std::fprintf(stderr, "%s: rank %d: its results exceed what one message carries\n", kProgram, rank);
    MPI_Abort(MPI_COMM_WORLD, kExitFailed);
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
      MPI_Abort(MPI_COMM_WORLD, kExitFailed);
    }
    all.resize(static_cast<size_t>(total));
  }
  MPI_Gatherv(mine.data(), length, MPI_CHAR, rank == 0 ? &all[0] : nullptr, lengths.data(), offsets.data(), MPI_CHAR,
              0, MPI_COMM_WORLD);
  if (rank != 0) return kExitOk;
  std::vector<std::string> texts, names;
  for (int r = 0; r < size; ++r) {
    texts.push_back(all.substr(static_cast<size_t>(offsets[r]), static_cast<size_t>(lengths[r])));
    names.push_back("rank " + std::to_string(r));
  }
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
