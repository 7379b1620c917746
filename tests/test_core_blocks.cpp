// SPDX-License-Identifier: BSD-2-Clause
// The multi-block operations against the one-block ones: the same outputs,
// the same wiped inputs and the same chained state, for every form, on random
// contexts, over lengths around the batch size, and with a shared context
// split among threads.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "core/tarnix.h"
#include "core/tarnix_blocks.h"
#include "core/tarnix_cells.h"
#include "core/tarnix_internal.h"
#include "path_params.h"

namespace {

using Bytes = std::vector<uint8_t>;
using OneBlock = void (*)(TARNIX_CTX*, uint8_t*, uint8_t*);
using EcbBlocks = void (*)(const TARNIX_CTX*, uint8_t*, uint8_t*, size_t);
using CbcBlocks = void (*)(TARNIX_CTX*, uint8_t*, uint8_t*, size_t);
using CbcRange = void (*)(const TARNIX_CTX*, TARNIX_CBC_STATE*, uint8_t*, uint8_t*, size_t);

struct Form {
  const char* name;
  OneBlock one;
  EcbBlocks ecb;    // fixed and variable forms
  CbcBlocks cbc;    // chained forms
  CbcRange range;   // chained forms
  bool splittable;  // ranges of a stream can run on threads of their own
};

const Form kForms[] = {
    {"fixed-enc", TARNIX_encrypt_cascade, TARNIX_encrypt_cascade_blocks, nullptr, nullptr, true},
    {"fixed-dec", TARNIX_decrypt_cascade, TARNIX_decrypt_cascade_blocks, nullptr, nullptr, true},
    {"var-enc", TARNIX_encrypt_max_var_cascade, TARNIX_encrypt_max_var_cascade_blocks, nullptr, nullptr, true},
    {"var-dec", TARNIX_decrypt_max_var_cascade, TARNIX_decrypt_max_var_cascade_blocks, nullptr, nullptr, true},
    // Each chained encryption needs the ciphertext before it: one thread.
    {"cbc-enc", TARNIX_CBC_encrypt_cascade, nullptr, TARNIX_CBC_encrypt_cascade_blocks,
     TARNIX_CBC_encrypt_cascade_range, false},
    {"cbc-dec", TARNIX_CBC_decrypt_cascade, nullptr, TARNIX_CBC_decrypt_cascade_blocks,
     TARNIX_CBC_decrypt_cascade_range, true},
};

constexpr size_t B = TARNIX_BATCH_BLOCKS;
constexpr size_t D = TARNIX_CBC_DECRYPT_BATCH_BLOCKS;
const size_t kLengths[] = {0, 1, B - 1, B, B + 1, 5 * B + 7, D - 1, D, D + 1, 2 * D + 37};

void expect_same_chained_state(const TARNIX_CTX& a, const TARNIX_CTX& b) {
  EXPECT_EQ(a.block_counter, b.block_counter);
  EXPECT_EQ(Bytes(a.chain, a.chain + 16), Bytes(b.chain, b.chain + 16));
  EXPECT_EQ(Bytes(a.selector_in, a.selector_in + 16), Bytes(b.selector_in, b.selector_in + 16));
  EXPECT_EQ(Bytes(a.selector, a.selector + 16), Bytes(b.selector, b.selector + 16));
}

// Runs `form` over `in` with the multi-block operation, the stream split into
// `threads` ranges on threads of their own when the form allows it; each
// range of a chained stream starts from its own copy of the state.
void run_blocks(const Form& form, TARNIX_CTX* ctx, uint8_t* in, uint8_t* out, size_t blocks, unsigned threads) {
  if (!form.splittable || threads == 1) {
    if (form.ecb) form.ecb(ctx, in, out, blocks);
    else form.cbc(ctx, in, out, blocks);
    return;
  }
  TARNIX_CBC_STATE start;
  TARNIX_CBC_get_state(ctx, &start);
  std::vector<TARNIX_CBC_STATE> states(threads, start);
  std::vector<size_t> lo(threads + 1);
  for (unsigned t = 0; t <= threads; ++t) lo[t] = blocks * t / threads;
  for (unsigned t = 1; t < threads; ++t) {
    states[t].block_counter += lo[t];
    if (lo[t] > 0) std::memcpy(states[t].chain, in + 16 * (lo[t] - 1), 16);
  }
  const TARNIX_CTX* shared = ctx;
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      uint8_t* const i = in + 16 * lo[t];
      uint8_t* const o = out + 16 * lo[t];
      const size_t n = lo[t + 1] - lo[t];
      if (form.ecb) form.ecb(shared, i, o, n);
      else form.range(shared, &states[t], i, o, n);
    });
  }
  for (std::thread& th : pool) th.join();
  if (form.range && blocks > 0) {
    unsigned last = threads - 1;
    while (lo[last] == lo[last + 1]) --last;
    TARNIX_CBC_set_state(ctx, &states[last]);
  }
}

