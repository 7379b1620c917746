// SPDX-License-Identifier: BSD-2-Clause
// The NIST SP 800-22 tests against the worked examples of SP 800-22 rev1a
// (the short example of each test's description and, where the document gives
// one, the 100-bit example of its section "Example"), and the suite's
// second-level assessment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/nist.h"
#include "analysis/nist_tests.h"
#include "analysis/special.h"
#include "common/paths.h"

namespace {

std::vector<uint8_t> bits_of(const std::string& text) {
  std::vector<uint8_t> bits;
  for (char c : text) bits.push_back(c == '1');
  return bits;
}

// The first 100 bits of the binary expansion of pi, the 100-bit example
// sequence of SP 800-22: 11.0010 0100 0011 1111 ..., i.e. "11" followed by
// the hexadecimal fraction digits 243F6A8885A308D313198A2E0 (98 bits used).
std::string pi_bits_100() {
  const char* hex = "243F6A8885A308D313198A2E0";
  std::string bits = "11";
  for (const char* h = hex; *h; ++h) {
    const int v = (*h <= '9') ? *h - '0' : *h - 'A' + 10;
    for (int b = 3; b >= 0; --b) bits += ((v >> b) & 1) ? '1' : '0';
  }
  return bits.substr(0, 100);
}

TEST(NistWorkedExamples, PiSequenceIsTheDocumentsExample) {
  EXPECT_EQ(pi_bits_100(),
            "1100100100001111110110101010001000100001011010001100001000110100110001001100011001100010100010111000");
}

// Each row: the test, its input and the p-value the document prints (6 or 7 decimals).
TEST(NistWorkedExamples, PValuesEqualTheDocuments) {
  const std::string pi = pi_bits_100();
  struct Case {
    const char* name;
    std::string input;
    double (*test)(const std::vector<uint8_t>&);
    double expected;
    double tolerance;
  };
  const Case cases[] = {
      {"frequency 2.1.4", "1011010101", [](const std::vector<uint8_t>& b) { return analysis::nist_frequency(b.data(), b.size()); }, 0.527089, 5e-7},
      {"frequency 2.1.8", pi, [](const std::vector<uint8_t>& b) { return analysis::nist_frequency(b.data(), b.size()); }, 0.109599, 5e-7},
      {"block frequency 2.2.4, M=3", "0110011010", [](const std::vector<uint8_t>& b) { return analysis::nist_block_frequency(b.data(), b.size(), 3); }, 0.801252, 5e-7},
      {"block frequency 2.2.8, M=10", pi, [](const std::vector<uint8_t>& b) { return analysis::nist_block_frequency(b.data(), b.size(), 10); }, 0.706438, 5e-7},
      {"runs 2.3.4", "1001101011", [](const std::vector<uint8_t>& b) { return analysis::nist_runs(b.data(), b.size()); }, 0.147232, 5e-7},
      {"runs 2.3.8", pi, [](const std::vector<uint8_t>& b) { return analysis::nist_runs(b.data(), b.size()); }, 0.500798, 5e-7},
      {"approximate entropy 2.12.4, m=3", "0100110101", [](const std::vector<uint8_t>& b) { return analysis::nist_approximate_entropy(b.data(), b.size(), 3); }, 0.261961, 5e-7},
      {"approximate entropy 2.12.8, m=2", pi, [](const std::vector<uint8_t>& b) { return analysis::nist_approximate_entropy(b.data(), b.size(), 2); }, 0.235301, 5e-7},
      {"cusum 2.13.4, forward", "1011010111", [](const std::vector<uint8_t>& b) { return analysis::nist_cumulative_sums(b.data(), b.size(), true); }, 0.4116588, 5e-7},
      {"cusum 2.13.8, forward", pi, [](const std::vector<uint8_t>& b) { return analysis::nist_cumulative_sums(b.data(), b.size(), true); }, 0.219194, 5e-7},
      {"cusum 2.13.8, reverse", pi, [](const std::vector<uint8_t>& b) { return analysis::nist_cumulative_sums(b.data(), b.size(), false); }, 0.114866, 5e-7},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bits = bits_of(c.input);
    EXPECT_NEAR(c.test(bits), c.expected, c.tolerance) << c.name;
  }
}

TEST(NistWorkedExamples, LongestRunOfOnes) {
  // 2.4.8: 128 bits in blocks of M = 8 fall into the classes 4, 9, 3, 0
  // (chi-square 4.882605 with the document's rounded class probabilities);
  // the suite uses the exact ones, 55/256, 94/256, 59/256, 48/256.
  const std::vector<uint8_t> bits = bits_of(
      "11001100000101010110110001001100111000000000001001001101010100010001001111010110100000001101011111001100111001"
      "101101100010110010");
  ASSERT_EQ(bits.size(), 128u);
  const double nu[4] = {4, 9, 3, 0}, pi[4] = {55 / 256.0, 94 / 256.0, 59 / 256.0, 48 / 256.0};
  double chi = 0;
  for (int i = 0; i < 4; ++i) chi += (nu[i] - 16 * pi[i]) * (nu[i] - 16 * pi[i]) / (16 * pi[i]);
  EXPECT_NEAR(chi, 4.882605, 2e-3);
  EXPECT_NEAR(analysis::nist_longest_run(bits.data(), bits.size()), analysis::igamc(1.5, chi / 2), 1e-12);
}

// The document's DFT examples (p = 0.029523 and 0.168669) do not follow from
// its own formulas: for the 100-bit example it counts N1 = 46 moduli below
// T = 17.308, where the transform has 48 (all five moduli of the 10-bit
// example lie below T = 5.473, where it counts 4). So the test is checked
// against a direct O(n^2) transform and the document's formulas for d and P.
TEST(NistWorkedExamples, DftFollowsTheFormulasOnADirectTransform) {
  for (const std::string& text : {std::string("1001010011"), pi_bits_100(), std::string(
           "11001100000101010110110001001100111000000000001001001101010100010001001111010110100000001101011111001100111001"
           "101101100010110010"), std::string(250, '1') + std::string(50, '0'), std::string("10010100111")}) {
    const std::vector<uint8_t> bits = bits_of(text);
    const size_t n = bits.size();
    const double threshold = std::sqrt(std::log(1.0 / 0.05) * static_cast<double>(n));
    size_t below = 0;
    for (size_t k = 0; k < n / 2; ++k) {
      double re = 0, im = 0;
      for (size_t j = 0; j < n; ++j) {
        const double x = bits[j] ? 1.0 : -1.0;
        re += x * std::cos(2 * M_PI * static_cast<double>(j * k) / static_cast<double>(n));
        im -= x * std::sin(2 * M_PI * static_cast<double>(j * k) / static_cast<double>(n));
      }
      below += std::sqrt(re * re + im * im) < threshold;
    }
    const double d = (static_cast<double>(below) - 0.95 * n / 2.0) / std::sqrt(n * 0.95 * 0.05 / 4.0);
    EXPECT_NEAR(analysis::nist_dft(bits.data(), n), std::erfc(std::fabs(d) / std::sqrt(2.0)), 1e-12) << text;
    if (n == 100) {
      EXPECT_EQ(below, 48u);
    }
  }
}

TEST(NistWorkedExamples, SerialTest) {
  // 2.11.4: 0011011101 with m = 3.
  const std::vector<uint8_t> bits = bits_of("0011011101");
  double p1 = 0, p2 = 0;
  analysis::nist_serial(bits.data(), bits.size(), 3, &p1, &p2);
  EXPECT_NEAR(p1, 0.808792, 5e-7);
  EXPECT_NEAR(p2, 0.670320, 5e-7);
  // 2.11.8 gives, for 10^6 bits of e and m = 2, del psi^2 = 0.339764 and
  // del^2 psi^2 = 0.336400 with p-values 0.843764 and 0.561915.
  EXPECT_NEAR(analysis::igamc(1.0, 0.339764 / 2), 0.843764, 5e-7);
  EXPECT_NEAR(analysis::igamc(0.5, 0.336400 / 2), 0.561915, 5e-7);
}

TEST(NistWorkedExamples, LinearComplexity) {
  // 2.10.4: the linear complexity of 1101011110001 is 4.
  const std::vector<uint8_t> bits = bits_of("1101011110001");
  EXPECT_EQ(analysis::linear_complexity(bits.data(), bits.size()), 4u);
  // 2.10.8: 10^6 bits of e in blocks of 1000 fall into the classes
  // 11, 31, 116, 501, 258, 57, 26: chi-square 2.700348, p-value 0.845406.
  const uint64_t counts[7] = {11, 31, 116, 501, 258, 57, 26};
  EXPECT_NEAR(analysis::nist_linear_complexity_from_counts(counts), 0.845406, 5e-7);
}

// Berlekamp-Massey on multi-word sequences against the shortest LFSR found by
// trying every length: an m-sequence of x^7 + x + 1 repeated has complexity 7,
// and its complement (an affine shift) 8.
TEST(NistLinearComplexity, LongSequencesFromKnownRegisters) {
  std::vector<uint8_t> s = {1, 0, 0, 0, 0, 0, 0};
  while (s.size() < 500) s.push_back(s[s.size() - 7] ^ s[s.size() - 6]);  // s[n] = s[n-7] + s[n-6]
  EXPECT_EQ(analysis::linear_complexity(s.data(), s.size()), 7u);
  std::vector<uint8_t> c(s);
  for (uint8_t& b : c) b ^= 1;
  EXPECT_EQ(analysis::linear_complexity(c.data(), c.size()), 8u);
  // A single one at the end of n - 1 zeros needs a register of length n.
  std::vector<uint8_t> impulse(500, 0);
  impulse.back() = 1;
  EXPECT_EQ(analysis::linear_complexity(impulse.data(), impulse.size()), 500u);
}

// Many blocks at once (128 to a group, the last group part full) against one
// block at a time, on random blocks and on blocks of low complexity.
TEST(NistLinearComplexity, ManyBlocksAtOnceEqualOneAtATime) {
  for (size_t block : {size_t{500}, size_t{64}, size_t{77}}) {
    std::vector<uint8_t> bits(block * 300);
    uint64_t x = block;
    for (uint8_t& b : bits) {
      x = x * 6364136223846793005ull + 1442695040888963407ull;
      b = static_cast<uint8_t>(x >> 63);
    }
    // Some blocks of an LFSR of length 7, some all zeros, one impulse.
    for (size_t i = 7; i < block; ++i) bits[3 * block + i] = bits[3 * block + i - 7] ^ bits[3 * block + i - 6];
    std::fill(bits.begin() + 70 * static_cast<long>(block), bits.begin() + 71 * static_cast<long>(block), 0);
    std::fill(bits.begin() + 100 * static_cast<long>(block), bits.begin() + 101 * static_cast<long>(block), 0);
    bits[101 * block - 1] = 1;
    const std::vector<unsigned> many = analysis::nist_block_linear_complexities(bits.data(), bits.size(), block);
    ASSERT_EQ(many.size(), 300u);
    for (size_t b = 0; b < many.size(); ++b)
      EXPECT_EQ(many[b], analysis::linear_complexity(bits.data() + b * block, block)) << block << " " << b;
    EXPECT_LE(many[3], 7u);
    EXPECT_EQ(many[70], 0u);
    EXPECT_EQ(many[100], block);
  }
}

// Every path of the linear_complexity family (128 or 256 blocks to a
// group) gives the one-block algorithm's complexities, for counts of blocks
// around whole groups of both widths and blocks of several lengths.
TEST(NistLinearComplexity, EveryPathEqualsOneBlockAtATime) {
  const sorvex::PathFamily& family = sorvex::kLinearComplexityFamily;
  for (int i = 0; i < family.count; ++i) {
    if (!sorvex::cpu_has(family.paths[i].needs)) continue;
    SCOPED_TRACE(family.paths[i].name);
    for (size_t block : {size_t{500}, size_t{64}, size_t{77}}) {
      std::vector<uint8_t> bytes(block * 600 / 8);
      uint64_t x = block + 1;
      for (uint8_t& b : bytes) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        b = static_cast<uint8_t>(x >> 56);
      }
      std::memset(bytes.data() + 40 * block / 8, 0, block / 8);  // a block of low complexity
      std::vector<uint8_t> store;
      const analysis::NistBits bits = analysis::nist_load(bytes.data(), 8 * bytes.size(), &store);
      for (size_t blocks : {size_t{1}, size_t{127}, size_t{128}, size_t{129}, size_t{255}, size_t{257}, size_t{600}}) {
        std::vector<unsigned> out(blocks);
        analysis::kLinearComplexityPaths[i].complexities(bits, block, blocks, out.data());
        for (size_t b = 0; b < blocks; ++b)
          EXPECT_EQ(out[b], analysis::nist_berlekamp_massey(bits, b * block, block)) << block << " " << blocks << " " << b;
      }
    }
  }
}

