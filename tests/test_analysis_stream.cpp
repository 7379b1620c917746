// SPDX-License-Identifier: BSD-2-Clause
// Statistics of a byte stream: ent's five values and rngtest's FIPS 140-2
// counts, compared with those programs when they are installed and with
// values derived by hand otherwise; the NIST sequences of a stream; the
// command line's output, JSON keys and exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/byte_stats.h"
#include "analysis/fft.h"
#include "analysis/fips140.h"
#include "analysis/nist.h"
#include "analysis/stream.h"
#include "analysis/stream_text.h"
#include "analysis_test_support.h"
#include "common/paths.h"

namespace {

using analysis_test::number_after;
using analysis_test::random_bytes;
using analysis_test::run_shell;
using analysis_test::word_after;

// Fixtures that exercise ent's and rngtest's arithmetic differently.
std::vector<std::vector<uint8_t>> byte_fixtures() {
  std::vector<std::vector<uint8_t>> f;
  f.push_back(random_bytes(1 << 20, 1));
  f.push_back(random_bytes(100003, 2));  // not a whole number of Monte Carlo points
  std::vector<uint8_t> text;
  const std::string line = "The quick brown fox jumps over the lazy dog 0123456789.\n";
  while (text.size() < 200000) text.insert(text.end(), line.begin(), line.end());
  f.push_back(text);
  std::vector<uint8_t> skewed = random_bytes(300000, 3);
  for (size_t i = 0; i < skewed.size(); i += 3) skewed[i] &= 0x7F;  // a bias ent and the tests see
  f.push_back(skewed);
  return f;
}

// Inputs too short for some values: no Monte Carlo point below 6 bytes, two
// bytes (still 255 degrees of freedom), and equal bytes (no correlation).
std::vector<std::vector<uint8_t>> tiny_fixtures() {
  std::vector<std::vector<uint8_t>> f;
  for (size_t n : {1, 2, 5, 6, 7}) f.push_back(random_bytes(n, 40 + static_cast<unsigned>(n)));
  f.push_back(std::vector<uint8_t>(300, 0x5A));
  return f;
}

analysis::ByteStatistics stats_of(const std::vector<uint8_t>& data) {
  analysis::ByteStatisticsAccumulator acc;
  // Uneven pieces: the result must not depend on how the stream arrives.
  size_t at = 0, piece = 1;
  while (at < data.size()) {
    const size_t take = std::min(piece, data.size() - at);
    acc.add(data.data() + at, take);
    at += take;
    piece = piece * 3 + 1;
  }
  return acc.result();
}

TEST(ByteStatistics, DerivedValuesOfASmallFixture) {
  // 0x00 0xFF repeated 6 times: 12 bytes, two values of count 6.
  std::vector<uint8_t> data(12);
  for (size_t i = 0; i < data.size(); ++i) data[i] = (i % 2) ? 0xFF : 0x00;
  const analysis::ByteStatistics s = stats_of(data);
  EXPECT_EQ(s.bytes, 12u);
  EXPECT_DOUBLE_EQ(s.entropy, 1.0);
  // expected count 12/256: chi = 254 * e + 2 * (6 - e)^2 / e.
  const double e = 12.0 / 256.0;
  EXPECT_NEAR(s.chi_square, 254 * e + 2 * (6 - e) * (6 - e) / e, 1e-9);
  EXPECT_DOUBLE_EQ(s.mean, 127.5);
  // Points (0x00FF00, 0xFF00FF) twice: x^2 + y^2 <= (2^24-1)^2, both inside.
  EXPECT_DOUBLE_EQ(s.monte_carlo_pi, 4.0);
  // Neighbours always differ, cyclically too: correlation -1.
  EXPECT_DOUBLE_EQ(s.serial_correlation, -1.0);
  EXPECT_EQ(stats_of({}).bytes, 0u);
}

TEST(ByteStatistics, PrintedValuesEqualEnts) {
  if (!analysis_test::have_program("ent")) GTEST_SKIP() << "ent is not installed (Debian package ent)";
  analysis_test::TempDir dir;
  std::vector<std::vector<uint8_t>> fixtures = byte_fixtures();
  for (std::vector<uint8_t>& tiny : tiny_fixtures()) fixtures.push_back(std::move(tiny));
  for (const std::vector<uint8_t>& data : fixtures) {
    const std::string file = dir.file("fixture.bin");
    analysis_test::write_file(file, data);
    const std::string ent = run_shell("ent '" + file + "'").out;
    const analysis::ByteStatistics s = stats_of(data);
    char ours[256];
    std::snprintf(ours, sizeof ours, "%f", s.entropy);
    EXPECT_EQ(word_after(ent, "Entropy = "), ours);
    std::snprintf(ours, sizeof ours, "%1.2f", s.chi_square);
    EXPECT_EQ(word_after(ent, "samples is "), ours);
    const size_t at = ent.find("would exceed this value ");
    ASSERT_NE(at, std::string::npos);
    const std::string percent = ent.substr(at + 24, ent.find(" percent", at) - at - 24);
    EXPECT_EQ(percent, analysis::ent_percent_text(s.chi_square_percent));
    std::snprintf(ours, sizeof ours, "%1.4f", s.mean);
    EXPECT_EQ(word_after(ent, "data bytes is "), ours);
    // Undefined values: ent prints its 0/0 as "nan" (or "-nan") and the
    // correlation of equal bytes as "undefined".
    const std::string pi = word_after(ent, "value for Pi is ");
    if (std::isnan(s.monte_carlo_pi)) {
      EXPECT_TRUE(pi == "nan" || pi == "-nan") << pi;
    } else {
      std::snprintf(ours, sizeof ours, "%1.9f", s.monte_carlo_pi);
      EXPECT_EQ(pi, ours);
    }
    if (std::isnan(s.serial_correlation)) {
      EXPECT_EQ(word_after(ent, "coefficient is "), "undefined");
    } else {
      std::snprintf(ours, sizeof ours, "%1.6f", s.serial_correlation);
      EXPECT_EQ(word_after(ent, "coefficient is "), ours);
    }
  }
}

// Blocks of known defects, each failing exactly the tests named.
TEST(Fips140, BlocksFailTheTestsTheirDefectsBreak) {
  std::vector<uint8_t> good = random_bytes(analysis::kFipsBlockBytes, 11);
  analysis::FipsCarry carry;
  carry.previous_word = 0x01234567;
  carry.last_bit = good[0] >> 7;
  unsigned failed = analysis::fips_test_block(good.data(), &carry);
  // A seeded random block that passes; its last word and bit are carried on.
  ASSERT_EQ(failed, 0u);
  EXPECT_EQ(carry.previous_word, (uint32_t{good[2496]} << 24) | (uint32_t{good[2497]} << 16) |
                                     (uint32_t{good[2498]} << 8) | good[2499]);
  EXPECT_EQ(carry.last_bit, good[2499] & 1u);

  std::vector<uint8_t> zeros(analysis::kFipsBlockBytes, 0);
  carry = analysis::FipsCarry();
  carry.previous_word = 1;
  EXPECT_EQ(analysis::fips_test_block(zeros.data(), &carry),
            unsigned{analysis::kFipsMonobit | analysis::kFipsPoker | analysis::kFipsRuns | analysis::kFipsLongRun |
                     analysis::kFipsContinuousRun});

  // 26 ones in a row inside random data: only the long run test fails.
  std::vector<uint8_t> long_run = good;
  long_run[100] = long_run[101] = long_run[102] = 0xFF;
  long_run[99] &= 0xFE;
  long_run[103] = static_cast<uint8_t>((long_run[103] & 0x3F) | 0xC0);
  long_run[103] &= 0xDF;
  carry = analysis::FipsCarry();
  EXPECT_TRUE(analysis::fips_test_block(long_run.data(), &carry) & analysis::kFipsLongRun);

  // A word equal to the one before it: the continuous run test fails.
  std::vector<uint8_t> repeat = good;
  std::memcpy(&repeat[404], &repeat[400], 4);
  carry = analysis::FipsCarry();
  carry.last_bit = repeat[0] >> 7;
  EXPECT_EQ(analysis::fips_test_block(repeat.data(), &carry), unsigned{analysis::kFipsContinuousRun});
}

int64_t poker_sum(const std::vector<uint8_t>& block, int counts[16]) {
  for (int v = 0; v < 16; ++v) counts[v] = 0;
  for (uint8_t b : block) {
    ++counts[b >> 4];
    ++counts[b & 15];
  }
  int64_t sum = 0;
  for (int v = 0; v < 16; ++v) sum += int64_t{counts[v]} * counts[v];
  return sum;
}

// A block that starts with a 0 bit and whose poker sum lies just inside the
// upper limit 1576928, closer to it than one more nibble 15 would allow:
// random bytes with nibbles moved from the rarest to the commonest value
// (never 15) until the sum gets there; each move is smaller than the margin.
std::vector<uint8_t> poker_edge_block() {
  std::vector<uint8_t> b = random_bytes(analysis::kFipsBlockBytes, 77);
  b[0] &= 0x7F;
  int c[16];
  for (int64_t sum = poker_sum(b, c); sum <= 1576928 - 2 * c[15] - 1; sum = poker_sum(b, c)) {
    int hi = 0, lo = 0;
    for (int v = 0; v < 15; ++v) {
      if (c[v] > c[hi]) hi = v;
      if (c[v] < c[lo]) lo = v;
    }
    for (size_t i = 1; i < b.size(); ++i) {
      if ((b[i] & 15) == lo) {
        b[i] = static_cast<uint8_t>((b[i] & 0xF0) | hi);
        break;
      }
    }
  }
  return b;
}

// rngtest carries its last bit across blocks: a block whose first bit differs
// from the last one before it gets one count more for nibble 15 (first bit 0).
TEST(Fips140, TheLastBitCarriesIntoTheNextBlock) {
  const std::vector<uint8_t> edge = poker_edge_block();
  int c[16];
  ASSERT_LE(poker_sum(edge, c), 1576928);
  analysis::FipsCarry after_zero;  // the start of a stream: last bit 0
  EXPECT_EQ(analysis::fips_test_block(edge.data(), &after_zero), 0u);
  analysis::FipsCarry after_one;
  after_one.last_bit = 1;
  EXPECT_EQ(analysis::fips_test_block(edge.data(), &after_one), unsigned{analysis::kFipsPoker});
}

TEST(Fips140, FramingAndCountsEqualRngtests) {
  std::vector<std::vector<uint8_t>> fixtures = byte_fixtures();
  // The edge block first after the prefix (passes), after a block ending in
  // a 1 bit (fails the poker test), and after one ending in a 0 bit (passes).
  {
    const std::vector<uint8_t> edge = poker_edge_block();
    std::vector<uint8_t> ends_one = random_bytes(analysis::kFipsBlockBytes, 78), ends_zero = ends_one;
    ends_one.back() |= 1;
    ends_zero.back() &= 0xFE;
    std::vector<uint8_t> f = {0x5A, 0xA5, 0x00, 0x01};
    const std::vector<uint8_t>* parts[] = {&edge, &ends_one, &edge, &ends_zero, &edge};
    for (const std::vector<uint8_t>* part : parts) {
      f.insert(f.end(), part->begin(), part->end());
    }
    analysis::FipsAccumulator a;
    a.add(f.data(), f.size());
    EXPECT_EQ(a.counts().poker, 1u);
    fixtures.push_back(f);
  }
  // Whole blocks after the 32-bit prefix, one block that repeats a word, and zero blocks.
  std::vector<uint8_t> mixed = random_bytes(4 + 12 * analysis::kFipsBlockBytes + 17, 21);
  std::memcpy(&mixed[4 + 3 * 2500 + 8], &mixed[4 + 3 * 2500 + 4], 4);
  std::memset(&mixed[4 + 7 * 2500], 0, 2 * 2500);
  fixtures.push_back(mixed);

  // The framing, derived: the prefix, then blocks; the tail is left out.
  analysis::FipsAccumulator acc;
  acc.add(mixed.data(), mixed.size());
  EXPECT_EQ(acc.counts().successes + acc.counts().failures, 12u);
  EXPECT_EQ(acc.counts().continuous_run, 3u);  // the repeated word and both zero blocks
  EXPECT_EQ(acc.counts().monobit, 2u);

  if (!analysis_test::have_program("rngtest")) GTEST_SKIP() << "rngtest is not installed (Debian package rng-tools5)";
  analysis_test::TempDir dir;
  for (const std::vector<uint8_t>& data : fixtures) {
    const std::string file = dir.file("fixture.bin");
    analysis_test::write_file(file, data);
    const std::string out = run_shell("rngtest < '" + file + "' 2>&1").out;
    analysis::FipsAccumulator a;
    a.add(data.data(), data.size());
    const analysis::FipsCounts& c = a.counts();
    EXPECT_EQ(number_after(out, "FIPS 140-2 successes: "), c.successes);
    EXPECT_EQ(number_after(out, "FIPS 140-2 failures: "), c.failures);
    EXPECT_EQ(number_after(out, "Monobit: "), c.monobit);
    EXPECT_EQ(number_after(out, "Poker: "), c.poker);
    EXPECT_EQ(number_after(out, "Runs: "), c.runs);
    EXPECT_EQ(number_after(out, "Long run: "), c.long_run);
    EXPECT_EQ(number_after(out, "Continuous run: "), c.continuous_run);
  }
}

TEST(FftPlan, EqualsADirectTransform) {
  // Short lengths in passes, long ones in four steps (with lanes left over
  // in the last batch of each: 40000 = 200 x 200, 3 x 5^2 x 7^3 x 2^3 = 205800).
  for (size_t n : {size_t{1000}, size_t{96}, size_t{7 * 11 * 2}, size_t{3 * 49}, size_t{1}, size_t{1} << 16,
                   size_t{40000}, size_t{205800}}) {
    std::vector<std::complex<double>> x(n), f(n), scratch(n);
    const std::vector<uint8_t> r = random_bytes(n, n);
    for (size_t i = 0; i < n; ++i) x[i] = std::complex<double>(r[i] / 255.0 - 0.5, (r[(i * 7) % n] & 1) ? 1.0 : -1.0);
    f = x;
    analysis::FftPlan(n).forward(f.data(), scratch.data());
    for (size_t k = 0; k < n; k += (n > 100 ? (n > 10000 ? 4099 : 7) : 1)) {
      std::complex<double> sum = 0;
      for (size_t j = 0; j < n; ++j) sum += x[j] * std::polar(1.0, -2 * M_PI * static_cast<double>(j * k % n) / n);
      EXPECT_LT(std::abs(sum - f[k]), 1e-9) << n << " " << k;
    }
  }
}

// The count of squared moduli below a threshold without the transform
// stored (long even lengths: the row pairs of the four steps, rows 0 and
// n1 / 2 on their own, odd n1, a last byte in part) equals the count over
// signs_power's moduli.
TEST(FftPlan, CountBelowEqualsTheStoredModuli) {
  for (size_t n : {size_t{80000}, size_t{156250}, size_t{1000000}, size_t{1000}, size_t{999}}) {
    const std::vector<uint8_t> bits = random_bytes((n + 7) / 8, static_cast<unsigned>(n));
    const analysis::RealFftPlan plan(n);
    std::vector<double> work(plan.work_size()), power(n / 2 + 1);
    plan.signs_power(bits.data(), work.data(), power.data());
    for (double t : {0.3, 1.0, 2.995732274}) {
      const double threshold = t * static_cast<double>(n);
      size_t expected = 0;
      for (size_t k = 0; k < n / 2; ++k) expected += power[k] < threshold;
      EXPECT_EQ(plan.count_power_below(bits.data(), threshold, work.data()), expected) << n << " " << t;
    }
  }
}

// Every fft path gives the portable path's bits: the moduli of sequences
// of signs (odd lengths through an n-point transform, even ones through n / 2
// points, in four steps from 2^15 points: lanes left over in the last
// batches, odd row counts, radices of direct sums), the counts below
// thresholds without the transform stored, and the four-step transform of
// arbitrary complex values. Short lengths take no lanes and are compared too.
TEST(FftPlan, PathsGiveThePortableBits) {
  const sorvex::PathFamily& family = sorvex::kFftFamily;
  const analysis::FftPath& portable = analysis::kFftPaths[0];
  int compared = 0;
  for (int i = 1; i < family.count; ++i) {
    if (!sorvex::cpu_has(family.paths[i].needs)) continue;
    ++compared;
    const analysis::FftPath& path = analysis::kFftPaths[i];
    SCOPED_TRACE(family.paths[i].name);
    // 142884 / 2 = 294 x 243, 205800 / 2 = 343 x 300 (7^3), 156250 / 2 =
    // 625 x 125, 99225 = 315 x 315, 50625 = 225 x 225.
    for (size_t n : {size_t{1000000}, size_t{142884}, size_t{205800}, size_t{156250}, size_t{99225}, size_t{50625},
                     size_t{65536}, size_t{1000}, size_t{999}, size_t{64}, size_t{7}}) {
      const std::vector<uint8_t> bits = random_bytes((n + 7) / 8, n + 11);
      const analysis::RealFftPlan plan(n);
      std::vector<double> work(plan.work_size()), want(n / 2 + 1), got(n / 2 + 1);
      plan.signs_power(bits.data(), work.data(), want.data(), &portable);
      plan.signs_power(bits.data(), work.data(), got.data(), &path);
      EXPECT_EQ(std::memcmp(got.data(), want.data(), n / 2 * sizeof(double)), 0) << n;
      for (double t : {0.3, 1.0, 2.995732274}) {
        const double threshold = t * static_cast<double>(n);
        EXPECT_EQ(plan.count_power_below(bits.data(), threshold, work.data(), &path),
                  plan.count_power_below(bits.data(), threshold, work.data(), &portable))
            << n << " " << t;
      }
    }
    for (size_t n : {size_t{40000}, size_t{205800}, size_t{99225}}) {
      const std::vector<uint8_t> r = random_bytes(2 * n, n);
      std::vector<double> x(2 * n), want(2 * n), got(2 * n), scratch(2 * n);
      for (size_t j = 0; j < 2 * n; ++j) x[j] = r[j] / 255.0 - 0.5;
      const analysis::FftPlan plan(n);
      want = x;
      plan.forward_split(want.data(), want.data() + n, scratch.data(), scratch.data() + n, &portable);
      got = x;
      plan.forward_split(got.data(), got.data() + n, scratch.data(), scratch.data() + n, &path);
      EXPECT_EQ(std::memcmp(got.data(), want.data(), 2 * n * sizeof(double)), 0) << n;
    }
  }
  if (compared == 0) GTEST_SKIP() << "no fft path but the portable one runs here";
}

// Two sequences of 10^6 bits and a tail: the stream's p-values are those of
// each sequence alone, on any number of threads, and its byte and FIPS
// figures those of the whole input.
TEST(Stream, SequencesThreadsAndTail) {
  const std::vector<uint8_t> data = random_bytes(2 * 125000 + 999, 5);
  const analysis::StreamReport one = analysis::analyse_bytes(data.data(), data.size(), 1);
  const analysis::StreamReport three = analysis::analyse_bytes(data.data(), data.size(), 3);
  const size_t statistics = analysis::nist_statistics().size();
  ASSERT_EQ(one.nist.size(), statistics);
  analysis::NistWorkspace workspace(analysis::kNistSequenceBits);
  for (size_t s = 0; s < 2; ++s) {
    std::vector<double> p(statistics);
    analysis::nist_run_all(data.data() + s * 125000, &workspace, p.data());
    for (size_t k = 0; k < statistics; ++k) {
      // Bit for bit, NaN (not applicable) included.
      EXPECT_EQ(std::memcmp(&one.nist_p_values[k][s], &p[k], sizeof(double)), 0) << k;
      EXPECT_EQ(std::memcmp(&three.nist_p_values[k][s], &p[k], sizeof(double)), 0) << k;
    }
  }
  EXPECT_EQ(one.sequences, 2u);
  EXPECT_EQ(one.nist[0].sequences, 2u);
  EXPECT_EQ(one.bytes.bytes, data.size());
  EXPECT_EQ(one.bytes.chi_square, stats_of(data).chi_square);
  EXPECT_EQ(one.fips.successes + one.fips.failures, (data.size() - 4) / 2500);
  EXPECT_EQ(analysis::stream_json(one), analysis::stream_json(three));
}

// The byte statistics and FIPS counts of a stream are counted in pieces on
// the team's threads: they equal one accumulator's over the whole input,
// for batches that end inside a Monte Carlo point and inside a FIPS block,
// with failures where a piece of blocks begins (a word repeated across the
// boundary, a block of zeros).
TEST(Stream, BytesAndFipsInPiecesEqualOneAccumulator) {
  std::vector<uint8_t> data = random_bytes(7 * 125000 + 1001, 8);
  const size_t piece = 4 + 32 * analysis::kFipsBlockBytes;  // the first block of the second piece
  std::memcpy(&data[piece], &data[piece - 4], 4);
  std::memset(&data[piece + 5 * analysis::kFipsBlockBytes], 0, analysis::kFipsBlockBytes);
  analysis::FipsAccumulator fips;
  fips.add(data.data(), data.size());
  const analysis::ByteStatistics bytes = stats_of(data);
  ASSERT_GE(fips.counts().continuous_run, 1u);
  for (unsigned threads : {1u, 2u, 5u}) {
    const analysis::StreamReport r = analysis::analyse_bytes(data.data(), data.size(), threads);
    EXPECT_EQ(r.bytes.counts, bytes.counts) << threads;
    // Bit for bit: the sums behind them are exact integers.
    for (double analysis::ByteStatistics::*v :
         {&analysis::ByteStatistics::entropy, &analysis::ByteStatistics::chi_square, &analysis::ByteStatistics::mean,
          &analysis::ByteStatistics::monte_carlo_pi, &analysis::ByteStatistics::serial_correlation})
      EXPECT_EQ(r.bytes.*v, bytes.*v) << threads;
    const analysis::FipsCounts& c = fips.counts();
    EXPECT_EQ(r.fips.successes, c.successes) << threads;
    EXPECT_EQ(r.fips.failures, c.failures) << threads;
    EXPECT_EQ(r.fips.monobit, c.monobit) << threads;
    EXPECT_EQ(r.fips.poker, c.poker) << threads;
    EXPECT_EQ(r.fips.runs, c.runs) << threads;
    EXPECT_EQ(r.fips.long_run, c.long_run) << threads;
    EXPECT_EQ(r.fips.continuous_run, c.continuous_run) << threads;
  }
}

TEST(Stream, ReadsAPipeUpToALimit) {
  const std::vector<uint8_t> data = random_bytes(300000, 6);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    close(fds[0]);
    for (int round = 0; round < 3; ++round) {
      if (write(fds[1], data.data(), data.size()) < 0) break;
    }
    _exit(0);
  }
  close(fds[1]);
  analysis::StreamOptions options;
  options.max_bytes = 130001;
  analysis::StreamReport report;
  int error = 0;
  EXPECT_EQ(analysis::analyse_fd(fds[0], options, &report, &error), analysis::StreamResult::Done);
  close(fds[0]);
  waitpid(writer, nullptr, 0);
  EXPECT_EQ(report.bytes.bytes, 130001u);
  EXPECT_EQ(report.sequences, 1u);
  EXPECT_EQ(report.bytes.chi_square, stats_of(std::vector<uint8_t>(data.begin(), data.begin() + 130001)).chi_square);
}

