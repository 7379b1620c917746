// The Sorvex cipher: one block of each form. (Its key setups are timed beside
// the peers' in bench_tarnix_peers.cpp.)
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "cascade_key.h"
#include "core/tarnix.h"
#include "core/tarnix_internal.h"

namespace {

// Initial cipher index of the cipher behind an encrypt slot, so the report can
// add up the stages a form runs.
int cipher_index(TARNIX_BLOCK_FN fn) {
  const sorvex::TarnixSlots& initial = sorvex::tarnix_default_slots();
  for (int i = 0; i < 8; ++i) if (initial.encrypt[i] == fn) return i;
  return -1;
}

template <void (*Op)(TARNIX_CTX*, uint8_t*, uint8_t*)>
void one_block(benchmark::State& state, bool chained, uint32_t complexity = perf::kBlockComplexity) {
  TARNIX_CTX ctx{};
  if (TARNIX_key_setup(perf::kCascadeKey, &ctx, perf::kCascadeKeyBits, complexity) != 0) {
    state.SkipWithError("key setup failed");
    return;
  }
  if (chained) TARNIX_CBC_start(&ctx, 0);
  // Each call is fed the previous result, so calls do not overlap.
  uint8_t block[16] = {0}, out[16];
  for (auto _ : state) {
    Op(&ctx, block, out);
    std::memcpy(block, out, 16);
  }
  benchmark::DoNotOptimize(block);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 16);
  state.counters["master_cipher"] = cipher_index(ctx.master_encrypt_fn);
  // The variable cascade's stage list is fixed by the selector of the key.
  for (int k = 0; k < 8; ++k) {
    state.counters["stage" + std::to_string(k)] = cipher_index(ctx.encrypt_slot[(ctx.selector[k] >> 4) & 7]);
  }
  TARNIX_release_key(&ctx);
}

void BM_fixed(benchmark::State& state) { one_block<TARNIX_encrypt_cascade>(state, false); }
void BM_var(benchmark::State& state) { one_block<TARNIX_encrypt_max_var_cascade>(state, false); }
void BM_cbc(benchmark::State& state) { one_block<TARNIX_CBC_encrypt_cascade>(state, true); }
BENCHMARK(BM_fixed)->Name("tarnix/fixed/ours");
BENCHMARK(BM_var)->Name("tarnix/var/ours");
BENCHMARK(BM_cbc)->Name("tarnix/cbc/ours");

void BM_fixed_dec(benchmark::State& state) { one_block<TARNIX_decrypt_cascade>(state, false); }
void BM_var_dec(benchmark::State& state) { one_block<TARNIX_decrypt_max_var_cascade>(state, false); }
void BM_cbc_dec(benchmark::State& state) { one_block<TARNIX_CBC_decrypt_cascade>(state, true); }
BENCHMARK(BM_fixed_dec)->Name("tarnix/fixed-dec/ours");
BENCHMARK(BM_var_dec)->Name("tarnix/var-dec/ours");
BENCHMARK(BM_cbc_dec)->Name("tarnix/cbc-dec/ours");

// The chained form under the file commands' key and complexity, for the
// "file-vs-cbc" rows.
void BM_cbc_file(benchmark::State& state) {
  one_block<TARNIX_CBC_encrypt_cascade>(state, true, perf::kFileComplexity);
}
void BM_cbc_dec_file(benchmark::State& state) {
  one_block<TARNIX_CBC_decrypt_cascade>(state, true, perf::kFileComplexity);
}
BENCHMARK(BM_cbc_file)->Name("tarnix/cbc-file/ours");
BENCHMARK(BM_cbc_dec_file)->Name("tarnix/cbc-dec-file/ours");

}  // namespace
