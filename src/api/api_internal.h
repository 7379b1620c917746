// SPDX-License-Identifier: BSD-2-Clause
// What the C API's units share: the context behind the opaque handle, and
// texts handed to the caller.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/tarnix.h"
#include "sorvex/sorvex.h"

struct sorvex_ctx {
  TARNIX_CTX tarnix;
};

namespace sorvex_api {

// A copy of `text` in memory from malloc, for sorvex_free; null when none can be had.
inline char* copy_out(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace sorvex_api
