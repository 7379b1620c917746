// SPDX-License-Identifier: BSD-2-Clause
#include "bench/self_tests.h"

#include "bench/paths.h"
#include "bench/text.h"

#include "core/self_tests.h"

namespace bench {

const wchar_t kSelfTestsReadyText[] = L"Ready with testing all base ciphers and compression functions.";
const wchar_t kErrorCaption[] = L"Error";

std::vector<SelfTest> startup_self_tests() {
  std::vector<SelfTest> tests;
  for (int i = 0; i < sorvex::kSelfTestCount; ++i) {
    const sorvex::SelfTestEntry& e = sorvex::kSelfTests[i];
    tests.push_back({widen_latin1(e.name), e.run, widen_latin1(e.failure_message)});
  }
  return tests;
}

std::wstring self_test_passed_text(const SelfTest& test) { return test.name + L" test passed"; }

bool run_self_tests(WindowOps& window, const std::vector<SelfTest>& tests, const SelfTestObserver& observer) {
  // Path settings that cannot be honoured stop the start before any test.
  std::string refusal;
  if (!path_settings_ok(&refusal)) {
    window.message_box(widen_latin1(refusal), kErrorCaption);
    return false;
  }
  for (const SelfTest& test : tests) {
    // Only a true result passes.
    const bool passed = test.run();
    if (observer) observer(test, passed);
    if (!passed) {
      window.message_box(test.failure_message, kErrorCaption);
      return false;
    }
  }
  window.set_text(Control::Status, kSelfTestsReadyText);
  return true;
}

bool self_tests_pass(const std::vector<SelfTest>& tests, std::wstring* failure_message) {
  for (const SelfTest& test : tests) {
    if (!test.run()) {
      *failure_message = test.failure_message;
      return false;
    }
  }
  failure_message->clear();
  return true;
}

}  // namespace bench
