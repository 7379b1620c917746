// Our SHA-1, SHA-256, MD5 and Tiger: one whole hash of 256 and 480 bytes (the
// sizes the key schedule hashes) and of 1 MiB. SHA-256 and Tiger run through
// their slot adapters, as the key schedule calls them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "hash/sha_md5.h"
#include "hash/tiger.h"
#include "hash_message.h"

namespace {

void sha1_ours(benchmark::State& state, size_t length) {
  const uint8_t* data = hash_message().data();
  uint8_t digest[20];
  for (auto _ : state) {
    SHA1_CTX ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, data, static_cast<uint32_t>(length));
    sha1_final(&ctx, digest);
    benchmark::DoNotOptimize(digest);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}

void sha256_ours(benchmark::State& state, size_t length) {
  const uint8_t* data = hash_message().data();
  uint8_t digest[32];
  for (auto _ : state) {
    benchmark::DoNotOptimize(hash_slot_sha256(data, static_cast<uint32_t>(length), digest));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}

void md5_ours(benchmark::State& state, size_t length) {
  const uint8_t* data = hash_message().data();
  uint8_t digest[16];
  for (auto _ : state) {
    MD5_CTX ctx;
    md5_init(&ctx);
    md5_update(&ctx, data, static_cast<uint32_t>(length));
    md5_final(&ctx, digest);
    benchmark::DoNotOptimize(digest);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}

void tiger_ours(benchmark::State& state, size_t length) {
  const uint8_t* data = hash_message().data();
  uint8_t digest[24];
  for (auto _ : state) {
    benchmark::DoNotOptimize(hash_slot_tiger(data, static_cast<uint32_t>(length), digest));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}

const bool registered = [] {
  struct Size {
    const char* name;
    size_t length;
  };
  const Size sizes[] = {{"256", 256}, {"480", 480}, {"1MiB", 1 << 20}};
  for (const Size& s : sizes) {
    const std::string op = std::string("/") + s.name + "/ours";
    benchmark::RegisterBenchmark(("sha1" + op).c_str(), sha1_ours, s.length);
    benchmark::RegisterBenchmark(("sha256" + op).c_str(), sha256_ours, s.length);
    benchmark::RegisterBenchmark(("md5" + op).c_str(), md5_ours, s.length);
    benchmark::RegisterBenchmark(("tiger" + op).c_str(), tiger_ours, s.length);
  }
  return true;
}();

}  // namespace
