// SPDX-License-Identifier: BSD-2-Clause
// Runs of this test executable (or of another program) in a child process
// with environment variables set, so that settings read once per process,
// such as SORVEX_NO_HW and SORVEX_PATHS, can be tested.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace hwswitch {

using Env = std::vector<std::pair<std::string, std::string>>;

struct ChildRun {
  int status = -1;     // exit status, or 128 + signal
  std::string output;  // standard output and standard error together
};

// Runs `program` with `args` and the variables of `env` set (an empty value
// sets the variable to the empty string; names starting with '-' are unset).
inline ChildRun run_with(const std::string& program, const std::vector<std::string>& args, const Env& env) {
  char out_name[] = "/tmp/sorvex-child-XXXXXX";
  const int out = mkstemp(out_name);
  ChildRun r;
  if (out < 0) return r;
  const pid_t child = fork();
  if (child == 0) {
    dup2(out, 1);
    dup2(out, 2);
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    for (const auto& [name, value] : env) {
      if (!name.empty() && name[0] == '-') unsetenv(name.c_str() + 1);
      else setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  std::FILE* f = std::fopen(out_name, "r");
  if (f != nullptr) {
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) r.output.append(buf, n);
    std::fclose(f);
  }
  close(out);
  unlink(out_name);
  return r;
}

// This test executable again, on the tests of `filter`.
inline ChildRun run_self(const std::string& filter, const Env& env) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  self[n] = '\0';
  return run_with(self, {"--gtest_filter=" + filter}, env);
}

}  // namespace hwswitch
