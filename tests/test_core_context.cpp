// SPDX-License-Identifier: BSD-2-Clause
// Ownership of the key arena, and a key setup that cannot obtain memory.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/tarnix.h"

TEST(ReleaseKey, WipesReleasesAndClearsTheArena) {
  TARNIX_CTX ctx{};
  ctx.key_arena = static_cast<uint8_t*>(std::malloc(TARNIX_ARENA_BYTES));
  ASSERT_NE(ctx.key_arena, nullptr);
  std::memset(ctx.key_arena, 0x5C, TARNIX_ARENA_BYTES);
  TARNIX_release_key(&ctx);
  EXPECT_EQ(ctx.key_arena, nullptr);
  // A record whose arena is already released is left alone.
  TARNIX_release_key(&ctx);
  EXPECT_EQ(ctx.key_arena, nullptr);
}

#if !defined(__SANITIZE_ADDRESS__)
// Child process: caps the address space just above what is in use, keys a
// record and exits 0 when the setup reported -1 and holds nothing.
[[noreturn]] void key_setup_under_address_space_cap() {
  long pages = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr || std::fscanf(f, "%ld", &pages) != 1) std::_Exit(3);
  std::fclose(f);
  // Room for the 576-byte scratch buffer but not for the 150 KiB arena.
  const rlim_t cap = static_cast<rlim_t>(pages) * 4096 + 32 * 1024;
  const rlimit limit = {cap, cap};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(4);
  TARNIX_CTX ctx{};
  const uint8_t key[16] = {1, 2, 3};
  const int32_t status = TARNIX_key_setup(key, &ctx, 128, 256);
  std::_Exit(status == -1 && ctx.scratch == nullptr && ctx.key_arena == nullptr ? 0 : 1);
}
#endif

// Without memory for the arena, key setup reports -1, gives back the scratch
// buffer it had obtained and leaves both fields null. Not under the
// sanitizers, whose shadow memory does not live with an address-space cap.
TEST(KeySetupWithoutMemory, ReportsMinusOneAndHoldsNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address-space cap not usable under AddressSanitizer";
#else
  EXPECT_EXIT(key_setup_under_address_space_cap(), ::testing::ExitedWithCode(0), "");
#endif
}