TEST(NistSummary, ProportionAndUniformityAsTheSuiteReports) {
  // 100 p-values spread evenly over the ten bins: uniformity P = 1, all pass.
  std::vector<double> even;
  for (int i = 0; i < 100; ++i) even.push_back((i + 0.5) / 100.0);
  const analysis::NistSummary a = analysis::nist_summarise({"even", ""}, even);
  EXPECT_EQ(a.passed, 99u);
  EXPECT_DOUBLE_EQ(a.uniformity_p, 1.0);
  EXPECT_TRUE(a.proportion_ok());
  // The suite's range for 100 sequences: 0.99 -+ 3 sqrt(0.99 * 0.01 / 100) = 0.960150 .. 1.019850.
  EXPECT_NEAR(a.proportion_min, 0.960150, 1e-6);
  // All p-values in one bin: chi-square 900 over 9 degrees of freedom.
  const analysis::NistSummary b = analysis::nist_summarise({"clustered", ""}, std::vector<double>(100, 0.55));
  EXPECT_EQ(b.bins[5], 100u);
  EXPECT_LT(b.uniformity_p, 1e-100);
  EXPECT_FALSE(b.uniformity_ok());
  // Five of 100 below alpha: 95/100 is below the range.
  std::vector<double> failing(95, 0.5);
  failing.insert(failing.end(), 5, 0.001);
  EXPECT_FALSE(analysis::nist_summarise({"failing", ""}, failing).proportion_ok());
  // Fewer than 55 sequences: the uniformity is not judged and not given.
  const analysis::NistSummary few = analysis::nist_summarise({"few", ""}, std::vector<double>(20, 0.55));
  EXPECT_TRUE(few.uniformity_ok());
  EXPECT_FALSE(few.uniformity_judged);
  EXPECT_TRUE(std::isnan(few.uniformity_p));
}

