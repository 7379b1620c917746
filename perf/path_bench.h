// SPDX-License-Identifier: BSD-2-Clause
// Every path of every primitive with more than one, timed like a provider:
// cases "<primitive>/<operation>/path-<name>" beside "ours" (the path the
// process chose) and the peers.
#pragma once

#include <string>

namespace perfpaths {

// The name of the path chosen in this process for a table row's primitive
// ("aes", "ripemd320", "sha256", ...), or "" when it has only one.
std::string chosen_path(const std::string& primitive);

}  // namespace perfpaths
