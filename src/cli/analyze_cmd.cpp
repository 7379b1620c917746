// SPDX-License-Identifier: BSD-2-Clause
#include "cli/analyze_cmd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "analysis/avalanche.h"
#include "analysis/report_html.h"
#include "analysis/stream.h"
#include "analysis/stream_text.h"
#include "common/threads.h"
#include "io/atomic_output.h"
#include "io/progress.h"
#include "io/posix_io.h"

namespace {

using cli::kFailed;
using cli::kOk;

int usage(const char* command, const std::string& message) { return cli::usage_error("sorvex-cli", command, message); }

// The report is an output like any other; `input`, when given, is the
// analysed file, which it never replaces.
bool write_report(const char* command, const std::string& path, const std::string& html,
                  const struct stat* input = nullptr) {
  io::PathFailure failure;
  if (!io::write_file_atomically(path, html, input, &failure)) {
    std::fprintf(stderr, "sorvex-cli %s: cannot write the report %s: %s\n", command, path.c_str(),
                 io::failure_text(failure).c_str());
    return false;
  }
  std::fprintf(stderr, "Report written to %s\n", path.c_str());
  return true;
}

}  // namespace


void declare_analyze(cli::CommandLine& line, AnalyzeArgs* a) {
  using cli::Completes;
  line.command("analyze", "[FILE|-]", "randomness statistics of a file or standard input",
               "Reads FILE, or standard input when FILE is '-' or missing, and reports:\n"
               "  - the five statistics of ent (entropy, chi-square with its percentage,\n"
               "    arithmetic mean, Monte Carlo value of pi, serial correlation);\n"
               "  - the FIPS 140-2 tests on 20,000-bit blocks, counted as rngtest counts them\n"
               "    (the first 32 bits prime the continuous run test);\n"
               "  - all fifteen NIST SP 800-22 tests (188 statistics, the reference suite's\n"
               "    default parameters) on each whole sequence of 10^6 bits (--bits), with the\n"
               "    proportion passing at alpha 0.01 and the uniformity P-value of each\n"
               "    statistic's p-values;\n"
               "and a verdict line naming any test outside its acceptance range. A test\n"
               "needs enough data: the chi-square 1,280 bytes, FIPS 140-2 2,504 bytes, NIST\n"
               "SP 800-22 125,000 bytes; below that it is not applicable, and a run in\n"
               "which no test is applicable says so and fails. A value without a meaning\n"
               "on the input (pi below 6 bytes, the correlation of equal bytes) is\n"
               "\"undefined\" (null in JSON).\n"
               "\n"
               "  sorvex-cli bulk var --output - | sorvex-cli analyze - --report r.html\n"
               "\n"
               "Exit status: 0 all applicable tests pass, 1 a test failed, none was\n"
               "applicable or the input cannot be read, 2 a wrong command line.\n")
      .positional({"FILE", Completes::Files, {}, false, true, false, "[FILE|-]"}, &a->input, &a->have_input)
      .value({"--bytes", "BYTES", "stop after BYTES bytes (K, M, G suffixes; for a never-ending pipe)"},
             [a](const std::string& v) { return cli::parse_size(v, &a->options.max_bytes); },
             "--bytes needs a positive number of bytes (K, M and G suffixes allowed)")
      .value({"--bits", "N", "SP 800-22 sequence length in bits, a multiple of 8 (default 1000000)"},
             [a](const std::string& v) {
               uint64_t n = 0;
               if (!cli::parse_number(v, 128, 1000000000, &n) || n % 8 != 0) return false;
               a->options.sequence_bits = static_cast<size_t>(n);
               return true;
             },
             "--bits needs a multiple of 8 from 128 to 1000000000")
      .flag({"--json", "", "one JSON object instead of the table"}, &a->json)
      .text({"--report", "FILE.html", "also write a self-contained HTML report with pictures", Completes::Files},
            &a->report_path, &a->have_report)
      .value({"--threads", "N", "threads of the NIST tests (default: every CPU the process may use)"},
             [a](const std::string& v) { return cli::parse_threads(v, &a->threads); }, cli::threads_refusal())
      .flag({"-q,--quiet", "", "no progress line on standard error"}, &a->quiet);
}

