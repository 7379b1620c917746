// SPDX-License-Identifier: BSD-2-Clause
// Parameterised suites over the named paths of one primitive: the parameter
// is the path's index in its family, the test name its path name, and a path
// the processor cannot run is skipped.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/paths.h"

namespace pathtest {

// All paths of `family`, named by their path names.
#define SORVEX_PATH_SUITE(Suite, family)                                                        \
  INSTANTIATE_TEST_SUITE_P(Paths, Suite, ::testing::Range(0, (family).count),                   \
                           [](const ::testing::TestParamInfo<int>& i) {                         \
                             return std::string((family).paths[i.param].name);                  \
                           })

// Fixture base: skips a path this processor lacks.
template <const sorvex::PathFamily& Family>
class OnPath : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    const sorvex::PathInfo& p = Family.paths[GetParam()];
    if (!sorvex::cpu_has(p.needs)) GTEST_SKIP() << "no " << sorvex::cpu_feature_name(p.needs) << " here";
  }
  static int path() { return GetParam(); }
};

// Suites over a table of primitives, each row naming its path family (null:
// one path). The CPU feature a path lacks here, or null when it runs.
inline const char* missing_feature(const sorvex::PathFamily* family, int path) {
  if (family == nullptr || sorvex::cpu_has(family->paths[path].needs)) return nullptr;
  return sorvex::cpu_feature_name(family->paths[path].needs);
}

// One case of such a suite: a row and one path of its primitive.
struct TableCase {
  int row;
  int path;
  const char* name;       // the row's
  const char* path_name;  // "portable" for a primitive of one path
};

inline void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name << " on " << c.path_name; }

inline std::string table_case_name(const ::testing::TestParamInfo<TableCase>& i) {
  return std::string(i.param.name) + "_" + i.param.path_name;
}

// Every (row, path) pair of the table, of the rows that `keep` accepts.
template <typename Row>
std::vector<TableCase> table_cases(const std::vector<Row>& rows, bool (*keep)(const Row&) = nullptr) {
  std::vector<TableCase> out;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    if (keep != nullptr && !keep(rows[r])) continue;
    const sorvex::PathFamily* f = rows[r].family;
    for (int p = 0; p < (f ? f->count : 1); ++p) out.push_back({r, p, rows[r].name, f ? f->paths[p].name : "portable"});
  }
  return out;
}

// Fixture base of a table suite: skips a path this processor lacks.
template <typename Row, const std::vector<Row>& (*Rows)()>
class OnTableRow : public ::testing::TestWithParam<TableCase> {
 protected:
  void SetUp() override {
    if (const char* missing = missing_feature(row().family, path())) GTEST_SKIP() << "no " << missing << " here";
  }
  static const Row& row() { return Rows()[GetParam().row]; }
  static int path() { return GetParam().path; }
};

}  // namespace pathtest
