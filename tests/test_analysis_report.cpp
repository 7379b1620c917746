// SPDX-License-Identifier: BSD-2-Clause
// The HTML reports: well-formed, self-contained (no scripts, nothing
// fetched), every section present, and written atomically; their pictures'
// axes and the avalanche verdict.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "io/atomic_output.h"
#include "analysis/avalanche.h"
#include "analysis/report_html.h"
#include "analysis/stream.h"
#include "analysis/svg.h"
#include "analysis_test_support.h"

namespace {

void expect_self_contained(const std::string& html) {
  std::string error;
  EXPECT_TRUE(analysis_test::well_formed(html, &error)) << error;
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<link"), std::string::npos);
  EXPECT_EQ(html.find("src="), std::string::npos);
  // The only address is the SVG namespace, which is a name and never fetched.
  std::string rest = html;
  for (size_t at; (at = rest.find("xmlns=\"http://www.w3.org/2000/svg\"")) != std::string::npos;) rest.erase(at, 34);
  EXPECT_EQ(rest.find("http"), std::string::npos);
}

TEST(Report, StreamReportHoldsEverySection) {
  const std::vector<uint8_t> data = analysis_test::random_bytes(125000 + 5000, 3);
  const analysis::StreamReport report = analysis::analyse_bytes(data.data(), data.size(), 2);
  const std::string html = analysis::stream_report_html(report, "a <test> & file");
  expect_self_contained(html);
  for (const char* id : {"byte-statistics", "byte-histogram", "fips140-2", "nist", "nist-histograms"}) {
    EXPECT_NE(html.find(std::string("<section id=\"") + id + "\">"), std::string::npos) << id;
  }
  EXPECT_NE(html.find("a &lt;test&gt; &amp; file"), std::string::npos);
  // One histogram per NIST test, plus the byte histogram.
  size_t pictures = 0;
  for (size_t at = 0; (at = html.find("<svg ", at)) != std::string::npos; ++at) ++pictures;
  EXPECT_EQ(pictures, 1 + analysis::nist_tests().size());
}

// The avalanche verdict names the matrices outside their range, and the JSON
// and the command's exit status follow it.
TEST(Report, AvalancheVerdictNamesTheFailedMatrices) {
  analysis::AvalancheOptions o;
  o.samples = 2;
  analysis::AvalancheReport report;
  ASSERT_EQ(analysis::run_avalanche(TARNIX_FORM::Fixed, o, &report), analysis::AvalancheResult::Done);
  report.plaintext.chi_square_p = report.key.chi_square_p = report.aes_plaintext.chi_square_p =
      report.aes_key.chi_square_p = 0.5;
  EXPECT_TRUE(analysis::avalanche_passed(report));
  EXPECT_NE(analysis::avalanche_json(report).find("\"passed\": true,"), std::string::npos);
  report.key.chi_square_p = 1e-9;
  EXPECT_FALSE(analysis::avalanche_passed(report));
  EXPECT_EQ(analysis::avalanche_verdict(report), "Verdict: outside the acceptance range: key bits (chi-square p 1e-09)");
  EXPECT_NE(analysis::avalanche_json(report).find("\"passed\": false,"), std::string::npos);
}

// Values without a meaning on the input read "undefined" in the report as in
// the text: pi of fewer than six bytes, the correlation of equal bytes.
TEST(Report, UndefinedByteValues) {
  const std::vector<uint8_t> equal(4, 7);
  const std::string html = analysis::stream_report_html(analysis::analyse_bytes(equal.data(), equal.size(), 1), "x");
  EXPECT_EQ(html.find("nan"), std::string::npos);
  size_t undefined = 0;
  for (size_t at = 0; (at = html.find("<td>undefined</td>", at)) != std::string::npos; ++at) ++undefined;
  EXPECT_EQ(undefined, 2u) << html.substr(0, 3000);
}

TEST(Report, AvalancheReportHoldsEverySection) {
  analysis::AvalancheOptions o;
  o.samples = 2;
  analysis::AvalancheReport report;
  ASSERT_EQ(analysis::run_avalanche(TARNIX_FORM::Variable, o, &report), analysis::AvalancheResult::Done);
  const std::string html = analysis::avalanche_report_html(report);
  expect_self_contained(html);
  for (const char* id :
       {"avalanche-summary", "plaintext-matrix", "key-matrix", "aes-plaintext-matrix", "aes-key-matrix"}) {
    EXPECT_NE(html.find(std::string("<section id=\"") + id + "\">"), std::string::npos) << id;
  }
}

// Round axis values: multiples of 1, 2 or 5 times a power of ten that cover
// the range, whole for counts.
TEST(Pictures, AxisTicksAreRoundAndCoverTheRange) {
  const struct {
    double low, high;
    bool whole;
  } cases[] = {{0, 7, true}, {0, 0.4, true}, {0, 0.4, false}, {15745, 16952, true}, {0, 1e9, true},
               {3, 3, true}, {0.2188, 0.7812, false}, {259589, 264000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << " to " << c.high);
    const std::vector<double> ticks = analysis::axis_ticks(c.low, c.high, 5, c.whole);
    ASSERT_GE(ticks.size(), 2u);
    EXPECT_LE(ticks.size(), 12u);
    EXPECT_LE(ticks.front(), c.low);
    EXPECT_GE(ticks.back(), c.high);
    const double step = ticks[1] - ticks[0];
    if (c.whole) {
      EXPECT_GE(step, 1.0);
    }
    const double magnitude = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double mantissa = step / magnitude;
    EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9 || std::fabs(mantissa - 5) < 1e-9)
        << step;
    for (double t : ticks) EXPECT_NEAR(t / step, std::round(t / step), 1e-6) << t;
  }
}

