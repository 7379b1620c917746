// SPDX-License-Identifier: BSD-2-Clause
#include "bench/version.h"

namespace bench {
const char* version_string() { return SORVEX_VERSION; }
}  // namespace bench
