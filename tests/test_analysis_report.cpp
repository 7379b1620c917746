// The HTML reports: well-formed, self-contained (no scripts, nothing
// fetched), every section present, and written atomically.
#include <dirent.h>
#include <gtest/gtest.h>

#include <string>

#include "io/atomic_output.h"
#include "analysis/avalanche.h"
#include "analysis/report_html.h"
#include "analysis/stream.h"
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
  EXPECT_EQ(pictures, 1 + analysis::kNistTestCount);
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

}  // namespace
