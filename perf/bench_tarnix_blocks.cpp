// SPDX-License-Identifier: BSD-2-Clause
// The Sorvex cipher many blocks per call.
//
// "tarnix/<form>-blocks/ours": the six multi-block forms on one core over a
// file chunk of 4096 blocks per call (each call fed the previous result), the
// chained decryption over calls of its batch, as the file command's threads
// call it (TARNIX_CBC_DECRYPT_BATCH_BLOCKS; it fills its key cells poorly on
// fewer blocks); main.cpp sets their cost per block beside the one-block rows.
//
// "scaling/<what>/ours": the bench's multi-core runs on 1, 2, 4 threads and
// one per core, in real time: N megabytes of the fixed and of the variable bulk
// stream on N threads (4 MiB per thread), and the file decryption of a 64 MiB file in the page cache (its key
// setup at complexity 65535 included). Each iteration runs the job once on
// every thread count, one right after the other, and the counters "ns_t<N>"
// keep the mean time of each; main.cpp prints the speed-up over one thread
// from the counters of one round. Timing the counts side by side matters on a
// machine shared with others: there a single core has quiet moments far more
// often than all cores at once, so the best one-thread round of its own would
// be set against an ordinary all-core round.
//
// With --throughput (registered by main.cpp): "throughput/..." times the
// command-line runs on a gigabyte, `bulk --size 1G --output /dev/null` and the
// file commands on a 1 GiB file in the page cache, and "memory/copy" the
// machine's memory copy rate on every core, for their share of it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bulk.h"
#include "bench/file_crypt.h"
#include "bench/parallel_blocks.h"
#include "cascade_key.h"
#include "core/tarnix.h"
#include "core/tarnix_blocks.h"