// The byte histogram: count axis from zero for a small input, cut and marked
// as such where the counts lie far from zero; the legend names the line and
// the band (with a plus-minus sign), above the bars rather than on them.
TEST(Pictures, ByteHistogramAxis) {
  analysis::ByteStatistics big;
  big.bytes = 256ull * 16384;
  for (int i = 0; i < 256; ++i) big.counts[i] = 16384 + (i % 7) * 40 - 120;
  const std::string cut = analysis::svg_byte_histogram(big);
  const size_t mark = cut.find("axis cut: starts at ");
  ASSERT_NE(mark, std::string::npos);
  std::string start = cut.substr(mark + 20, cut.find('<', mark) - mark - 20);
  start.erase(std::remove(start.begin(), start.end(), ','), start.end());
  EXPECT_LE(std::stod(start), 16384 - 120);
  EXPECT_GT(std::stod(start), 0);
  EXPECT_EQ(std::fmod(std::stod(start), 100.0), 0.0) << start;  // a round value
  EXPECT_NE(cut.find("\xC2\xB1 2 standard deviations"), std::string::npos);
  EXPECT_EQ(cut.find("-+"), std::string::npos);
  EXPECT_NE(cut.find(">count (bytes)<"), std::string::npos);
  EXPECT_NE(cut.find(">byte value<"), std::string::npos);
  // "expected" sits in the legend row, above the plot's top.
  const size_t label = cut.find(">expected<");
  ASSERT_NE(label, std::string::npos);
  const size_t y = cut.rfind(" y=\"", label);
  EXPECT_LT(std::stod(cut.substr(y + 4)), 30.0);

  analysis::ByteStatistics small;
  small.bytes = 300;
  for (int i = 0; i < 256; ++i) small.counts[i] = i < 44 ? 2 : 1;
  const std::string whole = analysis::svg_byte_histogram(small);
  EXPECT_EQ(whole.find("axis cut"), std::string::npos);
  EXPECT_NE(whole.find("text-anchor=\"end\">0</text>"), std::string::npos);
}

// The heat map names its axes and their range, with ticks at bits 0 to 127.
TEST(Pictures, HeatMapAxes) {
  analysis::SacMatrix m;
  m.samples = 4;
  const std::string svg = analysis::svg_sac_heatmap(m, 0.25);
  for (const char* text : {">output bit (0 to 127)<", ">flipped input bit (0 to 127)<", ">0<", ">32<", ">64<", ">96<",
                           ">127<", ">0.7500<", ">0.5<", ">0.2500<", ">p(change)<"}) {
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
}

// The avalanche verdict names every matrix below the acceptance level.
TEST(Report, AvalancheVerdict) {
  analysis::AvalancheOptions o;
  o.samples = 2;
  analysis::AvalancheReport report;
  ASSERT_EQ(analysis::run_avalanche(TARNIX_FORM::Fixed, o, &report), analysis::AvalancheResult::Done);
  EXPECT_EQ(analysis::avalanche_verdict(report), "Verdict: all four matrices pass (chi-square p at least 0.0001)");
  EXPECT_NE(analysis::avalanche_report_html(report).find("<p class=\"verdict\">Verdict: all four"), std::string::npos);
  report.key.chi_square_p = 1e-7;
  report.aes_plaintext.chi_square_p = 0.00009;
  EXPECT_EQ(analysis::avalanche_verdict(report),
            "Verdict: outside the acceptance range: key bits (chi-square p 1e-07), AES-128 plaintext bits "
            "(chi-square p 9e-05)");
}

size_t entries_in(const std::string& folder) {
  size_t n = 0;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
    closedir(d);
  }
  return n;
}