struct Cli : ::testing::Test {
  analysis_test::TempDir dir;
  analysis_test::Run cli(const std::string& args) {
    return run_shell(std::string("'") + SORVEX_CLI_PATH + "' " + args + " 2>'" + dir.file("err") + "'");
  }
};

TEST_F(Cli, AnalyzeJsonKeysVerdictAndExitStatus) {
  const std::string good = dir.file("good.bin"), zeros = dir.file("zeros.bin");
  analysis_test::write_file(good, random_bytes(250000, 9));
  analysis_test::write_file(zeros, std::vector<uint8_t>(250000, 0));

  const analysis_test::Run text = cli("analyze '" + good + "'");
  EXPECT_EQ(text.status, 0) << text.out;
  EXPECT_NE(text.out.find("Verdict: all tests pass"), std::string::npos);

  const analysis_test::Run json = cli("analyze --json < '" + good + "'");
  EXPECT_EQ(json.status, 0);
  for (const char* key : {"\"bytes\": 250000,", "\"entropy\":", "\"chi_square\":", "\"chi_square_percent\":",
                          "\"mean\":", "\"monte_carlo_pi\":", "\"serial_correlation\":", "\"fips140_2\": {",
                          "\"successes\":", "\"failures\":", "\"monobit\":", "\"poker\":", "\"runs\":",
                          "\"long_run\":", "\"continuous_run\":", "\"nist\": [", "\"test\": \"Frequency\"",
                          "\"statistic\": \"forward\"", "\"applicable\": 2,", "\"passed\":",
                          "\"proportion\":", "\"uniformity_p\": null", "\"proportion_ok\": true",
                          "\"p_values\": [", "\"verdict\": \"Verdict: all tests pass"}) {
    EXPECT_NE(json.out.find(key), std::string::npos) << key;
  }

  // One object per statistic, all 188 in report order.
  size_t objects = 0;
  for (size_t at = 0; (at = json.out.find("{\"test\": \"", at)) != std::string::npos; ++at) ++objects;
  EXPECT_EQ(objects, analysis::nist_statistics().size());
  EXPECT_LT(json.out.find("\"test\": \"Frequency\""), json.out.find("\"test\": \"LinearComplexity\""));

  const analysis_test::Run bad = cli("analyze '" + zeros + "'");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("Verdict: outside the acceptance range: chi-square, FIPS 140-2, Frequency"),
            std::string::npos)
      << bad.out;

  // Limits: the first 1000 bytes of an endless stream.
  const analysis_test::Run limited = cli("analyze - --bytes 1000 --json < /dev/zero");
  EXPECT_NE(limited.out.find("\"bytes\": 1000,"), std::string::npos);

  for (const std::string args : {"analyze --bytes", "analyze --bytes 12x", "analyze --bytes 0", "analyze a b",
                                 "analyze --frobnicate", "analyze --report"}) {
    EXPECT_EQ(cli(args).status, 2) << args;
  }
  EXPECT_EQ(cli("analyze '" + dir.file("missing") + "'").status, 1);
  EXPECT_EQ(cli("analyze < /dev/null").status, 1);
}

}  // namespace
