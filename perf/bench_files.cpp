// SPDX-License-Identifier: BSD-2-Clause
// The file commands' throughput on a file in the page cache, for comparison
// with the chained cascade's block rate ("tarnix/cbc/ours").
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/file_crypt.h"
#include "cascade_key.h"

namespace {

constexpr size_t kFileBytes = 16u << 20;  // 16 MiB: the key setup is under 2% of a run

std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

struct TempFiles {
  std::string dir;
  TempFiles() {
    char pattern[] = "/tmp/sorvex-perf-XXXXXX";
    dir = mkdtemp(pattern) ? pattern : "";
  }
  ~TempFiles() {
    for (const char* name : {"/plain", "/plain_ENC", "/plain_ENC_DEC"}) std::remove((dir + name).c_str());
    rmdir(dir.c_str());
  }
};

void file_command(benchmark::State& state, bool encrypt) {
  TempFiles files;
  const std::string plain = files.dir + "/plain";
  {
    std::vector<unsigned char> data(kFileBytes);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i % 251);
    std::FILE* f = std::fopen(plain.c_str(), "wb");
    if (f == nullptr || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0) {
      state.SkipWithError("cannot write the plaintext file");
      return;
    }
  }
  // The chained one-block figures use this key too (see cascade_key.h).
  const uint8_t* const key = perf::kCascadeKey;
  const auto key_bits = static_cast<int32_t>(perf::kCascadeKeyBits);
  const std::wstring in = widen(plain), enc = widen(plain + "_ENC"), dec = widen(plain + "_ENC_DEC");
  // Decryption needs a ciphertext; encrypting once also warms the page cache.
  if (bench::encrypt_file(in, enc, key, key_bits) != bench::FileResult::Done) {
    state.SkipWithError("encryption failed");
    return;
  }
  for (auto _ : state) {
    // The command starts without its output file: freeing an old one is the
    // file system's work, not the command's.
    state.PauseTiming();
    std::remove((plain + (encrypt ? "_ENC" : "_ENC_DEC")).c_str());
    state.ResumeTiming();
    const bench::FileResult r = encrypt ? bench::encrypt_file(in, enc, key, key_bits)
                                        : bench::decrypt_file(enc, dec, key, key_bits);
    if (r != bench::FileResult::Done) {
      state.SkipWithError("file command failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileBytes));
}

void BM_file_encrypt(benchmark::State& state) { file_command(state, true); }
void BM_file_decrypt(benchmark::State& state) { file_command(state, false); }
BENCHMARK(BM_file_encrypt)->Name("file/encrypt16MiB/ours")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_file_decrypt)->Name("file/decrypt16MiB/ours")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
