// SPDX-License-Identifier: BSD-2-Clause
// Start-up self-test sequence: order, messages, one box on the first failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fstream>

#include "bench/commands.h"
#include "bench/file_crypt.h"
#include "bench/self_tests.h"
#include "bench/text.h"
#include "cipher/aes.h"
#include "cipher/anubis.h"
#include "cipher/camellia.h"
#include "cipher/cast256.h"
#include "cipher/rc6.h"
#include "cipher/seed.h"
#include "cipher/serpent.h"
#include "cipher/twofish.h"
#include "core/tarnix.h"
#include "hash/haval.h"
#include "hash/ripemd.h"
#include "hash/sha_md5.h"
#include "hash/tiger.h"
#include "hash/whirlpool.h"
#include "test_bench_window.h"

namespace {

// The failure messages in the order the sequence must run the tests.
const wchar_t* const kMessages[] = {
    L"SHA-1 test failed",      L"SHA-256 test failed",  L"RIPEMD-128 test failed",
    L"RIPEMD-160 test failed", L"RIPEMD-256 test failed", L"RIPEMD-320 test failed",
    L"MD5 test failed",        L"Tiger 128 test failed", L"Tiger 160 test failed",
    L"Tiger 256 test failed",  L"HAVAL 160 test failed", L"HAVAL 256 test failed",
    L"Whirlpool (512bit) test failed", L"Twofish test failed", L"AES Rijndael test failed",
    L"Serpent test failed",    L"CAST-256 test failed",  L"Camellia test failed",
    L"RC6 test failed",        L"SEED test failed",      L"Anubis test failed",
    L"Sorvex test failed",
};

TEST(BenchSelfTests, CleanRunShowsNoBoxAndTheReadinessText) {
  RecordingWindow window;
  EXPECT_TRUE(bench::run_startup_self_tests(window));
  EXPECT_TRUE(window.boxes.empty());
  ASSERT_EQ(window.status.size(), 1u);
  EXPECT_EQ(window.status[0], L"Ready with testing all base ciphers and compression functions.");
  EXPECT_TRUE(window.fields.empty());
  EXPECT_TRUE(window.limits.empty());
}

// The real list, with each test replaced by a recorder that fails at step k:
// exactly one box with step k's message, later tests never called, nothing
// else touched in the window.
TEST(BenchSelfTests, FailureAtEachStepShowsOneBoxAndStops) {
  const std::vector<bench::SelfTest> real = bench::startup_self_tests();
  ASSERT_EQ(real.size(), 22u);
  for (size_t k = 0; k < real.size(); ++k) {
    SCOPED_TRACE(k + 1);
    std::vector<size_t> calls;
    std::vector<bench::SelfTest> tests = real;
    for (size_t i = 0; i < tests.size(); ++i) {
      tests[i].run = [&calls, i, k] {
        calls.push_back(i);
        return i != k;
      };
    }
    std::vector<std::pair<size_t, bool>> observed;
    RecordingWindow window;
    EXPECT_FALSE(bench::run_self_tests(window, tests, [&](const bench::SelfTest& t, bool passed) {
      observed.emplace_back(static_cast<size_t>(&t - tests.data()), passed);
    }));
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].text, kMessages[k]);
    EXPECT_EQ(window.boxes[0].caption, L"Error");
    ASSERT_EQ(calls.size(), k + 1);
    for (size_t i = 0; i <= k; ++i) EXPECT_EQ(calls[i], i);
    EXPECT_TRUE(window.status.empty());
    EXPECT_TRUE(window.fields.empty());
    ASSERT_EQ(observed.size(), k + 1);
    EXPECT_FALSE(observed.back().second);
  }
}

// Each step runs the self-test of its own primitive: two steps calling the
// same function, or a step calling another primitive's test, fail here.
TEST(BenchSelfTests, EachStepRunsItsOwnPrimitivesTest) {
  using TestFn = bool (*)();
  const TestFn expected[] = {
      sha1_self_test,      sha256_self_test,    ripemd128_self_test, ripemd160_self_test, ripemd256_self_test,
      ripemd320_self_test, md5_self_test,       tiger128_self_test,  tiger160_self_test,  tiger192_self_test,
      haval160_self_test,  haval256_self_test,  whirlpool_self_test, twofish_self_test,   aes_self_test,
      serpent_self_test,   cast256_self_test,   camellia_self_test,  rc6_self_test,       seed_self_test,
      anubis_self_test,    TARNIX_self_test,
  };
  const std::vector<bench::SelfTest> tests = bench::startup_self_tests();
  ASSERT_EQ(tests.size(), std::size(expected));
  for (size_t i = 0; i < tests.size(); ++i) {
    SCOPED_TRACE(bench::to_utf8(tests[i].failure_message));
    EXPECT_EQ(tests[i].failure_message, kMessages[i]);
    const TestFn* target = tests[i].run.target<TestFn>();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(*target, expected[i]);
  }
}

// The quiet run that gates the file commands stops at the first failure and
// names it; a failed start-up makes the file commands refuse and write nothing.
TEST(BenchSelfTests, AFailedSelfTestStopsTheFileCommands) {
  std::vector<bench::SelfTest> tests = bench::startup_self_tests();
  std::wstring failed;
  EXPECT_TRUE(bench::self_tests_pass(tests, &failed));
  EXPECT_EQ(failed, L"");
  int later_runs = 0;
  tests[17].run = [] { return false; };  // Camellia
  for (size_t i = 18; i < tests.size(); ++i) tests[i].run = [&later_runs] { return ++later_runs > 0; };
  EXPECT_FALSE(bench::self_tests_pass(tests, &failed));
  EXPECT_EQ(failed, L"Camellia test failed");
  EXPECT_EQ(later_runs, 0);

  char pattern[] = "/tmp/sorvex-gate-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string plain = std::string(pattern) + "/p";
  std::ofstream(plain) << "plain text";
  const std::wstring refusal = L"Camellia test failed\nA start-up self-test failed, so no file is encrypted or "
                               L"decrypted; nothing was written.";
  const bench::StartupOutcome failed_start{false, L"Camellia test failed"};
  for (const auto command : {bench::encrypt_file_command, bench::decrypt_file_command}) {
    RecordingWindow window;
    window.fields[bench::Control::FileName] = bench::widen_latin1(plain);
    window.fields[bench::Control::Key] = L"375";
    command(window, failed_start);
    ASSERT_EQ(window.status.size(), 1u);
    EXPECT_EQ(window.status[0], refusal);
  }
  RecordingWindow window;
  EXPECT_EQ(bench::refuse_file_command(window, L"Camellia test failed"), bench::FileResult::SelfTestFailed);
  EXPECT_EQ(window.last_status(), refusal);
  EXPECT_FALSE(std::ifstream(plain + "_ENC").good());
  EXPECT_FALSE(std::ifstream(plain + "_DEC").good());
  std::system(("rm -rf '" + std::string(pattern) + "'").c_str());
}

}  // namespace
