// SPDX-License-Identifier: BSD-2-Clause
// The command line of an evaluation, shared by `sorvex-cli evaluate` and
// `sorvex-evaluate-mpi`.
#pragma once

#include <string>
#include <vector>

#include "evaluation/evaluation.h"

namespace evaluation {

struct CommandOptions {
  Parameters parameters;
  unsigned threads = 0;          // 0: the thread policy's default
  bool estimate = false;
  bool quiet = false;
  std::string json, report, journal;
  unsigned stream = 0;           // category to write to standard output
  Cipher stream_cipher = Cipher::Sorvex;
  unsigned shard = 0, shards = 1;
  bool sharded = false;
};

extern const char kEvaluateHelp[];

// False with a message for a wrong command line.
bool parse_command(const std::vector<std::string>& args, CommandOptions* options, std::string* error);

}  // namespace evaluation
