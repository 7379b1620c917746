// Reruns of a test executable with the hardware paths switched off
// (SORVEX_NO_HW=1), so that a machine with the extensions also checks the
// portable code behind the public functions.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace hwswitch {

// True in a process started with SORVEX_NO_HW=1 (as rerun_without_hardware does).
inline bool switched_off() {
  const char* v = std::getenv("SORVEX_NO_HW");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

// Runs this executable again with SORVEX_NO_HW=1 and --gtest_filter=`filter`
// and expects exactly `tests` tests to pass there, none skipped or failed.
inline void expect_passes_without_hardware(const std::string& filter, int tests) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = '\0';
  const std::string cmd = std::string("SORVEX_NO_HW=1 '") + self + "' '--gtest_filter=" + filter + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> child(popen(cmd.c_str(), "r"), pclose);
  ASSERT_TRUE(child);
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, child.get())) out += buf;
  const int status = pclose(child.release());
  EXPECT_EQ(status, 0) << out;
  const std::string passed = "[  PASSED  ] " + std::to_string(tests) + (tests == 1 ? " test." : " tests.");
  EXPECT_NE(out.find(passed), std::string::npos) << out;
  EXPECT_EQ(out.find("SKIPPED"), std::string::npos) << out;
}

// The dispatch test of a primitive with a hardware path. With the switch set,
// the path must be off (`enabled` false) and `self_test` must pass; otherwise
// `enabled` must equal `supported`, and the calling test must pass again in a
// child process with the switch set.
inline void expect_switch_turns_hardware_off(bool enabled, bool supported, bool (*self_test)()) {
  if (switched_off()) {
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(self_test());
    return;
  }
  EXPECT_EQ(enabled, supported);
  const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
  expect_passes_without_hardware(std::string(self->test_suite_name()) + "." + self->name(), 1);
}

}  // namespace hwswitch
