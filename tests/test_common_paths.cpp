// SPDX-License-Identifier: BSD-2-Clause
// The CPU probe and the choice of paths: every family is consistent, the
// choice follows SORVEX_NO_HW and SORVEX_PATHS in every primitive, settings
// that cannot be honoured are reported and refused at start, and the
// command-line tool reports the choice and the CPU.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/paths.h"
#include "bench/self_tests.h"
#include "bench/text.h"
#include "cipher/aes.h"
#include "cipher/camellia.h"
#include "cipher/serpent.h"
#include "hash/ripemd.h"
#include "hash/sha_md5.h"
#include "hash/whirlpool.h"
#include "common/cpu.h"
#include "common/paths.h"
#include "hw_switch.h"
#include "test_bench_window.h"

namespace {

using sorvex::PathChoice;
using sorvex::PathFamily;
using sorvex::PathProblem;
using sorvex::PathReason;

constexpr double kClearMargin = 0.90;

bool switch_on(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] != '\0' && std::strcmp(v, "0") != 0;
}

// The path SORVEX_PATHS names for `primitive`, or "".
std::string pin_of(const std::string& primitive) {
  const char* v = std::getenv("SORVEX_PATHS");
  if (v == nullptr) return "";
  const std::string s = std::string(",") + v + ",";
  const size_t at = s.find("," + primitive + "=");
  if (at == std::string::npos) return "";
  const size_t from = at + primitive.size() + 2;
  return s.substr(from, s.find(',', from) - from);
}

int index_of(const PathFamily& f, const std::string& name) {
  for (int i = 0; i < f.count; ++i) {
    if (name == f.paths[i].name) return i;
  }
  return -1;
}

const char* problem_name(PathProblem p) {
  switch (p) {
    case PathProblem::none: return "none";
    case PathProblem::malformed: return "malformed";
    case PathProblem::unknown_primitive: return "unknown_primitive";
    case PathProblem::unknown_path: return "unknown_path";
    case PathProblem::unsupported_path: return "unsupported_path";
    case PathProblem::failed_known_answers: return "failed_known_answers";
    case PathProblem::hardware_off: return "hardware_off";
  }
  return "?";
}

}  // namespace

TEST(Cpu, ProbeIsTakenOnceAndNamesTheProcessor) {
  const sorvex::CpuInfo fresh = sorvex::probe_cpu();
  EXPECT_EQ(fresh.features, sorvex::process_cpu().features);
  EXPECT_STREQ(fresh.name, sorvex::cpu_name());
  EXPECT_GT(std::strlen(sorvex::cpu_name()), 0u);
  EXPECT_NE(sorvex::cpu_name()[0], ' ');
  EXPECT_TRUE(sorvex::cpu_has(sorvex::CpuFeature::none));
  // The AVX-512 sets include their OS state check; VBMI with GFNI implies F.
  if (sorvex::cpu_has(sorvex::CpuFeature::avx512_vbmi_gfni) || sorvex::cpu_has(sorvex::CpuFeature::avx512_vl)) {
#if defined(__x86_64__)
    EXPECT_TRUE(__builtin_cpu_supports("avx512f"));
#endif
  }
#if defined(__x86_64__)
  EXPECT_TRUE(sorvex::cpu_has(sorvex::CpuFeature::x86_64));
  EXPECT_EQ(sorvex::cpu_has(sorvex::CpuFeature::aes_ni), __builtin_cpu_supports("aes") != 0);
  EXPECT_EQ(sorvex::cpu_has(sorvex::CpuFeature::bmi1), __builtin_cpu_supports("bmi") != 0);
  // The AVX2 sets: AVX2 itself (the OS check holds wherever Linux runs),
  // each set of the family implying the plain one.
  EXPECT_EQ(sorvex::cpu_has(sorvex::CpuFeature::avx2), __builtin_cpu_supports("avx2") != 0);
  if (sorvex::cpu_has(sorvex::CpuFeature::avx2_aes)) {
    EXPECT_TRUE(sorvex::cpu_has(sorvex::CpuFeature::avx2));
    EXPECT_TRUE(sorvex::cpu_has(sorvex::CpuFeature::aes_ni));
  }
  if (sorvex::cpu_has(sorvex::CpuFeature::avx2_vaes)) {
    EXPECT_TRUE(sorvex::cpu_has(sorvex::CpuFeature::avx2));
    EXPECT_TRUE(__builtin_cpu_supports("vaes"));
  }
#endif
}

