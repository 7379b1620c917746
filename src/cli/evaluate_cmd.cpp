// SPDX-License-Identifier: BSD-2-Clause
#include "cli/evaluate_cmd.h"

#include "evaluation/battery.h"
#include "evaluation/driver.h"
#include "evaluation/options.h"

const char* const kEvaluateCmdHelp = evaluation::kEvaluateHelp;

int cmd_evaluate(const std::vector<std::string>& args) {
  return evaluation::evaluate_command(args, evaluation::nist_battery(), "sorvex-cli evaluate");
}
