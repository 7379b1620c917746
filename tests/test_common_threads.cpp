// SPDX-License-Identifier: BSD-2-Clause
#include "common/threads.h"

#include <sched.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

TEST(Threads, OmpNumThreadsText) {
  const struct {
    const char* text;
    unsigned count;
  } cases[] = {
      {nullptr, 0}, {"", 0},   {"4", 4},     {" 3 ", 3},  {"8,4,2", 8}, {"0", 0},
      {"-2", 0},    {"2x", 0}, {"abc", 0},   {",4", 0},   {"99999999999", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sorvex::omp_threads_from_text(c.text), c.count) << (c.text ? c.text : "(null)");
  }
}

// Runs `body` with the calling thread bound to its first allowed CPU and the
// environment variable set to `omp` (or unset), then puts both back.
template <class Body>
void with_one_cpu(const char* omp, Body body) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &saved)) {
      CPU_SET(c, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const char* old = getenv("OMP_NUM_THREADS");
  const std::string kept = old ? old : "";
  if (omp) setenv("OMP_NUM_THREADS", omp, 1);
  else unsetenv("OMP_NUM_THREADS");
  body();
  if (old) setenv("OMP_NUM_THREADS", kept.c_str(), 1);
  else unsetenv("OMP_NUM_THREADS");
  sched_setaffinity(0, sizeof saved, &saved);
}

TEST(Threads, RequestThenEnvironmentThenAffinity) {
  with_one_cpu(nullptr, [] {
    EXPECT_EQ(sorvex::affinity_cpus(), 1u);
    EXPECT_EQ(sorvex::max_threads(), 4u);
    EXPECT_EQ(sorvex::thread_count(0), 1u);   // the affinity mask
    EXPECT_EQ(sorvex::thread_count(3), 3u);   // an explicit count wins
    EXPECT_EQ(sorvex::thread_count(99), 4u);  // bounded
  });
  with_one_cpu("2", [] {
    EXPECT_EQ(sorvex::thread_count(0), 2u);   // OMP_NUM_THREADS before the mask
    EXPECT_EQ(sorvex::thread_count(1), 1u);   // --threads before OMP_NUM_THREADS
  });
  with_one_cpu("junk", [] { EXPECT_EQ(sorvex::thread_count(0), 1u); });
  with_one_cpu("64", [] { EXPECT_EQ(sorvex::thread_count(0), 4u); });
}

// Under a process limit (ulimit -u) fewer threads than asked for can be had:
// the count says so instead of a run failing part way. Root is not held to
// the limit, so a root run takes another user's identity in the child.
TEST(Threads, ProcessLimitLowersTheCount) {
  const pid_t child = fork();
  if (child == 0) {
    rlimit limit{3, 3};
    if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(100);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(101);
    const unsigned n = sorvex::startable_threads(8);
    const unsigned again = sorvex::thread_count(8);
    // The probe's threads are gone again: the same count can be had twice.
    _exit(n >= 1 && n < 8 && again == n ? 0 : 102);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(sorvex::startable_threads(4), 4u);
}

}  // namespace