// Every family: the portable path first, unique names, and a choice that the
// processor supports, that passed its known answers, and that is justified
// by its reason.
TEST(PathChoice, EveryFamilyIsConsistent) {
  std::set<std::string> primitives;
  for (const PathFamily* f : bench::path_families()) {
    const std::string name = sorvex::primitive_name(f->id);
    SCOPED_TRACE(name);
    EXPECT_TRUE(primitives.insert(name).second);
    ASSERT_GE(f->count, 1);
    ASSERT_LE(f->count, sorvex::kMaxPaths);
    EXPECT_STREQ(f->paths[0].name, "portable");
    EXPECT_EQ(f->paths[0].needs, sorvex::CpuFeature::none);
    std::set<std::string> names;
    for (int i = 0; i < f->count; ++i) EXPECT_TRUE(names.insert(f->paths[i].name).second);

    const PathChoice& c = sorvex::path_choice(*f);
    EXPECT_EQ(sorvex::path_index(*f), c.chosen);
    ASSERT_LT(c.chosen, f->count);
    EXPECT_TRUE(c.supported[c.chosen]);
    EXPECT_TRUE(c.passed[c.chosen]);
    for (int i = 0; i < f->count; ++i) {
      EXPECT_EQ(c.supported[i], sorvex::cpu_has(f->paths[i].needs)) << f->paths[i].name;
      // Every path that ran passed: the paths give identical results.
      if (c.ns[i] > 0) {
        EXPECT_TRUE(c.passed[i]) << f->paths[i].name;
      }
    }
    if (c.reason == PathReason::measured && c.chosen != 0) {
      EXPECT_LT(c.ns[c.chosen], kClearMargin * c.ns[0]);
    }
    if (c.reason == PathReason::measured) {
      for (int i = 1; i < f->count; ++i) {
        if (c.supported[i] && c.ns[i] < kClearMargin * c.ns[0]) {
          EXPECT_LE(c.ns[c.chosen], c.ns[i]) << i;
        }
      }
    }
  }
  EXPECT_EQ(primitives.size(), size_t(sorvex::kPrimitiveCount));
}

// Runs only in a child started by the tests below, with SORVEX_TEST_WANT the
// problem that the settings of its environment must give.
TEST(PathsChild, ChoiceFollowsTheEnvironment) {
  const char* want = std::getenv("SORVEX_TEST_WANT");
  if (want == nullptr) GTEST_SKIP() << "started by the PathSettings tests";
  const auto& families = bench::path_families();
  const sorvex::PathSettingsReport report =
      sorvex::check_path_settings(families.data(), static_cast<int>(families.size()));
  EXPECT_STREQ(problem_name(report.problem), want) << report.entry;
  const bool off = switch_on("SORVEX_NO_HW");
  for (const PathFamily* f : families) {
    const std::string name = sorvex::primitive_name(f->id);
    SCOPED_TRACE(name);
    const PathChoice& c = sorvex::path_choice(*f);
    if (off) {
      EXPECT_EQ(c.chosen, 0);
      EXPECT_EQ(c.reason, PathReason::switched_off);
      // Not one instruction of a hardware path ran.
      for (int i = 1; i < f->count; ++i) EXPECT_TRUE(!c.passed[i] && c.ns[i] == 0) << f->paths[i].name;
    } else if (!pin_of(name).empty() && c.problem == PathProblem::none) {
      EXPECT_EQ(c.chosen, index_of(*f, pin_of(name)));
      EXPECT_EQ(c.reason, PathReason::pinned);
      // The pinned path ran alone.
      for (int i = 0; i < f->count; ++i) {
        if (i != c.chosen) {
          EXPECT_TRUE(!c.passed[i] && c.ns[i] == 0) << f->paths[i].name;
        }
      }
    } else {
      EXPECT_EQ(c.reason, PathReason::measured);
    }
  }
  // The primitives work whatever the settings; the start is refused exactly
  // when a setting cannot be honoured, before any known-answer test runs.
  for (const bench::SelfTest& t : bench::startup_self_tests()) EXPECT_TRUE(t.run()) << bench::to_utf8(t.name);
  RecordingWindow window;
  const bool started = bench::run_self_tests(window, bench::startup_self_tests());
  EXPECT_EQ(started, std::string(want) == "none");
  if (!started) {
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].caption, L"Error");
    EXPECT_EQ(window.boxes[0].text.rfind(L"SORVEX_PATHS: ", 0), 0u);
  }
}