// 2.7.4: 10100100101110010110 in N = 2 blocks, template 001: W = 2 and 1,
// chi-square 2.133333, p-value 0.344154.
TEST(NistWorkedExamples, NonOverlappingTemplate) {
  const std::vector<uint8_t> bits = bits_of("10100100101110010110");
  EXPECT_NEAR(analysis::nist_non_overlapping_template(bits.data(), bits.size(), "001", 2), 0.344154, 5e-7);
}

// The battery's table: fifteen tests, 188 statistics in the order of the
// suite's report, each statistic named once.
TEST(NistBattery, TableOfTests) {
  const std::vector<analysis::NistTest>& tests = analysis::nist_tests();
  ASSERT_EQ(tests.size(), 15u);
  size_t total = 0;
  for (const analysis::NistTest& t : tests) total += t.statistics;
  const std::vector<analysis::NistStatistic>& all = analysis::nist_statistics();
  EXPECT_EQ(total, 188u);
  ASSERT_EQ(all.size(), 188u);
  std::vector<std::string> labels;
  for (const analysis::NistStatistic& s : all) labels.push_back(analysis::nist_label(s));
  std::vector<std::string> sorted(labels);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(labels[2], "CumulativeSums forward");
  EXPECT_EQ(labels[8], "NonOverlappingTemplate 000000001");
  EXPECT_EQ(labels[155], "NonOverlappingTemplate 111111110");
  EXPECT_EQ(labels[159], "RandomExcursions -4");
  EXPECT_EQ(labels[163], "RandomExcursions +1");
  EXPECT_EQ(labels[167], "RandomExcursionsVariant -9");
  EXPECT_EQ(labels[185], "Serial 1");
  EXPECT_EQ(labels[187], "LinearComplexity");
}

