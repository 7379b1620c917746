// Our HAVAL (3 passes, 256 bits), Whirlpool and RIPEMD-128/160/256/320 on
// 256- and 480-byte messages (the key schedule's sizes) and on 1 MiB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hash/haval.h"
#include "hash/ripemd.h"
#include "hash/whirlpool.h"
#include "hash_message.h"

namespace {

using HashFn = void (*)(const uint8_t* data, uint32_t length, uint8_t* out);

template <int Bits>
void ripemd_one(const uint8_t* data, uint32_t length, uint8_t* out) {
  RIPEMD_CTX ctx;
  ripemd_init(&ctx, Bits);
  ripemd_update(&ctx, data, length);
  ripemd_final(&ctx);
  for (int i = 0; i < Bits / 32; ++i)
    for (int b = 0; b < 4; ++b) out[4 * i + b] = uint8_t(ctx.state[i] >> (8 * b));
}

void haval_one(const uint8_t* d, uint32_t n, uint8_t* out) { hash_slot_haval(d, n, out); }
void whirlpool_one(const uint8_t* d, uint32_t n, uint8_t* out) { hash_slot_whirlpool(d, n, out); }
void ripemd320_one(const uint8_t* d, uint32_t n, uint8_t* out) { hash_slot_ripemd320(d, n, out); }

void run(benchmark::State& state, HashFn fn, size_t size) {
  const uint8_t* msg = hash_message().data();
  uint8_t out[64];
  for (auto _ : state) {
    fn(msg, uint32_t(size), out);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

const bool registered = [] {
  const std::pair<const char*, HashFn> fns[] = {
      {"haval", haval_one},           {"whirlpool", whirlpool_one},
      {"ripemd128", ripemd_one<128>}, {"ripemd160", ripemd_one<160>},
      {"ripemd256", ripemd_one<256>}, {"ripemd320", ripemd320_one}};
  const std::pair<const char*, size_t> sizes[] = {{"256", 256}, {"480", 480}, {"1MiB", 1 << 20}};
  for (const auto& [name, fn] : fns)
    for (const auto& [op, size] : sizes)
      benchmark::RegisterBenchmark((std::string(name) + "/" + op + "/ours").c_str(), run, fn, size);
  return true;
}();

}  // namespace