TEST(Report, WrittenAtomically) {
  analysis_test::TempDir dir;
  const std::string target = dir.file("r.html");
  io::PathFailure failure;
  ASSERT_TRUE(io::write_file_atomically(target, "first", nullptr, &failure));
  ASSERT_TRUE(io::write_file_atomically(target, "second", nullptr, &failure));
  EXPECT_EQ(analysis_test::read_file(target), "second");
  EXPECT_EQ(entries_in(dir.file("")), 1u);  // no temporary file is left behind
  // A folder that does not exist: nothing is written and the error is told.
  EXPECT_FALSE(io::write_file_atomically(dir.file("missing/r.html"), "x", nullptr, &failure));
  EXPECT_EQ(failure.error, ENOENT);
  // A target that is a folder is refused; what it holds stays.
  const std::string folder = dir.file("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string inside = folder + "/keep";
  analysis_test::write_file(inside, {'k'});
  EXPECT_FALSE(io::write_file_atomically(folder, "x", nullptr, &failure));
  EXPECT_EQ(failure.error, EISDIR);
  EXPECT_EQ(analysis_test::read_file(inside), "k");
  EXPECT_EQ(entries_in(dir.file("")), 2u);
  // The input itself is never the output.
  struct stat input {};
  ASSERT_EQ(stat(inside.c_str(), &input), 0);
  EXPECT_FALSE(io::write_file_atomically(inside, "x", &input, &failure));
  EXPECT_EQ(failure.problem, io::PathProblem::OutputIsInput);
  EXPECT_EQ(analysis_test::read_file(inside), "k");
}

TEST(Report, FromTheCommandLinePipe) {
  analysis_test::TempDir dir;
  const std::string report = dir.file("r.html");
  const analysis_test::Run run = analysis_test::run_shell(
      "head -c 300000 /dev/urandom | '" + std::string(SORVEX_CLI_PATH) + "' analyze - --report '" + report +
      "' 2>/dev/null");
  EXPECT_NE(run.out.find("Verdict:"), std::string::npos);
  const std::string html = analysis_test::read_file(report);
  expect_self_contained(html);
  EXPECT_NE(html.find("Randomness analysis of standard input"), std::string::npos);
  EXPECT_EQ(analysis_test::run_shell("head -c 3000 /dev/zero | '" + std::string(SORVEX_CLI_PATH) +
                                     "' analyze - --report '" + dir.file("no/such/r.html") + "' >/dev/null 2>&1")
                .status,
            1);
}

// The report follows the rules of every output: it never replaces the file it
// analyses (refused before the work), and a FIFO at its name is written
// through and kept.
TEST(Report, IsAnOutputLikeTheOthers) {
  analysis_test::TempDir dir;
  const std::string input = dir.file("in.bin");
  const std::string cli = SORVEX_CLI_PATH;
  ASSERT_EQ(analysis_test::run_shell("head -c 30000 /dev/urandom > '" + input + "'").status, 0);
  const std::string before = analysis_test::read_file(input);
  const analysis_test::Run same =
      analysis_test::run_shell("'" + cli + "' analyze '" + input + "' --report '" + input + "' 2>&1 >/dev/null");
  EXPECT_EQ(same.status, 1);
  EXPECT_NE(same.out.find("The output name refers to the input file"), std::string::npos) << same.out;
  EXPECT_EQ(analysis_test::read_file(input), before);

  const std::string fifo = dir.file("report.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  analysis_test::run_shell(
      "cat '" + fifo + "' > '" + dir.file("received") + "' & '" + cli + "' analyze '" + input + "' --report '" + fifo +
      "' >/dev/null 2>&1; wait");
  struct stat st {};
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_NE(analysis_test::read_file(dir.file("received")).find("<!DOCTYPE html>"), std::string::npos);
}

}  // namespace