std::vector<uint8_t> random_packed(size_t bytes, uint64_t seed) {
  std::vector<uint8_t> out(bytes);
  for (size_t i = 0; i < bytes; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    out[i] = static_cast<uint8_t>(seed >> 56);
  }
  return out;
}

// Each test below its minimum length gives NaN for every statistic (never an
// empty result, never 0); at the minimum it gives numbers, except the random
// excursions without enough cycles.
TEST(NistBattery, NotApplicableBelowEachTestsLength) {
  for (size_t bits : {size_t{0}, size_t{1}, size_t{800}, size_t{40000}, size_t{400000}, size_t{1048576}}) {
    analysis::NistWorkspace ws(bits);
    const std::vector<uint8_t> data = random_packed(bits / 8 + 1, bits);
    std::vector<double> p(analysis::nist_statistics().size());
    analysis::nist_run_all(data.data(), &ws, p.data());
    size_t at = 0;
    for (const analysis::NistTest& t : analysis::nist_tests()) {
      for (size_t i = 0; i < t.statistics; ++i, ++at) {
        const bool random_walk = std::string(t.name).rfind("RandomExcursions", 0) == 0;
        if (bits < t.min_bits) {
          EXPECT_TRUE(std::isnan(p[at])) << bits << " " << t.name;
        } else if (!random_walk) {
          EXPECT_TRUE(p[at] >= 0.0 && p[at] <= 1.0) << bits << " " << t.name << " " << p[at];
        }
      }
    }
  }
}

