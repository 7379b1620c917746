// SPDX-License-Identifier: BSD-2-Clause
// Timing commands: the wrapping millisecond counter, the result texts and the
// rate arithmetic, on a scripted clock with empty work.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/timing.h"
#include "test_bench_window.h"

namespace {

TEST(BenchTiming, ElapsedAllowsForOneWrap) {
  struct Case {
    uint32_t start, end;
    int64_t elapsed;
  };
  const Case cases[] = {
      {0, 0, 0},
      {5, 1005, 1000},
      {0, 0xFFFFFFFFu, 4294967295},
      {0xFFFFFFFFu, 0, 1},
      {0xFFFFFF00u, 0x100u, 0x200},
      {4294966296u, 1000u, 2000},
  };
  for (const Case& c : cases) EXPECT_EQ(bench::elapsed_ms(c.start, c.end), c.elapsed) << c.start << " " << c.end;
}

TEST(BenchTiming, TickCountFollowsTheMonotonicClockInMilliseconds) {
  const uint32_t start = bench::tick_count();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const int64_t t = bench::elapsed_ms(start, bench::tick_count());
  EXPECT_GE(t, 50);
  EXPECT_LT(t, 5000);
}

// A clock that returns the scripted ticks in turn, and work that only records
// what it was asked to do and which status text was showing at the time.
struct Script {
  std::deque<uint32_t> ticks;
  std::vector<std::wstring> log;
  RecordingWindow window;
  bool key_setup_ok = true;

  bench::TimingEnv env() {
    bench::TimingEnv e;
    e.tick_count = [this] {
      const uint32_t t = ticks.front();
      ticks.pop_front();
      return t;
    };
    e.encrypt_64mb = [this](TARNIX_FORM form, TARNIX_CTX& ctx) {
      log.push_back(L"encrypt " + std::to_wstring(static_cast<int>(form)) + L" under: " + window.last_status());
      EXPECT_EQ(ctx.key_arena, nullptr);
      return key_setup_ok;
    };
    e.key_setups = [this](uint32_t complexity, uint32_t count) {
      log.push_back(L"keys " + std::to_wstring(complexity) + L" x" + std::to_wstring(count));
      return key_setup_ok;
    };
    e.aes_encrypt_256mb = [this] { log.push_back(L"aes under: " + window.last_status()); };
    e.aes_key_setups = [this] { log.push_back(L"aes keys under: " + window.last_status()); };
    return e;
  }
};

TEST(BenchTiming, CascadeSpeedTestsReport512MbitPerSecondForOneSecond) {
  const std::pair<TARNIX_FORM, std::wstring> forms[] = {
      {TARNIX_FORM::Fixed, L"TARNIX_encrypt_cascade"},
      {TARNIX_FORM::Variable, L"TARNIX_encrypt_max_var_cascade"},
      {TARNIX_FORM::Chained, L"TARNIX_CBC_encrypt_cascade"},
  };
  for (const auto& [form, name] : forms) {
    Script s;
    s.ticks = {7000, 8000};
    EXPECT_TRUE(bench::run_speed_test(s.window, form, s.env()));
    const std::wstring start = L"Encrypting 64 Mbyte using Sorvex " + name + L"(). Please wait ...";
    ASSERT_EQ(s.window.status.size(), 2u);
    EXPECT_EQ(s.window.status[0], start);
    EXPECT_EQ(s.window.status[1],
              L"Time to encrypt 64 Mbyte using Sorvex " + name + L"(): 1000 milliseconds => 5.120000e+02 Mbit/s");
    ASSERT_EQ(s.log.size(), 1u);
    EXPECT_EQ(s.log[0], L"encrypt " + std::to_wstring(static_cast<int>(form)) + L" under: " + start);
    EXPECT_TRUE(s.window.repaints.empty());
  }
}

TEST(BenchTiming, SpansAcrossAWrapAndZeroSpansAreReported) {
  Script wrap;
  wrap.ticks = {0xFFFFFF38u, 0x000003B0u};  // 200 ms before the wrap, 944 after
  bench::run_speed_test(wrap.window, TARNIX_FORM::Fixed, wrap.env());
  EXPECT_EQ(wrap.window.last_status(),
            L"Time to encrypt 64 Mbyte using Sorvex TARNIX_encrypt_cascade(): 1144 milliseconds => 4.475524e+02 Mbit/s");

  Script zero;
  zero.ticks = {42, 42};
  bench::run_aes_speed_test(zero.window, zero.env());
  EXPECT_EQ(zero.window.last_status(), L"Time to encrypt 256 Mbyte using AES Rijndael: 0 milliseconds => inf Mbit/s");
}

TEST(BenchTiming, AesTimings) {
  Script enc;
  enc.ticks = {100, 1100};
  EXPECT_TRUE(bench::run_aes_speed_test(enc.window, enc.env()));
  EXPECT_EQ(enc.window.status,
            (std::vector<std::wstring>{L"Encrypting 256 Mbyte using AES Rijndael. Please wait ...",
                                       L"Time to encrypt 256 Mbyte using AES Rijndael: 1000 milliseconds => 2.048000e+03 Mbit/s"}));
  EXPECT_EQ(enc.log, (std::vector<std::wstring>{L"aes under: Encrypting 256 Mbyte using AES Rijndael. Please wait ..."}));

  Script keys;
  keys.ticks = {0, 2500};
  EXPECT_TRUE(bench::run_aes_key_setup_timing(keys.window, keys.env()));
  EXPECT_EQ(keys.window.status,
            (std::vector<std::wstring>{L"Setting up 10.000.000 AES Rijndael keys. Please wait ...",
                                       L"Time to set up 10.000.000 AES Rijndael keys: 2500 milliseconds => 4.000000e+06 keys/s"}));
  EXPECT_EQ(keys.log.size(), 1u);
}

TEST(BenchTiming, KeySetupTimingShowsItsTextInTwoStages) {
  Script s;
  s.ticks = {1000, 1500, 2000, 6000};  // 500 ms for 1000 setups, 4000 ms for 100
  EXPECT_TRUE(bench::run_key_setup_timing(s.window, s.env()));
  const std::wstring first =
      L"Sorvex: 1000 key setups with complexity 256: 2.000000e+03 key setups/s,\n"
      L"100 key setups with complexity 65535: ";
  EXPECT_EQ(s.window.status,
            (std::vector<std::wstring>{L"Sorvex: 1000/100 key setups, complexity 256 and 65535. Please wait ...", first,
                                       first + L"2.500000e+01 key setups/s"}));
  EXPECT_EQ(s.log, (std::vector<std::wstring>{L"keys 256 x1000", L"keys 65535 x100"}));
}

TEST(BenchTiming, KeySetupWithoutMemoryIsReportedInsteadOfARate) {
  Script speed;
  speed.ticks = {0, 10};
  speed.key_setup_ok = false;
  EXPECT_FALSE(bench::run_speed_test(speed.window, TARNIX_FORM::Chained, speed.env()));
  EXPECT_EQ(speed.window.last_status(), L"Not enough memory for the key setup.");

  Script keys;
  keys.ticks = {0, 10};
  keys.key_setup_ok = false;
  EXPECT_FALSE(bench::run_key_setup_timing(keys.window, keys.env()));
  EXPECT_EQ(keys.window.last_status(), L"Not enough memory for the key setup.");
  EXPECT_EQ(keys.log.size(), 1u);
}

}  // namespace