void declare_avalanche(cli::CommandLine& line, AvalancheArgs* a) {
  using cli::Completes;
  auto number = [](const char* name, uint64_t low, uint64_t high, auto* out) {
    return std::make_pair(
        [=](const std::string& v) {
          uint64_t n = 0;
          if (!cli::parse_number(v, low, high, &n)) return false;
          *out = static_cast<std::remove_pointer_t<decltype(out)>>(n);
          return true;
        },
        std::string(name) + " needs a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  };
  const auto samples = number("--samples", 1, 1000000, &a->options.samples);
  const auto complexity = number("--complexity", TARNIX_MIN_COMPLEXITY, TARNIX_MAX_COMPLEXITY, &a->options.complexity);
  const auto key_bits = number("--key-bits", 128, 1024, &a->options.key_bits);
  const auto seed = number("--seed", 0, UINT64_MAX, &a->options.seed);
  line.command("avalanche", "FORM", "avalanche of a form of the cipher, beside AES",
               "Measures the strict avalanche criterion of a form of the cipher: for N random\n"
               "keys and plaintexts (default 256), how often each of the 128 output bits\n"
               "changes when one plaintext bit, or one of the first 128 key bits (a fresh key\n"
               "setup at complexity C, default 256, for each flip), is flipped. Reports the\n"
               "largest |p - 0.5| of each 128 x 128 matrix, its chi-square against the\n"
               "binomial expectation with the p-value, and the mean number of output bits\n"
               "changed, beside the same figures for AES-128 under the same sampling.\n"
               "Keys are B bits long (128 to 1024, a multiple of 8; default 128); the seed S\n"
               "(0 to 18446744073709551615, default 1) makes a run repeatable on any number\n"
               "of threads. --json gives the figures and the four matrices of counts. The\n"
               "verdict passes when every matrix's chi-square p is at least 0.0001.\n"
               "\n"
               "Exit status: 0 all four matrices pass, 1 a matrix fails or the key setup\n"
               "found no memory, 2 a wrong command line.\n")
      .positional({"FORM", Completes::Words, {"cascade", "var", "cbc"}, true}, &a->form, &a->have_form)
      .value({"--samples", "N", "random keys and plaintexts (1 to 1000000, default 256)"}, samples.first,
             samples.second)
      .value({"--complexity", "C", "key schedule complexity (256 to 65535, default 256)"}, complexity.first,
             complexity.second)
      .value({"--key-bits", "B", "key length in bits (128 to 1024, a multiple of 8)"}, key_bits.first,
             key_bits.second)
      .value({"--seed", "S", "seed of the samples (default 1)"}, seed.first, seed.second)
      .flag({"--json", "", "one JSON object with the matrices instead of the table"}, &a->json)
      .text({"--report", "FILE.html", "also write a self-contained HTML report", Completes::Files}, &a->report_path,
            &a->have_report)
      .value({"--threads", "N", "threads of the samples (default: every CPU the process may use)"},
             [a](const std::string& v) { return cli::parse_threads(v, &a->options.threads); },
             cli::threads_refusal())
      .flag({"-q,--quiet", "", "no progress line on standard error"}, &a->quiet);
}

int run_analyze(AnalyzeArgs a) {
  const std::string input = a.have_input ? a.input : "-";
  int fd = STDIN_FILENO;
  if (input != "-") {
    fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr, "sorvex-cli analyze: %s: %s\n", input.c_str(), std::strerror(errno));
      return kFailed;
    }
  }
  // A report named like the input is refused before the work, not after it.
  struct stat input_info {}, at_report {};
  const bool have_info = ::fstat(fd, &input_info) == 0;
  if (a.have_report && have_info && ::stat(a.report_path.c_str(), &at_report) == 0 &&
      at_report.st_dev == input_info.st_dev && at_report.st_ino == input_info.st_ino) {
    std::fprintf(stderr, "sorvex-cli analyze: cannot write the report %s: %s\n", a.report_path.c_str(),
                 io::failure_text(io::PathFailure{0, io::PathProblem::OutputIsInput}).c_str());
    if (fd != STDIN_FILENO) ::close(fd);
    return kFailed;
  }
  // The total of the progress line: the file's size, or --bytes when smaller.
  uint64_t total = a.options.max_bytes;
  if (have_info && S_ISREG(input_info.st_mode) && input_info.st_size > 0) {
    const uint64_t size = static_cast<uint64_t>(input_info.st_size);
    total = total == 0 ? size : std::min(total, size);
  }
  a.options.threads = sorvex::thread_count(a.threads);
  analysis::StreamReport report;
  int error = 0;
  analysis::StreamResult result;
  {
    io::Progress progress("analyze", io::kBytes, total, !a.quiet);
    result = analysis::analyse_fd(fd, a.options, &report, &error, [&progress](uint64_t done) { progress.update(done); });
  }
  if (fd != STDIN_FILENO) ::close(fd);
  const std::string name = input == "-" ? "standard input" : input;
  if (result != analysis::StreamResult::Done) {
    std::fprintf(stderr, "sorvex-cli analyze: %s: %s\n", name.c_str(), std::strerror(error));
    return kFailed;
  }
  if (report.bytes.bytes == 0) {
    std::fprintf(stderr, "sorvex-cli analyze: %s holds no bytes\n", name.c_str());
    return kFailed;
  }
  if (a.json) std::fputs(analysis::stream_json(report).c_str(), stdout);
  else std::fputs(analysis::stream_text(report).c_str(), stdout);
  io::flush_stdout();
  if (a.json) std::fprintf(stderr, "%s\n", analysis::stream_verdict(report).c_str());
  if (a.have_report && !write_report("analyze", a.report_path, analysis::stream_report_html(report, name),
                                    have_info ? &input_info : nullptr))
    return kFailed;
  return analysis::failed_tests(report).empty() && analysis::any_test_applicable(report) ? kOk : kFailed;
}

