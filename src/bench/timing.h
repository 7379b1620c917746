// SPDX-License-Identifier: BSD-2-Clause
// The timing commands: three cascade speed tests, the key-setup timing and the
// two AES timings, on a 32-bit millisecond counter that wraps.
#pragma once

#include <cstdint>
#include <functional>

#include "bench/window_ops.h"
#include "bench/workloads.h"

namespace bench {

// Milliseconds of the monotonic clock, reduced to 32 bits: wraps every
// 49.7 days like the platform's tick counter.
uint32_t tick_count();

// Milliseconds from `start` to `end` of the wrapping counter, allowing for one
// wrap: end - start when end >= start, otherwise end + 2^32 - start.
int64_t elapsed_ms(uint32_t start, uint32_t end);

// What the timing commands time. The real environment does the work the bench
// describes; tests put a scripted clock and empty work in its place.
struct TimingEnv {
  std::function<uint32_t()> tick_count;
  // Key setup (128 bits of the bench key, complexity 0; the chained form then
  // primed with 0) and 4,194,304 plaintext blocks through the form's cascade.
  // False when the key setup could get no memory (no block is encrypted).
  std::function<bool(TARNIX_FORM form, TARNIX_CTX& ctx)> encrypt_64mb;
  // `count` key setups of 128 bits at `complexity`, each released again.
  // False when one could get no memory.
  std::function<bool(uint32_t complexity, uint32_t count)> key_setups;
  // AES-256 key setup with the AES bench key, then 16,777,216 blocks.
  std::function<void()> aes_encrypt_256mb;
  // 10,000,000 AES-256 key setups on one context.
  std::function<void()> aes_key_setups;
};

TimingEnv real_timing_env();

extern const wchar_t kKeySetupMemoryText[];

// Each sets the start text, times its work and sets the result text. They
// return false only when a key setup could get no memory; the status line
// then says so.
bool run_speed_test(WindowOps& window, TARNIX_FORM form, const TimingEnv& env);
bool run_key_setup_timing(WindowOps& window, const TimingEnv& env);
bool run_aes_speed_test(WindowOps& window, const TimingEnv& env);
bool run_aes_key_setup_timing(WindowOps& window, const TimingEnv& env);

}  // namespace bench