TEST(CascadeBlocks, EqualTheOneBlockOperationsForEveryFormLengthAndThreadCount) {
  std::mt19937 rng(20261224);
  auto random_bytes = [&](uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(rng());
  };
  // Chained streams also start just below 2^32 and 2^64, where the counter
  // carries into the selector input's upper bytes or wraps.
  const uint64_t starts[] = {0, 0xFFFFFFFFull - 70, 0xFFFFFFFFFFFFFFFFull - 3};
  for (int key_number = 0; key_number < 4; ++key_number) {
    uint8_t key[64];
    random_bytes(key, sizeof key);
    const uint32_t key_bits = 8 * (1 + rng() % sizeof key);
    TARNIX_CTX ctx{};
    ASSERT_EQ(TARNIX_key_setup(key, &ctx, key_bits, 256), 0);
    for (const Form& form : kForms) {
      for (size_t blocks : kLengths) {
        for (unsigned threads : {1u, 3u}) {
          SCOPED_TRACE(testing::Message() << "key " << key_number << ' ' << form.name << ", " << blocks
                                          << " blocks, " << threads << " threads");
          // The fixed and variable forms read any selector; the chained ones
          // make their own from the counter.
          random_bytes(ctx.selector, 16);
          TARNIX_CBC_start(&ctx, starts[rng() % 3]);
          random_bytes(ctx.selector_in, 16);
          TARNIX_CTX single = ctx;  // shares the arena, which neither writes

          Bytes in(16 * blocks);
          random_bytes(in.data(), in.size());
          Bytes in_single = in, out_single(in.size()), out(in.size());
          for (size_t j = 0; j < blocks; ++j) form.one(&single, &in_single[16 * j], &out_single[16 * j]);
          run_blocks(form, &ctx, in.data(), out.data(), blocks, threads);

          EXPECT_EQ(out, out_single);
          EXPECT_EQ(in, Bytes(in.size(), 0xAA));
          expect_same_chained_state(ctx, single);
        }
      }
    }
    TARNIX_release_key(&ctx);
  }
}

TEST(CascadeBlocks, ChainedFormsIgnoreANullContext) {
  uint8_t in[32] = {1}, out[32] = {2};
  TARNIX_CBC_encrypt_cascade_blocks(nullptr, in, out, 2);
  TARNIX_CBC_decrypt_cascade_blocks(nullptr, in, out, 2);
  EXPECT_EQ(in[0], 1);
  EXPECT_EQ(out[0], 2);
}

// Every path of the selectors' key cells gives each selector the slots of the
// one-block operations' stage list and its variant, over counts around the
// vector groups (whole groups, a group and a part, fewer than one) and with
// rows longer than the count.
class ChainedCellsPaths : public pathtest::OnPath<sorvex::kChainedCellsFamily> {};

TEST_P(ChainedCellsPaths, EqualTheStageListOfEverySelector) {
  std::mt19937 rng(7);
  for (size_t m : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 40u, 256u}) {
    std::vector<uint8_t> y(16 * m);
    for (uint8_t& b : y) b = static_cast<uint8_t>(rng());
    const auto* Y = reinterpret_cast<const uint8_t(*)[16]>(y.data());
    const size_t stride = m + 3;
    std::vector<uint8_t> cells(8 * stride, 0xEE);
    sorvex::kChainedCellsPaths[path()].cells(Y, m, cells.data(), stride);
    for (size_t j = 0; j < m; ++j) {
      uint32_t c[8];
      const uint32_t v = sorvex::chained_stages(Y[j], c);
      for (uint32_t k = 0; k < 8; ++k) EXPECT_EQ(cells[k * stride + j], c[k] * 16 + v) << m << " " << j << " " << k;
    }
    for (uint32_t k = 0; k < 8; ++k) {
      for (size_t j = m; j < stride; ++j) EXPECT_EQ(cells[k * stride + j], 0xEE) << "written past the count " << m;
    }
  }
}
SORVEX_PATH_SUITE(ChainedCellsPaths, sorvex::kChainedCellsFamily);

}  // namespace
