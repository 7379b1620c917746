// SPDX-License-Identifier: BSD-2-Clause
// All 188 SP 800-22 statistics on the first 10^6 bits of the binary
// expansions of e, pi, sqrt(2) and sqrt(3), made here with MPFR, against the
// reference suite's values (with the corrected overlapping-template
// probabilities) to the six decimals it prints.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/nist.h"

namespace {

constexpr size_t kBits = 1000000;

// The first kBits bits of x from its integer part on (x of `integer_bits`
// integer bits), most significant bit first.
std::vector<uint8_t> expansion(const char* name) {
  mpfr_t x;
  mpfr_init2(x, kBits + 128);
  const std::string n = name;
  unsigned integer_bits = 1;
  if (n == "e") {
    mpfr_set_ui(x, 1, MPFR_RNDN);
    mpfr_exp(x, x, MPFR_RNDN);
    integer_bits = 2;
  } else if (n == "pi") {
    mpfr_const_pi(x, MPFR_RNDN);
    integer_bits = 2;
  } else {
    mpfr_sqrt_ui(x, n == "sqrt2" ? 2 : 3, MPFR_RNDN);
  }
  mpfr_mul_2ui(x, x, kBits - integer_bits, MPFR_RNDN);
  mpz_t z;
  mpz_init(z);
  mpfr_get_z(z, x, MPFR_RNDZ);
  std::vector<uint8_t> bytes(kBits / 8, 0);
  size_t count = 0;
  mpz_export(bytes.data(), &count, 1, 1, 1, 0, z);
  EXPECT_EQ(mpz_sizeinbase(z, 2), kBits) << name;
  mpz_clear(z);
  mpfr_clear(x);
  return bytes;
}

struct Row {
  std::string test, statistic;
  std::string values[4];
};

std::vector<Row> read_table(const std::string& path) {
  std::ifstream in(path);
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("test\t", 0) == 0) continue;
    std::stringstream fields(line);
    Row r;
    std::getline(fields, r.test, '\t');
    std::getline(fields, r.statistic, '\t');
    for (std::string& v : r.values) std::getline(fields, v, '\t');
    rows.push_back(r);
  }
  return rows;
}

// The table names a statistic by its parameters ("M=128", "template
// 000000001", "x=-4", "m=16 P1"); the battery by what tells it apart.
std::string statistic_of(const std::string& column) {
  for (const char* prefix : {"template ", "x=", "m=16 P"}) {
    if (column.rfind(prefix, 0) == 0) return column.substr(std::string(prefix).size());
  }
  return column.find('=') != std::string::npos || column == "32x32" ? "" : column;
}

TEST(NistExpansions, AllStatisticsPrintTheReferenceSuitesSixDecimals) {
  const std::vector<Row> rows = read_table(std::string(SORVEX_VECTORS_DIR) + "/sp800-22-expansions.tsv");
  const std::vector<analysis::NistStatistic>& all = analysis::nist_statistics();
  ASSERT_EQ(rows.size(), all.size());
  ASSERT_EQ(all.size(), 188u);
  for (size_t k = 0; k < all.size(); ++k) {
    EXPECT_EQ(all[k].test, rows[k].test) << k;
    EXPECT_EQ(all[k].statistic, statistic_of(rows[k].statistic)) << k;
  }
  analysis::NistWorkspace ws(kBits);
  const char* names[4] = {"e", "pi", "sqrt2", "sqrt3"};
  for (int c = 0; c < 4; ++c) {
    const std::vector<uint8_t> bytes = expansion(names[c]);
    std::vector<double> p(all.size());
    analysis::nist_run_all(bytes.data(), &ws, p.data());
    for (size_t k = 0; k < all.size(); ++k) {
      char printed[32];
      std::snprintf(printed, sizeof printed, "%.6f", p[k]);
      EXPECT_EQ(printed, rows[k].values[c]) << names[c] << " " << analysis::nist_label(all[k]) << " " << p[k];
    }
  }
}

}  // namespace
