// SPDX-License-Identifier: BSD-2-Clause
// Shared helpers of the cipher core's tests: hex, the sample-vector table, and
// slot tables that record the keys the key schedule hands to the ciphers.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/tarnix.h"
#include "core/tarnix_internal.h"
#include "test_hex.h"

namespace coretest {

using testhex::from_hex;
using testhex::to_hex;

using Row = std::map<std::string, std::string>;

// Reads a tab-separated table whose first non-comment line names the columns.
inline std::vector<Row> read_table(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<std::string> columns;
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) cells.push_back(cell);
    if (columns.empty()) {
      columns = cells;
      continue;
    }
    Row row;
    for (size_t i = 0; i < columns.size() && i < cells.size(); ++i) row[columns[i]] = cells[i];
    rows.push_back(row);
  }
  return rows;
}

// Every 16-byte key given to a key-setup slot, in call order, with the initial
// cipher index of the slot's cipher.
struct KeyCall {
  int cipher;
  std::vector<uint8_t> key;
};

inline std::vector<KeyCall>& recorded_keys() {
  static std::vector<KeyCall> calls;
  return calls;
}

template <int I>
int32_t recording_key_slot(const uint8_t* key16, void* key_ctx) {
  recorded_keys().push_back({I, std::vector<uint8_t>(key16, key16 + 16)});
  return sorvex::tarnix_default_slots().key[I](key16, key_ctx);
}

inline sorvex::TarnixSlots recording_slots() {
  sorvex::TarnixSlots slots = sorvex::tarnix_default_slots();
  slots.key[0] = recording_key_slot<0>;
  slots.key[1] = recording_key_slot<1>;
  slots.key[2] = recording_key_slot<2>;
  slots.key[3] = recording_key_slot<3>;
  slots.key[4] = recording_key_slot<4>;
  slots.key[5] = recording_key_slot<5>;
  slots.key[6] = recording_key_slot<6>;
  slots.key[7] = recording_key_slot<7>;
  return slots;
}

}  // namespace coretest