namespace {

constexpr size_t kChunkBlocks = 4096;

template <typename Op>
void blocks_one_core(benchmark::State& state, bool chained, Op op, size_t blocks = kChunkBlocks) {
  TARNIX_CTX ctx{};
  if (TARNIX_key_setup(perf::kCascadeKey, &ctx, perf::kCascadeKeyBits, perf::kBlockComplexity) != 0) {
    state.SkipWithError("key setup failed");
    return;
  }
  if (chained) TARNIX_CBC_start(&ctx, 0);
  std::vector<uint8_t> in(16 * blocks, 0), out(16 * blocks, 0);
  for (auto _ : state) {
    std::memcpy(in.data(), out.data(), in.size());
    op(&ctx, in.data(), out.data(), blocks);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
  state.counters["blocks"] = blocks;
  TARNIX_release_key(&ctx);
}

void BM_fixed_blocks(benchmark::State& s) { blocks_one_core(s, false, TARNIX_encrypt_cascade_blocks); }
void BM_fixed_dec_blocks(benchmark::State& s) { blocks_one_core(s, false, TARNIX_decrypt_cascade_blocks); }
void BM_var_blocks(benchmark::State& s) { blocks_one_core(s, false, TARNIX_encrypt_max_var_cascade_blocks); }
void BM_var_dec_blocks(benchmark::State& s) { blocks_one_core(s, false, TARNIX_decrypt_max_var_cascade_blocks); }
void BM_cbc_blocks(benchmark::State& s) { blocks_one_core(s, true, TARNIX_CBC_encrypt_cascade_blocks); }
void BM_cbc_dec_blocks(benchmark::State& s) {
  blocks_one_core(s, true, TARNIX_CBC_decrypt_cascade_blocks, TARNIX_CBC_DECRYPT_BATCH_BLOCKS);
}
// "tarnix/cbc-ahead/ours": the file command's chained encryption, its
// selectors made on a second thread a stretch ahead of the chain, over
// 16384 blocks in place per call (real time; two threads).
constexpr size_t kAheadBlocks = 16384;

void BM_cbc_ahead(benchmark::State& state) {
  if (bench::machine_cores() < 2) {
    state.SkipWithError("needs two cores (taskset -c 2,3)");
    return;
  }
  TARNIX_CTX ctx{};
  if (TARNIX_key_setup(perf::kCascadeKey, &ctx, perf::kCascadeKeyBits, perf::kBlockComplexity) != 0) {
    state.SkipWithError("key setup failed");
    return;
  }
  TARNIX_CBC_start(&ctx, 0);
  std::vector<uint8_t> chunk(16 * kAheadBlocks, 0);
  for (auto _ : state) {
    bench::encrypt_chunk(&ctx, chunk.data(), kAheadBlocks, 2);
    benchmark::DoNotOptimize(chunk.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chunk.size()));
  state.counters["blocks"] = kAheadBlocks;
  TARNIX_release_key(&ctx);
}

BENCHMARK(BM_fixed_blocks)->Name("tarnix/fixed-blocks/ours");
BENCHMARK(BM_fixed_dec_blocks)->Name("tarnix/fixed-dec-blocks/ours");
BENCHMARK(BM_var_blocks)->Name("tarnix/var-blocks/ours");
BENCHMARK(BM_var_dec_blocks)->Name("tarnix/var-dec-blocks/ours");
BENCHMARK(BM_cbc_blocks)->Name("tarnix/cbc-blocks/ours");
BENCHMARK(BM_cbc_dec_blocks)->Name("tarnix/cbc-dec-blocks/ours");
BENCHMARK(BM_cbc_ahead)->Name("tarnix/cbc-ahead/ours")->UseRealTime();

// ---- scaling over threads

// 1, 2, 4 and every core, as far as the machine has them.
std::vector<unsigned> thread_counts() {
  const unsigned all = bench::machine_cores();
  std::vector<unsigned> counts = {1, 2, 4};
  while (!counts.empty() && counts.back() >= all) counts.pop_back();
  counts.push_back(all);
  return counts;
}

// Runs `job(threads)` once per thread count in every iteration; the iteration
// time is their sum, and "ns_t<N>" the mean time on N threads. A given
// `apart(i)` is the one-thread job on resources of its own (i = 0, 1, ...):
// it also runs on every core at once, each in a thread of its own, and
// "ns_apart" keeps their mean time, the rate of one core when all are busy,
// which no sharing of work can exceed. A given `prepare()` runs, untimed,
// before every run of the job.
template <typename Job>
void side_by_side(benchmark::State& state, Job job, const std::function<void(unsigned)>& apart = {},
                  const std::function<void()>& prepare = {}) {
  using clock = std::chrono::steady_clock;
  const std::vector<unsigned> counts = thread_counts();
  std::vector<double> total(counts.size(), 0.0);
  double apart_total = 0;
  for (auto _ : state) {
    double iteration = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
      if (prepare) prepare();
      const auto start = clock::now();
      if (!job(counts[i])) {
        state.SkipWithError("the job failed");
        return;
      }
      const double seconds = std::chrono::duration<double>(clock::now() - start).count();
      total[i] += seconds;
      iteration += seconds;
    }
    if (apart) {
      std::vector<double> each(counts.back());
      std::vector<std::thread> team;
      for (unsigned t = 0; t < counts.back(); ++t) {
        team.emplace_back([&, t] {
          const auto start = clock::now();
          apart(t);
          each[t] = std::chrono::duration<double>(clock::now() - start).count();
        });
      }
      for (std::thread& member : team) member.join();
      for (double seconds : each) apart_total += seconds / static_cast<double>(each.size());
    }
    state.SetIterationTime(iteration);
  }
  const double iterations = static_cast<double>(state.iterations());
  for (size_t i = 0; i < counts.size(); ++i) {
    state.counters["ns_t" + std::to_string(counts[i])] = total[i] * 1e9 / iterations;
  }
  if (apart) state.counters["ns_apart"] = apart_total * 1e9 / iterations;
}

constexpr unsigned kStreamMiBPerThread = 4;

void bulk_scaling(benchmark::State& state, TARNIX_FORM form) {
  TARNIX_CTX ctx{};
  if (TARNIX_key_setup(perf::kCascadeKey, &ctx, perf::kCascadeKeyBits, perf::kBlockComplexity) != 0) {
    state.SkipWithError("key setup failed");
    return;
  }
  constexpr size_t blocks = bench::kBulkBufferBytes / 16;
  std::vector<uint8_t> out(16 * blocks);
  uint64_t first = 0;
  // A stream of 4 MiB per thread, a megabyte per call as the bulk command
  // computes it, so that every count runs about as long; eight iterations
  // of every count interleaved give the rates of each over the same stretch
  // of time.
  const auto stream = [form](TARNIX_CTX* keyed, uint8_t* into, uint64_t* next, unsigned threads) {
    for (unsigned m = 0; m < kStreamMiBPerThread * threads; ++m) {
      bench::bulk_encrypt_blocks(keyed, form, *next, into, blocks, threads);
      *next += blocks;
      benchmark::DoNotOptimize(into);
    }
  };
  // Apart, each core streams its own part under a context keyed on its own.
  const unsigned all = thread_counts().back();
  std::vector<TARNIX_CTX> copies(all);
  for (TARNIX_CTX& copy : copies) {
    if (TARNIX_key_setup(perf::kCascadeKey, &copy, perf::kCascadeKeyBits, perf::kBlockComplexity) != 0) {
      state.SkipWithError("key setup failed");
      for (TARNIX_CTX& keyed : copies) TARNIX_release_key(&keyed);
      TARNIX_release_key(&ctx);
      return;
    }
  }
  std::vector<std::vector<uint8_t>> outs(all, std::vector<uint8_t>(16 * blocks));
  std::vector<uint64_t> nexts(all, 0);
  side_by_side(
      state,
      [&](unsigned threads) {
        stream(&ctx, out.data(), &first, threads);
        return true;
      },
      [&](unsigned t) { stream(&copies[t], outs[t].data(), &nexts[t], 1); });
  state.counters["per_thread_bytes"] = static_cast<double>(kStreamMiBPerThread * out.size());
  for (TARNIX_CTX& copy : copies) TARNIX_release_key(&copy);
  TARNIX_release_key(&ctx);
}

std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A plaintext file of `bytes` bytes in the page cache and, once asked for,
// its encryption under the perf key; one of each size for the whole run
// (encrypting a gigabyte on one core takes a minute), removed at the end.
struct CachedFiles {
  std::string dir, plain, enc, dec;
  bool plain_ok = false, enc_ok = false;

