// SPDX-License-Identifier: BSD-2-Clause
// Every supported path of AES, Serpent, Camellia, Whirlpool, RIPEMD, SHA-1 and
// SHA-256 on the same jobs as the "ours" cases: one block per call fed the
// previous result, a 128-bit key setup, and 1 MiB of the shared hash message
// (whole blocks through the path's compression).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/paths.h"
#include "cipher/aes_impl.h"
#include "cipher/camellia_impl.h"
#include "cipher/serpent_impl.h"
#include "common/bytes.h"
#include "hash/ripemd_impl.h"
#include "hash/sha_impl.h"
#include "hash/whirlpool_impl.h"
#include "hash_message.h"
#include "path_bench.h"

namespace {

const uint8_t kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                          0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
constexpr size_t kHashBytes = size_t{1} << 20;

// One block per call, fed the previous result, on a context keyed by `setup`.
template <typename Ctx, typename Setup, typename Crypt>
void block_chain(benchmark::State& state, Setup setup, Crypt crypt) {
  Ctx ctx;
  setup(&ctx);
  uint8_t block[16] = {0};
  for (auto _ : state) {
    crypt(&ctx, block);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(block);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16);
}

void aes_block(benchmark::State& state, int path, bool encrypt) {
  const sorvex::AesPath& p = sorvex::kAesPaths[path];
  block_chain<AES_CTX>(
      state, [&p](AES_CTX* c) { p.key_setup(c, kKey, 128); }, encrypt ? p.encrypt : p.decrypt);
}

void aes_keysetup(benchmark::State& state, int path) {
  AES_CTX ctx;
  for (auto _ : state) {
    sorvex::kAesPaths[path].key_setup(&ctx, kKey, 128);
    benchmark::DoNotOptimize(ctx);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16);
}

void serpent_block(benchmark::State& state, int path, bool encrypt) {
  const sorvex::SerpentPath& p = sorvex::kSerpentPaths[path];
  block_chain<SERPENT_CTX>(
      state, [](SERPENT_CTX* c) { serpent_key_setup(c, kKey, 128); }, encrypt ? p.encrypt : p.decrypt);
}

// As the slot adapter: the path's form on bytes.
void camellia_block(benchmark::State& state, int path, bool encrypt) {
  const sorvex::CamelliaPath& p = sorvex::kCamelliaPaths[path];
  CAMELLIA_KEY_TABLE table;
  p.setup_128(kKey, table);
  uint8_t block[16] = {0};
  const auto crypt = encrypt ? p.encrypt_128_bytes : p.decrypt_128_bytes;
  for (auto _ : state) {
    crypt(table, block, block);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(block);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16);
}

void camellia_keysetup(benchmark::State& state, int path) {
  CAMELLIA_KEY_TABLE table;
  for (auto _ : state) {
    sorvex::kCamelliaPaths[path].setup_128(kKey, table);
    benchmark::DoNotOptimize(table);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16);
}

template <typename Compress>
void hash_blocks(benchmark::State& state, Compress compress) {
  const uint8_t* msg = hash_message().data();
  for (auto _ : state) {
    compress(msg, kHashBytes / 64);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kHashBytes));
}

void whirlpool_1mib(benchmark::State& state, int path) {
  uint64_t h[8] = {};
  hash_blocks(state, [&](const uint8_t* m, size_t n) { sorvex::kWhirlpoolPaths[path](h, m, n); });
  benchmark::DoNotOptimize(h);
}

void ripemd_1mib(benchmark::State& state, int path, int size) {
  uint32_t h[10] = {};
  hash_blocks(state, [&](const uint8_t* m, size_t n) {
    sorvex::kRipemdPaths[path].blocks[size](h, m, static_cast<uint32_t>(n));
  });
  benchmark::DoNotOptimize(h);
}

void sha1_1mib(benchmark::State& state, int path) {
  uint32_t h[5] = {};
  hash_blocks(state, [&](const uint8_t* m, size_t n) { sorvex::kSha1Paths[path].blocks(h, m, n); });
  benchmark::DoNotOptimize(h);
}

void sha256_1mib(benchmark::State& state, int path) {
  uint32_t h[8] = {};
  hash_blocks(state, [&](const uint8_t* m, size_t n) { sorvex::kSha256Paths[path].blocks(h, m, n); });
  benchmark::DoNotOptimize(h);
}

template <typename Fn, typename... Args>
void add(const std::string& row, const std::string& op, const sorvex::PathFamily& f, Fn fn, Args... args) {
  for (int i = 0; i < f.count; ++i) {
    if (!sorvex::cpu_has(f.paths[i].needs)) continue;
    benchmark::RegisterBenchmark((row + "/" + op + "/path-" + f.paths[i].name).c_str(), fn, i, args...);
  }
}

const bool registered = [] {
  add("aes", "enc", sorvex::kAesFamily, aes_block, true);
  add("aes", "dec", sorvex::kAesFamily, aes_block, false);
  add("aes", "keysetup", sorvex::kAesFamily, aes_keysetup);
  add("serpent", "enc", sorvex::kSerpentFamily, serpent_block, true);
  add("serpent", "dec", sorvex::kSerpentFamily, serpent_block, false);
  add("camellia", "enc", sorvex::kCamelliaFamily, camellia_block, true);
  add("camellia", "dec", sorvex::kCamelliaFamily, camellia_block, false);
  add("camellia", "keysetup", sorvex::kCamelliaFamily, camellia_keysetup);
  add("whirlpool", "1MiB", sorvex::kWhirlpoolFamily, whirlpool_1mib);
  const char* ripemd_rows[4] = {"ripemd128", "ripemd160", "ripemd256", "ripemd320"};
  for (int size = 0; size < 4; ++size) add(ripemd_rows[size], "1MiB", sorvex::kRipemdFamily, ripemd_1mib, size);
  add("sha1", "1MiB", sorvex::kSha1Family, sha1_1mib);
  add("sha256", "1MiB", sorvex::kSha256Family, sha256_1mib);
  return true;
}();

}  // namespace

namespace perfpaths {

std::string chosen_path(const std::string& primitive) {
  for (const sorvex::PathFamily* f : bench::path_families()) {
    const std::string name = sorvex::primitive_name(f->id);
    if (primitive == name || (name == "ripemd" && primitive.rfind("ripemd", 0) == 0)) {
      return f->paths[sorvex::path_index(*f)].name;
    }
  }
  return "";
}

}  // namespace perfpaths