// The random walk of 10 repeated returns to zero after every second step:
// 500,000 cycles (more than the suite's fixed array of 10,000 holds), each
// visiting +1 once and no other state.
TEST(NistBattery, RandomExcursionsCountEveryCycle) {
  std::vector<uint8_t> bits(1000000);
  for (size_t i = 0; i < bits.size(); i += 2) bits[i] = 1;
  double re[8], rev[18];
  analysis::nist_random_excursions(bits.data(), bits.size(), re);
  analysis::nist_random_excursions_variant(bits.data(), bits.size(), rev);
  const double j = 500000;
  EXPECT_DOUBLE_EQ(rev[9], 1.0);  // +1: visits = cycles
  EXPECT_DOUBLE_EQ(rev[8], std::erfc(j / std::sqrt(2.0 * j * 2.0)));  // -1: no visit
  // State +1: every cycle in class 1 (one visit), expected 0.25 J there.
  const double pi1[6] = {0.5, 0.25, 0.125, 0.0625, 0.03125, 0.03125};
  double chi = 0;
  for (int k = 0; k < 6; ++k) chi += std::pow((k == 1 ? j : 0.0) - j * pi1[k], 2) / (j * pi1[k]);
  EXPECT_DOUBLE_EQ(re[4], analysis::igamc(2.5, chi / 2));
  // Too few cycles: a walk that drifts away returns to zero once.
  std::vector<uint8_t> ones(1000000, 1);
  analysis::nist_random_excursions(ones.data(), ones.size(), re);
  for (double v : re) EXPECT_TRUE(std::isnan(v));
}

