// SPDX-License-Identifier: BSD-2-Clause
// A command run as a child of a test with its standard streams on /dev/null,
// and the wait until it has begun to write its new output.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "test_temp_outputs.h"

// Starts `program` with `args`; its pid.
inline pid_t start_quiet(const char* program, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execv(program, argv.data());
    _exit(127);
  }
  return child;
}

// Whether process `child` holds a new output with data in `dir` within
// about `ms` milliseconds: its work is under way.
inline bool new_output_under_way(pid_t child, const std::string& dir, int ms) {
  for (int i = 0; i < ms; ++i) {
    if (new_output_size(std::to_string(child), dir) > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}
