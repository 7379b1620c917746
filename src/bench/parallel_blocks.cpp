// SPDX-License-Identifier: BSD-2-Clause
#include "bench/parallel_blocks.h"

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/tarnix_blocks.h"
#include "common/bytes.h"
#include "common/threads.h"

namespace bench {

namespace {

constexpr size_t kBatch = TARNIX_BATCH_BLOCKS;

// Fewer threads than this many blocks each would cost more than they give.
constexpr size_t kMinBlocksPerThread = 2 * kBatch;

// Chained decryption is shared out in passes of at most kPassBlocks blocks
// (the file command's pass of 64 chunks), each pass in equal units, the same
// number for every thread and as few as let each unit be one batch of the
// decryption (its batches run faster the more blocks they hold).
constexpr size_t kPassBlocks = 64 * 4096;
constexpr size_t kLeastUnit = 1024;
constexpr size_t kUnitsPerPass = kPassBlocks / kLeastUnit;

size_t decrypt_unit(size_t blocks, unsigned threads) {
  const size_t per_thread = (blocks + threads - 1) / threads;
  const size_t rounds =
      std::max<size_t>(1, (per_thread + TARNIX_CBC_DECRYPT_BATCH_BLOCKS - 1) / TARNIX_CBC_DECRYPT_BATCH_BLOCKS);
  return std::max(kLeastUnit, (per_thread + rounds - 1) / rounds);
}

// The team of a call: the count its command resolved, or for 0 what the
// policy asks for (without the command's look at what can be started).
unsigned team(unsigned threads) { return threads != 0 ? threads : sorvex::wanted_threads(0); }

unsigned threads_for(unsigned threads, size_t blocks) {
  const size_t most = std::max<size_t>(1, blocks / kMinBlocksPerThread);
  return static_cast<unsigned>(std::min<size_t>(team(threads), most));
}

}  // namespace

unsigned machine_cores() { return sorvex::affinity_cpus(); }

unsigned worker_threads(unsigned threads) { return sorvex::thread_count(threads); }

void bulk_plaintext_block(TARNIX_FORM form, uint64_t i, uint8_t block[16]) {
  std::memset(block, 0, 16);
  if (form == TARNIX_FORM::Chained) return;
  sorvex::store_le32(block, static_cast<uint32_t>(i));
  sorvex::store_le32(block + 4, static_cast<uint32_t>(i >> 32));
}

namespace {

// The input of the chained encryption: `in` gets the plaintext of the `n`
// blocks from block `first` of the call on.
using ChainedInput = void (*)(const uint8_t* source, size_t first, size_t n, uint8_t* in);

void file_input(const uint8_t* chunk, size_t first, size_t n, uint8_t* in) {
  std::memcpy(in, chunk + 16 * first, 16 * n);
}

void zero_input(const uint8_t*, size_t, size_t n, uint8_t* in) { std::memset(in, 0, 16 * n); }

bool chained_encrypt(TARNIX_CTX* ctx, ChainedInput input, const uint8_t* source, uint8_t* out, size_t blocks,
                     unsigned threads, const std::function<bool()>* alongside);

}  // namespace

void bulk_encrypt_blocks(TARNIX_CTX* ctx, TARNIX_FORM form, uint64_t first, uint8_t* out, size_t blocks,
                         unsigned threads) {
  bulk_encrypt_blocks_alongside(ctx, form, first, out, blocks, threads, [] { return true; });
}

bool bulk_encrypt_blocks_alongside(TARNIX_CTX* ctx, TARNIX_FORM form, uint64_t first, uint8_t* out, size_t blocks,
                                   unsigned threads, const std::function<bool()>& alongside) {
  if (form == TARNIX_FORM::Chained) return chained_encrypt(ctx, zero_input, nullptr, out, blocks, threads, &alongside);
  bool side_ok = true;
  const TARNIX_CTX* const shared = ctx;
  const auto encrypt =
      form == TARNIX_FORM::Fixed ? TARNIX_encrypt_cascade_blocks : TARNIX_encrypt_max_var_cascade_blocks;
  const long long batches = static_cast<long long>((blocks + kBatch - 1) / kBatch);
#pragma omp parallel num_threads(threads_for(threads, blocks))
  {
#pragma omp single nowait
    side_ok = alongside();
#pragma omp for schedule(dynamic) nowait
    for (long long b = 0; b < batches; ++b) {
      uint8_t plain[kBatch * 16];
      const size_t lo = static_cast<size_t>(b) * kBatch;
      const size_t n = std::min(kBatch, blocks - lo);
      for (size_t j = 0; j < n; ++j) bulk_plaintext_block(form, first + lo + j, plain + 16 * j);
      encrypt(shared, plain, out + 16 * lo, n);
    }
  }
  return side_ok;
}

namespace {

// The chained encryption works through stretches of this many blocks: while
// the stages of one run on the chain, the plans (selectors) of the next are
// made on a second thread.
constexpr size_t kPlanStretch = 1024;

// The stages of the `n` planned blocks from block `first` on. The cascade
// needs its input apart from its output: each batch's input is made in a
// buffer of its own first (and wiped by the cascade).
void encrypt_planned(const TARNIX_CTX* ctx, TARNIX_CBC_STATE* state, const TARNIX_CBC_PLAN* plans,
                     ChainedInput input, const uint8_t* source, uint8_t* out, size_t first, size_t n) {
  uint8_t in[kBatch * 16];
  for (size_t done = 0; done < n; done += kBatch) {
    const size_t m = std::min(kBatch, n - done);
    input(source, first + done, m, in);
    TARNIX_CBC_encrypt_planned(ctx, state, plans + done, in, out + 16 * (first + done), m);
  }
}

// The chained encryption of `blocks` blocks. With two threads, thread 0
// makes the plans of stretch s + 1 while thread 1 runs the stages of stretch
// s, and both meet before the next step; a given `alongside` (the bulk
// command's write of the buffer before) runs once on thread 0 first, beside
// the first stretch. A team of one (one thread asked for, or fewer given by
// the runtime) does the same steps in turn. Returns `alongside`'s result.
bool chained_encrypt(TARNIX_CTX* ctx, ChainedInput input, const uint8_t* source, uint8_t* out, size_t blocks,
                     unsigned threads, const std::function<bool()>* alongside) {
  bool side_ok = true;
  // The plans and the chain advance separate copies of the state: the plans
  // its counter and selectors, the stages its chain.
  TARNIX_CBC_STATE planned, chained;
  TARNIX_CBC_get_state(ctx, &planned);
  chained = planned;
  const TARNIX_CTX* const shared = ctx;
  const size_t stretches = (blocks + kPlanStretch - 1) / kPlanStretch;
  const auto length = [&](size_t s) { return std::min(kPlanStretch, blocks - s * kPlanStretch); };
  TARNIX_CBC_PLAN plans[2][kPlanStretch];
  if (stretches > 0) TARNIX_CBC_plan_range(shared, &planned, plans[0], length(0));
#pragma omp parallel num_threads(stretches > 1 && team(threads) > 1 ? 2 : 1)
  {
    const bool pair = omp_get_num_threads() == 2;
    const int me = omp_get_thread_num();
    if (me == 0 && alongside != nullptr) side_ok = (*alongside)();
    for (size_t s = 0; s < stretches; ++s) {
      const bool next = s + 1 < stretches;
      if (pair && me == 0 && next) TARNIX_CBC_plan_range(shared, &planned, plans[(s + 1) & 1], length(s + 1));
      if (!pair || me == 1) {
        encrypt_planned(shared, &chained, plans[s & 1], input, source, out, s * kPlanStretch, length(s));
      }
      if (!pair && next) TARNIX_CBC_plan_range(shared, &planned, plans[(s + 1) & 1], length(s + 1));
#pragma omp barrier
    }
  }
  sorvex::wipe(plans, sizeof plans);
  if (stretches > 0) {
    std::memcpy(planned.chain, chained.chain, 16);
    TARNIX_CBC_set_state(ctx, &planned);
  }
  return side_ok;
}

}  // namespace

void encrypt_chunk(TARNIX_CTX* ctx, uint8_t* chunk, size_t blocks, unsigned threads) {
  chained_encrypt(ctx, file_input, chunk, chunk, blocks, threads, nullptr);
}

void decrypt_chunk(TARNIX_CTX* ctx, uint8_t* chunk, size_t blocks, unsigned threads) {
  decrypt_chunk_alongside(ctx, chunk, blocks, threads, [] { return true; });
}

bool decrypt_chunk_alongside(TARNIX_CTX* ctx, uint8_t* chunk, size_t blocks, unsigned threads,
                             const std::function<bool()>& alongside) {
  bool side_ok = true, side_done = false;
  TARNIX_CBC_STATE start;
  TARNIX_CBC_get_state(ctx, &start);
  TARNIX_CBC_STATE end = start;
  const TARNIX_CTX* const shared = ctx;
  uint8_t chains[kUnitsPerPass][16];
  for (size_t round = 0; round < blocks || !side_done; round += kPassBlocks) {
    uint8_t* const base = chunk + 16 * round;
    const size_t n = round < blocks ? std::min(kPassBlocks, blocks - round) : 0;
    const unsigned team_size = threads_for(threads, n);
    const size_t unit = decrypt_unit(n, team_size);
    const long long units = static_cast<long long>((n + unit - 1) / unit);
    // Each unit starts from its first block's number and, as its chain, the
    // ciphertext block before it, saved before any thread overwrites it.
    std::memcpy(chains[0], start.chain, 16);
    for (long long u = 1; u < units; ++u) std::memcpy(chains[u], base + 16 * (u * unit - 1), 16);
    // The range form reads its ciphertext from a buffer apart from its
    // output: one per thread.
    std::unique_ptr<uint8_t[]> copies(new uint8_t[16 * unit * team_size]);
#pragma omp parallel num_threads(team_size)
    {
#pragma omp single nowait
      if (!side_done) {
        side_ok = alongside();
        side_done = true;
      }
      uint8_t* const in = copies.get() + 16 * unit * static_cast<size_t>(omp_get_thread_num());
#pragma omp for schedule(dynamic) nowait
      for (long long u = 0; u < units; ++u) {
        const size_t lo = static_cast<size_t>(u) * unit;
        const size_t m = std::min(unit, n - lo);
        TARNIX_CBC_STATE state = start;
        state.block_counter += lo;
        std::memcpy(state.chain, chains[u], 16);
        std::memcpy(in, base + 16 * lo, 16 * m);
        TARNIX_CBC_decrypt_cascade_range(shared, &state, in, base + 16 * lo, m);
        if (u == units - 1) end = state;
      }
    }
    start = end;
  }
  TARNIX_CBC_set_state(ctx, &end);
  return side_ok;
}

}  // namespace bench
