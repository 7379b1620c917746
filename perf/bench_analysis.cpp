// SPDX-License-Identifier: BSD-2-Clause
// The randomness analysis of 64 MiB in a file in the page cache: ent's
// statistics, the FIPS 140-2 tests and the whole report (with the NIST tests on
// every core), beside Debian's ent and rngtest on the same file when they are
// installed (rows "analysis/<part>/ent" and ".../rngtest": the programs run
// as child processes reading the file).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/byte_stats.h"
#include "analysis/fips140.h"
#include "analysis/nist.h"
#include "analysis/stream.h"

namespace {

constexpr size_t kAnalysisBytes = 64u << 20;

// One 64 MiB file of SplitMix64 output for every case, removed at exit.
class AnalysisFile {
 public:
  static const std::string& path() {
    static AnalysisFile file;
    return file.path_;
  }

 private:
  AnalysisFile() {
    char pattern[] = "/tmp/sorvex-perf-analysis-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) return;
    std::vector<unsigned char> data(kAnalysisBytes);
    uint64_t state = 1;
    for (size_t i = 0; i < data.size(); i += 8) {
      uint64_t z = (state += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      z ^= z >> 31;
      for (int k = 0; k < 8; ++k) data[i + k] = static_cast<unsigned char>(z >> (8 * k));
    }
    const bool ok = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    close(fd);
    if (ok) path_ = pattern;
    else unlink(pattern);
  }
  ~AnalysisFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  std::string path_;
};

// Reads the file in 1 MiB pieces into `consume`.
template <typename Consume>
bool read_file(const std::string& path, Consume consume) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<uint8_t> buffer(1 << 20);
  ssize_t n;
  while ((n = read(fd, buffer.data(), buffer.size())) > 0) consume(buffer.data(), static_cast<size_t>(n));
  close(fd);
  return n == 0;
}

// One streaming accumulator (ent's statistics or the FIPS tests) over the file.
template <typename Accumulator, typename Result>
void accumulate(benchmark::State& state, Result (*result)(const Accumulator&)) {
  const std::string& path = AnalysisFile::path();
  if (path.empty()) return state.SkipWithError("cannot write the 64 MiB file");
  for (auto _ : state) {
    Accumulator acc;
    read_file(path, [&](const uint8_t* p, size_t n) { acc.add(p, n); });
    benchmark::DoNotOptimize(result(acc));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kAnalysisBytes);
}

double entropy_of(const analysis::ByteStatisticsAccumulator& a) { return a.result().entropy; }
uint64_t failures_of(const analysis::FipsAccumulator& a) { return a.counts().failures; }

void byte_statistics(benchmark::State& state) { accumulate(state, entropy_of); }
void fips_tests(benchmark::State& state) { accumulate(state, failures_of); }

void whole_report(benchmark::State& state) {
  const std::string& path = AnalysisFile::path();
  if (path.empty()) return state.SkipWithError("cannot write the 64 MiB file");
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    analysis::StreamReport report;
    int error = 0;
    const analysis::StreamResult r = analysis::analyse_fd(fd, analysis::StreamOptions(), &report, &error);
    close(fd);
    if (r != analysis::StreamResult::Done) return state.SkipWithError("the analysis failed");
    benchmark::DoNotOptimize(report.nist.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kAnalysisBytes);
}

// A peer program on the file (FILE in `command` stands for it), its output
// discarded; skipped when not installed.
void program(benchmark::State& state, const char* name, const std::string& command) {
  if (std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) != 0)
    return state.SkipWithError((std::string(name) + " is not installed").c_str());
  const std::string& path = AnalysisFile::path();
  if (path.empty()) return state.SkipWithError("cannot write the 64 MiB file");
  std::string line = "(" + command + ") >/dev/null 2>&1";
  for (size_t at; (at = line.find("FILE")) != std::string::npos;) line.replace(at, 4, "'" + path + "'");
  for (auto _ : state) {
    const int status = std::system(line.c_str());
    // rngtest's status is 1 when some block failed, as random data does.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return state.SkipWithError("the program failed");
  }
}

// The SP 800-22 battery on one sequence of 10^6 bits on one core: each test
// of the table alone, its sequence loaded each time (rows
// "analysis/nist1e6-<test>/ours"), and all 188 statistics.
std::vector<uint8_t> nist_sequence() {
  std::vector<uint8_t> data(analysis::kNistSequenceBits / 8);
  uint64_t state = 7;
  for (uint8_t& b : data) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    b = static_cast<uint8_t>(state >> 56);
  }
  return data;
}

void nist_one_test(benchmark::State& state, size_t index) {
  const std::vector<uint8_t> data = nist_sequence();
  analysis::NistWorkspace ws(analysis::kNistSequenceBits);
  const analysis::NistTest& t = analysis::nist_tests()[index];
  std::vector<double> p(t.statistics);
  for (auto _ : state) {
    // Loaded again each time: a test that shares work with another (the
    // walk, the pattern counts) does it here as if it ran first.
    analysis::nist_load_sequence(data.data(), &ws);
    t.run(&ws, p.data());
    benchmark::DoNotOptimize(p.data());
  }
}

void nist_all(benchmark::State& state) {
  const std::vector<uint8_t> data = nist_sequence();
  analysis::NistWorkspace ws(analysis::kNistSequenceBits);
  std::vector<double> p(analysis::nist_statistics().size());
  for (auto _ : state) {
    analysis::nist_run_all(data.data(), &ws, p.data());
    benchmark::DoNotOptimize(p.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

const bool kNistRows = [] {
  for (size_t i = 0; i < analysis::nist_tests().size(); ++i) {
    benchmark::RegisterBenchmark((std::string("analysis/nist1e6-") + analysis::nist_tests()[i].name + "/ours").c_str(),
                                 nist_one_test, i)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("analysis/nist1e6-all/ours", nist_all)->Unit(benchmark::kMillisecond);
  return true;
}();

BENCHMARK(byte_statistics)->Name("analysis/bytes64MiB/ours")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(program, ent, "ent", "ent FILE")
    ->Name("analysis/bytes64MiB/ent")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(fips_tests)->Name("analysis/fips64MiB/ours")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(program, rngtest, "rngtest", "rngtest < FILE")
    ->Name("analysis/fips64MiB/rngtest")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(whole_report)->Name("analysis/report64MiB/ours")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(program, ent_and_rngtest, "rngtest", "ent FILE; rngtest < FILE")
    ->Name("analysis/report64MiB/ent+rngtest")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
