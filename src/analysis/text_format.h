// SPDX-License-Identifier: BSD-2-Clause
// printf-style formatting into a std::string, for the analysis's texts,
// JSON and SVG.
#pragma once

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace analysis {

inline std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char* fmt, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  return buffer;
}

// A JSON number; JSON has no infinities or NaN, so those become null.
inline std::string json_number(double v) { return std::isfinite(v) ? format("%.17g", v) : std::string("null"); }

}  // namespace analysis