  static CachedFiles& of_size(size_t bytes) {
    if (bytes == (1u << 30)) {
      static CachedFiles large(1u << 30);
      return large;
    }
    static CachedFiles small(64u << 20);
    return small;
  }

  explicit CachedFiles(size_t bytes) {
    char pattern[] = "/tmp/sorvex-perf-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir = pattern;
    plain = dir + "/plain";
    enc = plain + "_ENC";
    dec = enc + "_DEC";
    std::vector<unsigned char> data(1u << 20);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i % 251);
    std::FILE* f = std::fopen(plain.c_str(), "wb");
    if (f == nullptr) return;
    bool written = true;
    for (size_t done = 0; done < bytes; done += data.size()) {
      written = written && std::fwrite(data.data(), 1, std::min(data.size(), bytes - done), f) > 0;
    }
    plain_ok = std::fclose(f) == 0 && written;
  }
  ~CachedFiles() {
    for (const std::string& name : {plain, enc, dec}) std::remove(name.c_str());
    if (!dir.empty()) rmdir(dir.c_str());
  }

  bool encrypt() {
    enc_ok = plain_ok && bench::encrypt_file(widen(plain), widen(enc), perf::kCascadeKey,
                                             static_cast<int32_t>(perf::kCascadeKeyBits)) == bench::FileResult::Done;
    return enc_ok;
  }
  // Each timed command starts without its output file: replacing an old one
  // would add the file system's work of freeing it, which is not the
  // command's (and is slow where the file system discards freed blocks at once).
  void remove_output(bool encrypted) { std::remove((encrypted ? enc : dec).c_str()); }

