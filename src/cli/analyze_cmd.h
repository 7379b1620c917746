// SPDX-License-Identifier: BSD-2-Clause
// sorvex-cli analyze and avalanche: the randomness statistics of a byte
// stream and the avalanche of the cipher's forms, as text, JSON and reports.
#pragma once

#include <string>

#include "analysis/avalanche.h"
#include "analysis/stream.h"
#include "cli/command_line.h"

struct AnalyzeArgs {
  std::string input, report_path;
  bool have_input = false, json = false, have_report = false, quiet = false;
  unsigned threads = 0;
  analysis::StreamOptions options;
};

struct AvalancheArgs {
  std::string form, report_path;
  bool have_form = false, json = false, have_report = false, quiet = false;
  analysis::AvalancheOptions options;
};

void declare_analyze(cli::CommandLine& line, AnalyzeArgs* args);
void declare_avalanche(cli::CommandLine& line, AvalancheArgs* args);
int run_analyze(AnalyzeArgs args);
int run_avalanche(AvalancheArgs args);

// The avalanche figures and the four matrices of counts as one JSON object.
std::string avalanche_json(const analysis::AvalancheReport& report);