// Runs only in a child started by FirstUseFromManyThreadsGivesOneChoice:
// eight threads make the first calls of every primitive with paths at once.
TEST(PathsThreadsChild, FirstUseFromManyThreadsAtOnce) {
  if (std::getenv("SORVEX_TEST_THREADS") == nullptr) GTEST_SKIP() << "started by FirstUseFromManyThreadsGivesOneChoice";
  const auto& families = bench::path_families();
  std::vector<std::vector<int>> seen(8);
  std::vector<int> passed(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &families, &seen, &passed] {
      // Every public entry goes through its primitive's choice.
      passed[t] = aes_self_test() && serpent_self_test() && camellia_self_test() && whirlpool_self_test() &&
                  ripemd320_self_test() && sha1_self_test() && sha256_self_test();
      for (const PathFamily* f : families) seen[t].push_back(sorvex::path_index(*f));
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 8; ++t) {
    EXPECT_TRUE(passed[t]) << "thread " << t;
    EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
  }
  for (size_t i = 0; i < families.size(); ++i) EXPECT_EQ(seen[0][i], sorvex::path_choice(*families[i]).chosen);
}

TEST(PathChoice, FirstUseFromManyThreadsGivesOneChoice) {
  const hwswitch::ChildRun r = hwswitch::run_self("PathsThreadsChild.FirstUseFromManyThreadsAtOnce",
                                                  {{"SORVEX_TEST_THREADS", "1"}, {"-SORVEX_PATHS", ""}});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("[  PASSED  ] 1 test."), std::string::npos) << r.output;
}

namespace {

struct SettingsCase {
  const char* no_hw;  // nullptr: unset
  std::string paths;  // "": unset
  const char* want;
};

void expect_child(const SettingsCase& c) {
  hwswitch::Env env = {{"SORVEX_TEST_WANT", c.want}};
  if (c.no_hw != nullptr) env.push_back({"SORVEX_NO_HW", c.no_hw});
  else env.push_back({"-SORVEX_NO_HW", ""});
  if (!c.paths.empty()) env.push_back({"SORVEX_PATHS", c.paths});
  else env.push_back({"-SORVEX_PATHS", ""});
  const hwswitch::ChildRun r = hwswitch::run_self("PathsChild.ChoiceFollowsTheEnvironment", env);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("[  PASSED  ] 1 test."), std::string::npos) << r.output;
}

// Every family pinned to the path `pick` chooses among those this CPU runs.
std::string pin_all(int (*pick)(const PathFamily&)) {
  std::string s;
  for (const PathFamily* f : bench::path_families()) {
    s += (s.empty() ? "" : ",") + std::string(sorvex::primitive_name(f->id)) + "=" + f->paths[pick(*f)].name;
  }
  return s;
}

