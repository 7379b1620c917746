// SPDX-License-Identifier: BSD-2-Clause
#pragma once

namespace bench {
// The bench's version, "1.0.0.1".
const char* version_string();
}  // namespace bench