// The second level: not applicable sequences are skipped; a p-value of 0 is
// a failure, not "not applicable"; the uniformity's expected count and the
// proportion's bounds are real numbers.
TEST(NistSummary, SkipsNotApplicableAndCountsZeroAsFailure) {
  const double nan = std::nan("");
  std::vector<double> p;
  for (int i = 0; i < 536; ++i) p.push_back((i % 10 + 0.5) / 10.0);  // 536 over ten bins: 54 or 53 each
  p[0] = 0.0;
  p.push_back(nan);
  const analysis::NistSummary s = analysis::nist_summarise({"Runs", ""}, p);
  EXPECT_EQ(s.sequences, 537u);
  EXPECT_EQ(s.applicable, 536u);
  EXPECT_EQ(s.passed, 535u);
  EXPECT_EQ(s.bins[0], 54u);
  EXPECT_DOUBLE_EQ(s.proportion_min, 0.99 - 3 * std::sqrt(0.99 * 0.01 / 536));
  // Bins of 54 x 6 and 53 x 4 against 53.6: chi-square 0.04 * 6 / 53.6 + 0.36 * 4 / 53.6.
  EXPECT_NEAR(s.uniformity_p, analysis::igamc(4.5, (6 * 0.16 + 4 * 0.36) / 53.6 / 2), 1e-12);
  // Below 55 applicable sequences the uniformity is not judged.
  std::vector<double> few(60, 0.5);
  for (int i = 0; i < 10; ++i) few[static_cast<size_t>(i)] = nan;
  const analysis::NistSummary f = analysis::nist_summarise({"Runs", ""}, few);
  EXPECT_EQ(f.applicable, 50u);
  EXPECT_FALSE(f.uniformity_judged);
  EXPECT_TRUE(f.uniformity_ok());
  // None applicable: nothing to judge, nothing failed.
  const analysis::NistSummary none = analysis::nist_summarise({"Runs", ""}, std::vector<double>(5, nan));
  EXPECT_EQ(none.applicable, 0u);
  EXPECT_TRUE(none.ok());
}

// The battery as a whole: random data flags a few statistics; a count that
// random data reaches rarely is outside the range.
TEST(NistSummary, BatteryJudgement) {
  std::vector<analysis::NistSummary> all;
  std::vector<double> good;
  for (int i = 0; i < 100; ++i) good.push_back((i + 0.5) / 100.0);
  std::vector<double> bad(good);
  for (int i = 0; i < 5; ++i) bad[static_cast<size_t>(i)] = 0.001;
  for (size_t k = 0; k < 188; ++k) all.push_back(analysis::nist_summarise({"T", std::to_string(k)}, k < 1 ? bad : good));
  analysis::NistBatteryJudgement j = analysis::nist_judge_battery(all);
  EXPECT_EQ(j.flagged, 1u);
  EXPECT_GT(j.expected, 0.1);
  EXPECT_TRUE(j.ok());
  for (size_t k = 0; k < 20; ++k) all[k] = analysis::nist_summarise({"T", std::to_string(k)}, bad);
  j = analysis::nist_judge_battery(all);
  EXPECT_EQ(j.flagged, 20u);
  EXPECT_FALSE(j.ok());
}

// The DFT test's corrected p-value: the same count of moduli, a variance
// 4 / 3.8 times the reference one.
TEST(NistSummary, DftCorrectedVariance) {
  for (double d : {0.1, 1.0, 2.5, 4.0}) {
    const double reference = std::erfc(d / std::sqrt(2.0));
    EXPECT_NEAR(analysis::nist_dft_corrected_p(reference, 1000000), std::erfc(d * std::sqrt(3.8 / 4) / std::sqrt(2.0)),
                1e-12);
  }
  EXPECT_EQ(analysis::nist_dft_corrected_p(1.0, 1000000), 1.0);
  // The FFT test's summary judges the corrected p-values and keeps the reference ones.
  const analysis::NistSummary s = analysis::nist_summarise({"FFT", ""}, {0.0095, 0.5});
  EXPECT_EQ(s.passed, 1u);
  EXPECT_EQ(s.corrected_passed, 2u);
  EXPECT_DOUBLE_EQ(s.judged_proportion(), 1.0);
  EXPECT_TRUE(s.proportion_ok());
  EXPECT_TRUE(std::isnan(analysis::nist_summarise({"Runs", ""}, {0.0095, 0.5}).corrected_proportion));
}

}  // namespace