int run_avalanche(AvalancheArgs a) {
  if (a.options.key_bits % 8 != 0) return usage("avalanche", "--key-bits must be a multiple of 8");
  TARNIX_FORM form;
  if (!a.have_form) return usage("avalanche", "needs a FORM: cascade, var or cbc");
  if (!TARNIX_form_from_name(a.form.c_str(), &form))
    return usage("avalanche", "unknown FORM '" + a.form + "' (cascade, var or cbc)");
  a.options.threads = sorvex::thread_count(a.options.threads);

  analysis::AvalancheReport report;
  analysis::AvalancheResult result;
  {
    io::Progress progress("avalanche", io::kSamples, a.options.samples, !a.quiet);
    result = analysis::run_avalanche(form, a.options, &report,
                                     [&progress](uint64_t done, uint64_t) { progress.update(done); });
  }
  if (result != analysis::AvalancheResult::Done) {
    std::fprintf(stderr, "sorvex-cli avalanche: the key setup found no memory\n");
    return kFailed;
  }
  if (a.json) std::fputs(analysis::avalanche_json(report).c_str(), stdout);
  else std::fputs((analysis::avalanche_text(report) + "\n" + analysis::avalanche_verdict(report) + "\n").c_str(), stdout);
  io::flush_stdout();
  if (a.json) std::fprintf(stderr, "%s\n", analysis::avalanche_verdict(report).c_str());
  if (a.have_report && !write_report("avalanche", a.report_path, analysis::avalanche_report_html(report)))
    return kFailed;
  return analysis::avalanche_passed(report) ? kOk : kFailed;
}
