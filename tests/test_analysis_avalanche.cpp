// SPDX-License-Identifier: BSD-2-Clause
// The avalanche measurement: repeatable from its seed on any number of
// threads, its summary figures, and the plausibility of the cipher's and
// AES's matrices; the command line's options.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/avalanche.h"
#include "analysis/special.h"
#include "analysis_test_support.h"

namespace {

analysis::AvalancheOptions small_run(uint64_t seed, unsigned threads) {
  analysis::AvalancheOptions o;
  o.samples = 3;
  o.seed = seed;
  o.threads = threads;
  return o;
}

TEST(Avalanche, SameSeedSameMatricesOnAnyThreadCount) {
  for (TARNIX_FORM form : {TARNIX_FORM::Fixed, TARNIX_FORM::Chained}) {
    analysis::AvalancheReport one, three, other;
    ASSERT_EQ(analysis::run_avalanche(form, small_run(7, 1), &one), analysis::AvalancheResult::Done);
    ASSERT_EQ(analysis::run_avalanche(form, small_run(7, 3), &three), analysis::AvalancheResult::Done);
    ASSERT_EQ(analysis::run_avalanche(form, small_run(8, 3), &other), analysis::AvalancheResult::Done);
    EXPECT_EQ(one.plaintext.counts, three.plaintext.counts);
    EXPECT_EQ(one.key.counts, three.key.counts);
    EXPECT_EQ(one.aes_key.counts, three.aes_key.counts);
    EXPECT_NE(one.plaintext.counts, other.plaintext.counts);
    EXPECT_EQ(one.plaintext.samples, 3u);
    // Each flip of a good cipher changes about half the output bits; with
    // 3 samples x 128 flips the mean lies within a few bits of 64.
    for (const analysis::SacMatrix* m : {&one.plaintext, &one.key, &one.aes_plaintext, &one.aes_key}) {
      EXPECT_NEAR(m->mean_changed, 64.0, 2.0);
      EXPECT_LE(m->max_deviation, 0.5);
    }
  }
}

TEST(Avalanche, SummaryFiguresOfAHandMadeMatrix) {
  analysis::SacMatrix m;
  m.samples = 4;
  for (uint32_t& c : m.counts) c = 2;  // every bit changes in half of the samples
  m.changed_bits = 4ull * 128 * 64;
  analysis::finish_sac(&m);
  EXPECT_DOUBLE_EQ(m.max_deviation, 0.0);
  EXPECT_DOUBLE_EQ(m.chi_square, 0.0);
  EXPECT_DOUBLE_EQ(m.chi_square_p, 1.0);
  EXPECT_DOUBLE_EQ(m.mean_changed, 64.0);
  // One output bit that always changes with input bit 5: deviation 0.5 and a
  // chi-square of (4 - 2)^2 / 1 = 4.
  m.counts[5 * 128 + 9] = 4;
  analysis::finish_sac(&m);
  EXPECT_DOUBLE_EQ(m.max_deviation, 0.5);
  EXPECT_DOUBLE_EQ(m.chi_square, 4.0);
  EXPECT_DOUBLE_EQ(m.probability(5, 9), 1.0);
  EXPECT_DOUBLE_EQ(m.chi_square_p, analysis::igamc(8192.0, 2.0));
}

TEST(Avalanche, CancelStopsTheRun) {
  std::atomic<bool> cancel{true};
  analysis::AvalancheReport r;
  EXPECT_EQ(analysis::run_avalanche(TARNIX_FORM::Fixed, small_run(1, 2), &r, nullptr, &cancel),
            analysis::AvalancheResult::Cancelled);
}

TEST(Avalanche, CommandLine) {
  analysis_test::TempDir dir;
  const std::string cli = std::string("'") + SORVEX_CLI_PATH + "' avalanche ";
  const analysis_test::Run run = analysis_test::run_shell(cli + "var --samples 2 --seed 5 2>/dev/null");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Avalanche of var: 2 samples, complexity 256, 128-bit keys, seed 5"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("AES-128 key bits"), std::string::npos);
  for (const std::string args : {"", "xyz", "cascade --samples 0", "cascade --complexity 100", "cascade --key-bits 130",
                                 "cascade --key-bits 2048", "cascade --seed -1", "cascade cbc", "cascade --fast"}) {
    EXPECT_EQ(analysis_test::run_shell(cli + args + " >/dev/null 2>&1").status, 2) << args;
  }
}

}  // namespace
