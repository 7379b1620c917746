// SPDX-License-Identifier: BSD-2-Clause
// The Sorvex cipher: one block of each form. (Its key setups are timed beside
// the peers' in bench_tarnix_peers.cpp.)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cascade_key.h"
#include "core/tarnix.h"
#include "core/tarnix_internal.h"
#include "peer_block_slots.h"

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
  // Each call is fed the previous result, so calls do not overlap; the two
  // buffers take turns, so that no copy stands between the calls.
  uint8_t buffers[2][16] = {};
  uint8_t *block = buffers[0], *out = buffers[1];
  for (auto _ : state) {
    Op(&ctx, block, out);
    std::swap(block, out);
  }
  benchmark::DoNotOptimize(buffers);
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

// "tarnix/<form>-side/ours": one block of a form and, right after it, each of
// its stages' slot calls on its own, the same number of times, in every
// iteration, so that the form and the sum of its stages are timed over the
// same stretch of time. Each side keeps its fastest run over the iterations
// ("whole_ns" for the form, and "stages_ns", the sum of every stage's fastest
// run, per block): on a shared machine a run that a neighbour slowed down
// says nothing about the code, and taking each stage's own best makes the sum
// the smallest the stages reached. The chained forms count all
// eight stages (each block runs every cipher once, in its own order) under
// the key's first variant, and the master cipher's encryption of the selector.
// "peers_ns" is the same sum over the fastest peer's slot of each stage, every
// peer timed in turn too (libtomcrypt's tweaked Anubis stands in for Anubis).
constexpr int kSideCalls = 500;

template <typename Call>
double chain_ns(Call call) {
  uint8_t buffers[2][16] = {};
  uint8_t *block = buffers[0], *out = buffers[1];
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kSideCalls; ++i) {
    call(block, out);
    std::swap(block, out);
  }
  benchmark::DoNotOptimize(buffers);
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kSideCalls;
}

enum class Form { fixed, var, chained };

template <void (*Op)(TARNIX_CTX*, uint8_t*, uint8_t*)>
void side_by_side(benchmark::State& state, Form form, bool decrypt) {
  TARNIX_CTX ctx{};
  if (TARNIX_key_setup(perf::kCascadeKey, &ctx, perf::kCascadeKeyBits, perf::kBlockComplexity) != 0) {
    state.SkipWithError("key setup failed");
    return;
  }
  if (form == Form::chained) TARNIX_CBC_start(&ctx, 0);
  uint32_t slots[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  uint32_t variant = ctx.selector[0] & 15;
  if (form == Form::var) {
    for (int k = 0; k < 8; ++k) slots[k] = (ctx.selector[k] >> 4) & 7;
    variant = ctx.selector[ctx.selector[0] & 15] & 15;
  }
  // The cipher behind each stage (and the master cipher), by initial index,
  // and the peers of each.
  std::vector<int> ciphers;
  for (uint32_t slot : slots) ciphers.push_back(cipher_index(ctx.encrypt_slot[slot]));
  const int master = cipher_index(ctx.master_encrypt_fn);
  std::vector<perf::PeerBlockSlot> peers[8];
  for (int i = 0; i < 8; ++i) peers[i] = perf::peer_block_slots(i);
  const auto fastest_peer = [&](int cipher, bool dec) {
    double best = 0;
    for (const perf::PeerBlockSlot& p : peers[cipher]) {
      const TARNIX_BLOCK_FN fn = dec ? p.decrypt : p.encrypt;
      const double ns = chain_ns([&](uint8_t* in, uint8_t* out) { fn(p.cell, in, out); });
      if (best == 0 || ns < best) best = ns;
    }
    return best;
  };
  // Fastest run so far of the form, of each stage (the chained forms' master
  // cipher as a ninth) and of each stage's fastest peer; 0 before the first.
  double whole_best = 0, stage_best[9] = {}, peer_best[9] = {};
  const auto keep_fastest = [](double& best, double ns) {
    if (best == 0 || ns < best) best = ns;
  };
  bool peers_complete = master >= 0;
  for (auto _ : state) {
    const double whole = chain_ns([&](uint8_t* in, uint8_t* out) { Op(&ctx, in, out); });
    keep_fastest(whole_best, whole);
    for (size_t k = 0; k < 8; ++k) {
      const uint32_t slot = slots[k];
      const TARNIX_BLOCK_FN fn = decrypt ? ctx.decrypt_slot[slot] : ctx.encrypt_slot[slot];
      const uint8_t* cell = ctx.key_arena + TARNIX_KEY_CTX_BYTES * (16 * slot + variant);
      keep_fastest(stage_best[k], chain_ns([&](uint8_t* in, uint8_t* out) { fn(cell, in, out); }));
      const double peer = ciphers[k] >= 0 ? fastest_peer(ciphers[k], decrypt) : 0;
      peers_complete = peers_complete && peer > 0;
      if (peer > 0) keep_fastest(peer_best[k], peer);
    }
    if (form == Form::chained) {
      keep_fastest(stage_best[8], chain_ns([&](uint8_t* in, uint8_t* out) {
                     ctx.master_encrypt_fn(ctx.master_key_ctx, in, out);
                   }));
      const double peer = master >= 0 ? fastest_peer(master, false) : 0;
      peers_complete = peers_complete && peer > 0;
      if (peer > 0) keep_fastest(peer_best[8], peer);
    }
    state.SetIterationTime(whole * 1e-9 * kSideCalls);
  }
  double stages_ns = 0, peers_ns = 0;
  for (int k = 0; k < 9; ++k) {
    stages_ns += stage_best[k];
    peers_ns += peer_best[k];
  }
  state.counters["whole_ns"] = whole_best;
  state.counters["stages_ns"] = stages_ns;
  if (peers_complete) state.counters["peers_ns"] = peers_ns;
  state.counters["blocks"] = kSideCalls;
  TARNIX_release_key(&ctx);
}

void BM_fixed_side(benchmark::State& s) { side_by_side<TARNIX_encrypt_cascade>(s, Form::fixed, false); }
void BM_fixed_dec_side(benchmark::State& s) { side_by_side<TARNIX_decrypt_cascade>(s, Form::fixed, true); }
void BM_var_side(benchmark::State& s) { side_by_side<TARNIX_encrypt_max_var_cascade>(s, Form::var, false); }
void BM_var_dec_side(benchmark::State& s) { side_by_side<TARNIX_decrypt_max_var_cascade>(s, Form::var, true); }
void BM_cbc_side(benchmark::State& s) { side_by_side<TARNIX_CBC_encrypt_cascade>(s, Form::chained, false); }
void BM_cbc_dec_side(benchmark::State& s) { side_by_side<TARNIX_CBC_decrypt_cascade>(s, Form::chained, true); }
BENCHMARK(BM_fixed_side)->Name("tarnix/fixed-side/ours")->UseManualTime();
BENCHMARK(BM_fixed_dec_side)->Name("tarnix/fixed-dec-side/ours")->UseManualTime();
BENCHMARK(BM_var_side)->Name("tarnix/var-side/ours")->UseManualTime();
BENCHMARK(BM_var_dec_side)->Name("tarnix/var-dec-side/ours")->UseManualTime();
BENCHMARK(BM_cbc_side)->Name("tarnix/cbc-side/ours")->UseManualTime();
BENCHMARK(BM_cbc_dec_side)->Name("tarnix/cbc-dec-side/ours")->UseManualTime();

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
