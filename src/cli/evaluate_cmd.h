// SPDX-License-Identifier: BSD-2-Clause
// `sorvex-cli evaluate`: the cipher's statistical evaluation in the nine data
// categories (src/evaluation).
#pragma once

#include <string>
#include <vector>

extern const char* const kEvaluateCmdHelp;
int cmd_evaluate(const std::vector<std::string>& args);