int last_supported(const PathFamily& f) {
  int last = 0;
  for (int i = 0; i < f.count; ++i) {
    if (sorvex::cpu_has(f.paths[i].needs)) last = i;
  }
  return last;
}

}  // namespace

// SORVEX_NO_HW switches every primitive to its portable path for any value
// but empty or "0".
TEST(PathSettings, NoHardwareSwitchReachesEveryPrimitive) {
  for (const SettingsCase& c : {SettingsCase{"1", "", "none"}, SettingsCase{"yes", "", "none"},
                                SettingsCase{"0", "", "none"}, SettingsCase{"", "", "none"},
                                SettingsCase{"1", "aes=portable", "none"}}) {
    SCOPED_TRACE(std::string("SORVEX_NO_HW=") + c.no_hw + " SORVEX_PATHS=" + c.paths);
    expect_child(c);
  }
}

TEST(PathSettings, PinsSelectWhatTheyName) {
  expect_child({nullptr, pin_all([](const PathFamily&) { return 0; }), "none"});
  expect_child({nullptr, pin_all(last_supported), "none"});
  expect_child({nullptr, "serpent=portable", "none"});
}

TEST(PathSettings, WhatCannotBeHonouredIsReported) {
  std::vector<SettingsCase> cases = {
      {nullptr, "aes=fast", "unknown_path"},
      {nullptr, "twofish=portable", "unknown_primitive"},
      {nullptr, "aes", "malformed"},
      {nullptr, "aes=", "malformed"},
      {nullptr, "aes=portable,,serpent=portable", "malformed"},
      {nullptr, "aes=portable,aes=portable", "malformed"},
      {"1", "whirlpool=x86asm", "hardware_off"},
  };
  // A path this processor lacks, where there is one.
  for (const PathFamily* f : bench::path_families()) {
    for (int i = 0; i < f->count; ++i) {
      if (!sorvex::cpu_has(f->paths[i].needs)) {
        cases.push_back({nullptr, std::string(sorvex::primitive_name(f->id)) + "=" + f->paths[i].name,
                         "unsupported_path"});
      }
    }
  }
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.paths);
    expect_child(c);
  }
}

TEST(PathsCli, ReportsTheChoiceAndRefusesBadSettings) {
  const hwswitch::ChildRun report = hwswitch::run_with(SORVEX_CLI_PATH, {"paths"}, {{"-SORVEX_PATHS", ""}});
  EXPECT_EQ(report.status, 0) << report.output;
  EXPECT_EQ(report.output.rfind(bench::cpu_line() + "\n", 0), 0u) << report.output;
  for (const PathFamily* f : bench::path_families()) {
    EXPECT_NE(report.output.find("\n" + std::string(sorvex::primitive_name(f->id)) + ": "), std::string::npos)
        << report.output;
    for (int i = 0; i < f->count; ++i) EXPECT_NE(report.output.find(f->paths[i].name), std::string::npos);
  }
  const hwswitch::ChildRun pinned =
      hwswitch::run_with(SORVEX_CLI_PATH, {"paths"}, {{"SORVEX_PATHS", "serpent=portable"}});
  EXPECT_NE(pinned.output.find("serpent: portable (pinned by SORVEX_PATHS)"), std::string::npos) << pinned.output;
  const hwswitch::ChildRun off = hwswitch::run_with(SORVEX_CLI_PATH, {"paths"}, {{"SORVEX_NO_HW", "1"}});
  EXPECT_NE(off.output.find("aes: portable (switched off by SORVEX_NO_HW)"), std::string::npos) << off.output;

  for (const char* command : {"paths", "selftest"}) {
    const hwswitch::ChildRun bad = hwswitch::run_with(SORVEX_CLI_PATH, {command}, {{"SORVEX_PATHS", "aes=fast"}});
    EXPECT_EQ(bad.status, 2) << command;
    EXPECT_NE(bad.output.find("SORVEX_PATHS: \"aes=fast\": aes has no path \"fast\" (it has portable"),
              std::string::npos)
        << bad.output;
  }
}