  bool decrypt(unsigned threads) {
    return bench::decrypt_file(widen(enc), widen(dec), perf::kCascadeKey, static_cast<int32_t>(perf::kCascadeKeyBits),
                               nullptr, nullptr, threads) == bench::FileResult::Done;
  }
};

void file_decrypt_scaling(benchmark::State& state) {
  CachedFiles& files = CachedFiles::of_size(64u << 20);
  if (!files.enc_ok && !files.encrypt()) {
    state.SkipWithError("cannot write the files");
    return;
  }
  side_by_side(
      state, [&](unsigned threads) { return files.decrypt(threads); }, {}, [&] { files.remove_output(false); });
}

BENCHMARK_CAPTURE(bulk_scaling, fixed, TARNIX_FORM::Fixed)->Name("scaling/fixed/ours")->UseManualTime()->Iterations(8);
BENCHMARK_CAPTURE(bulk_scaling, var, TARNIX_FORM::Variable)->Name("scaling/var/ours")->UseManualTime()->Iterations(8);
BENCHMARK(file_decrypt_scaling)
    ->Name("scaling/file-decrypt/ours")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// ---- gigabyte runs of the commands (with --throughput)

struct NullWindow : bench::WindowOps {
  void set_text(bench::Control, const std::wstring&) override {}
  void repaint_status_now() override {}
  std::wstring get_text(bench::Control, int) override { return L""; }
  void limit_text(bench::Control, int) override {}
  void message_box(const std::wstring&, const std::wstring&) override {}
};

constexpr size_t kGiB = 1u << 30;

void bulk_gigabyte(benchmark::State& state, TARNIX_FORM form) {
  bench::BulkOptions options;
  options.bytes = kGiB;
  for (auto _ : state) {
    NullWindow window;
    if (!bench::bulk_encrypt_to_path(window, form, "/dev/null", options)) {
      state.SkipWithError("bulk run failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kGiB));
}

void file_gigabyte(benchmark::State& state, bool encrypt) {
  CachedFiles& files = CachedFiles::of_size(kGiB);
  if (!files.plain_ok || (!encrypt && !files.enc_ok && !files.encrypt())) {
    state.SkipWithError("cannot write the files");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    files.remove_output(encrypt);
    state.ResumeTiming();
    if (!(encrypt ? files.encrypt() : files.decrypt(0))) {
      state.SkipWithError("file command failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kGiB));
}

// memcpy of 256 MiB on every core, each thread its own slice.
void memory_copy(benchmark::State& state) {
  const unsigned threads = bench::machine_cores();
  constexpr size_t bytes = 256u << 20;
  std::vector<uint8_t> src(bytes, 1), dst(bytes, 0);
  for (auto _ : state) {
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
      pool.emplace_back([&, t] {
        const size_t lo = bytes / threads * t, hi = t + 1 == threads ? bytes : bytes / threads * (t + 1);
        std::memcpy(dst.data() + lo, src.data() + lo, hi - lo);
      });
    }
    for (std::thread& th : pool) th.join();
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

}  // namespace

namespace perf {

void register_throughput_benchmarks() {
  benchmark::RegisterBenchmark("throughput/bulk-cascade-1GiB/ours",
                               [](benchmark::State& s) { bulk_gigabyte(s, TARNIX_FORM::Fixed); })
      ->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("throughput/bulk-var-1GiB/ours",
                               [](benchmark::State& s) { bulk_gigabyte(s, TARNIX_FORM::Variable); })
      ->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("throughput/file-encrypt-1GiB/ours", [](benchmark::State& s) { file_gigabyte(s, true); })
      ->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("throughput/file-decrypt-1GiB/ours", [](benchmark::State& s) { file_gigabyte(s, false); })
      ->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1);
  benchmark::RegisterBenchmark("memory/copy-allcores/ours", memory_copy)->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace perf
