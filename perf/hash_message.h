// SPDX-License-Identifier: BSD-2-Clause
// The message every hash benchmark reads, ours and the peers' alike: 1 MiB of
// a fixed byte pattern, of which the shorter cases hash a prefix. Includes no
// header of this project, so peer benchmark files can use it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline const std::vector<uint8_t>& hash_message() {
  static const std::vector<uint8_t> m = [] {
    std::vector<uint8_t> v(size_t{1} << 20);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 131 + 7);
    return v;
  }();
  return m;
}
