// SPDX-License-Identifier: BSD-2-Clause
// The bench's view of the named paths: the list of every primitive that has
// more than one, the refusal of path settings that cannot be honoured, and
// the report of what was chosen.
#pragma once

#include <string>
#include <vector>

#include "common/paths.h"

namespace bench {

// Every family of paths, in the order of common/path_families.h.
const std::vector<const sorvex::PathFamily*>& path_families();

// Makes every choice. True when SORVEX_PATHS and SORVEX_NO_HW are honoured;
// otherwise false with `message` saying what is wrong, for example
//   SORVEX_PATHS: "aes=fast": aes has no path "fast" (it has portable, aesni)
bool path_settings_ok(std::string* message);

// The help text of the command-line tool's "paths" command.
extern const char kPathsHelp[];

// "CPU: <brand string> (family F, model M)", for version lines.
std::string cpu_line();

// One block per primitive: its paths, which this CPU supports, the best
// timing of each, and the chosen one with the reason.
std::string paths_report();

}  // namespace bench
