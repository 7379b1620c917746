// SPDX-License-Identifier: BSD-2-Clause
// The start-up self-test sequence: the known-answer tests of every hash
// function, every block cipher and the Sorvex cipher, in their fixed order.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bench/window_ops.h"

namespace bench {

struct SelfTest {
  std::wstring name;             // "SHA-1"
  std::function<bool()> run;     // true when every known answer matches
  std::wstring failure_message;  // "SHA-1 test failed"
};

// The 22 tests in the order the bench runs them at start-up.
std::vector<SelfTest> startup_self_tests();

// Text of a passed test, one line of the terminal's self-test report.
std::wstring self_test_passed_text(const SelfTest& test);

extern const wchar_t kSelfTestsReadyText[];
extern const wchar_t kErrorCaption[];

// Called after each test that ran, with its result.
using SelfTestObserver = std::function<void(const SelfTest& test, bool passed)>;

// Runs `tests` in order. Path settings that cannot be honoured
// (SORVEX_PATHS, SORVEX_NO_HW) come first: their message is shown in a
// message box with the caption "Error" and no test runs. At the first test
// that does not pass, shows one message box with its failure message and the
// caption "Error" and returns false; no later test runs. When all pass, sets the status line to the
// readiness text and returns true.
bool run_self_tests(WindowOps& window, const std::vector<SelfTest>& tests,
                    const SelfTestObserver& observer = {});

// Runs `tests` in order without showing anything; true when all pass, else
// false with the first failed test's message in *failure_message.
bool self_tests_pass(const std::vector<SelfTest>& tests, std::wstring* failure_message);

}  // namespace bench
