#include "cli/analyze_cmd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analysis/avalanche.h"
#include "analysis/report_html.h"
#include "analysis/stream.h"
#include "analysis/stream_text.h"
#include "io/atomic_output.h"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

using Args = std::vector<std::string>;

int usage(const char* command, const std::string& message) {
  std::fprintf(stderr, "sorvex-cli %s: %s\n", command, message.c_str());
  std::fprintf(stderr, "Try 'sorvex-cli %s --help'.\n", command);
  return kUsage;
}

// A decimal count without sign, suffix or overflow.
bool parse_count(const std::string& text, uint64_t* value) {
  if (text.empty() || text.size() > 19) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  *value = v;
  return true;
}

// "--name VALUE" or "--name=VALUE" at args[*i]; false when args[*i] is another option.
bool option_value(const Args& args, size_t* i, const char* name, std::string* value, bool* missing) {
  const std::string& a = args[*i];
  const std::string flag = name;
  if (a == flag) {
    if (*i + 1 >= args.size()) {
      *missing = true;
      return true;
    }
    *value = args[++*i];
    return true;
  }
  if (a.compare(0, flag.size() + 1, flag + "=") == 0) {
    *value = a.substr(flag.size() + 1);
    return true;
  }
  return false;
}

// --report FILE at args[*i]: 1 taken, 0 not this option, -1 without a FILE.
int report_option(const Args& args, size_t* i, std::string* path) {
  bool missing = false;
  std::string value;
  if (!option_value(args, i, "--report", &value, &missing)) return 0;
  if (missing || value.empty()) return -1;
  *path = value;
  return 1;
}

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

const char kAnalyzeHelp[] =
    "Usage: sorvex-cli analyze [FILE|-] [--bytes N] [--json] [--report FILE.html]\n"
    "\n"
    "Reads FILE, or standard input when FILE is '-' or missing, and reports:\n"
    "  - the five statistics of ent (entropy, chi-square with its percentage,\n"
    "    arithmetic mean, Monte Carlo value of pi, serial correlation);\n"
    "  - the FIPS 140-2 tests on 20,000-bit blocks, counted as rngtest counts them\n"
    "    (the first 32 bits prime the continuous run test);\n"
    "  - NIST SP 800-22 tests on each whole sequence of 10^6 bits: frequency,\n"
    "    block frequency (M = 128), cumulative sums both ways, runs, longest run,\n"
    "    DFT, approximate entropy (m = 10), serial (m = 16), linear complexity\n"
    "    (M = 500), with the proportion passing at alpha 0.01 and the uniformity\n"
    "    P-value of each test's p-values;\n"
    "and a verdict line naming any test outside its acceptance range.\n"
    "\n"
    "  --bytes N            stop after N bytes (for a never-ending pipe)\n"
    "  --json               one JSON object instead of the table\n"
    "  --report FILE.html   also write a self-contained HTML report with pictures\n"
    "\n"
    "  sorvex-cli bulk var --output - | sorvex-cli analyze - --report r.html\n"
    "\n"
    "Exit status: 0 all tests pass, 1 a test failed or the input cannot be read,\n"
    "2 a wrong command line.\n";

const char kAvalancheHelp[] =
    "Usage: sorvex-cli avalanche {cascade|var|cbc} [--samples N] [--complexity C]\n"
    "                            [--key-bits B] [--seed S] [--report FILE.html]\n"
    "\n"
    "Measures the strict avalanche criterion of a form of the cipher: for N random\n"
    "keys and plaintexts (default 256), how often each of the 128 output bits\n"
    "changes when one plaintext bit, or one of the first 128 key bits (a fresh key\n"
    "setup at complexity C, default 256, for each flip), is flipped. Reports the\n"
    "largest |p - 0.5| of each 128 x 128 matrix, its chi-square against the\n"
    "binomial expectation with the p-value, and the mean number of output bits\n"
    "changed, beside the same figures for AES-128 under the same sampling.\n"
    "Keys are B bits long (128 to 1024, a multiple of 8; default 128); the seed S\n"
    "(default 1) makes a run repeatable on any number of cores.\n";

int cmd_analyze(const Args& args) {
  std::string input = "-", report_path, bytes_text;
  bool have_input = false, json = false, have_report = false, have_bytes = false;
  for (size_t i = 0; i < args.size(); ++i) {
    bool missing = false;
    std::string value;
    if (option_value(args, &i, "--bytes", &value, &missing)) {
      if (missing) return usage("analyze", "--bytes needs a count");
      bytes_text = value;
      have_bytes = true;
    } else if (const int report = report_option(args, &i, &report_path)) {
      if (report < 0) return usage("analyze", "--report needs a FILE");
      have_report = true;
    } else if (args[i] == "--json") {
      json = true;
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return usage("analyze", "unknown option '" + args[i] + "'");
    } else if (have_input) {
      return usage("analyze", "takes one FILE");
    } else {
      input = args[i];
      have_input = true;
    }
  }
  analysis::StreamOptions options;
  if (have_bytes && (!parse_count(bytes_text, &options.max_bytes) || options.max_bytes == 0))
    return usage("analyze", "--bytes needs a positive whole number, not '" + bytes_text + "'");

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
  if (have_report && have_info && ::stat(report_path.c_str(), &at_report) == 0 &&
      at_report.st_dev == input_info.st_dev && at_report.st_ino == input_info.st_ino) {
    std::fprintf(stderr, "sorvex-cli analyze: cannot write the report %s: %s\n", report_path.c_str(),
                 io::failure_text(io::PathFailure{0, io::PathProblem::OutputIsInput}).c_str());
    if (fd != STDIN_FILENO) ::close(fd);
    return kFailed;
  }
  analysis::StreamReport report;
  int error = 0;
  const analysis::StreamResult result = analysis::analyse_fd(fd, options, &report, &error);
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
  if (json) std::fputs(analysis::stream_json(report).c_str(), stdout);
  else std::fputs(analysis::stream_text(report).c_str(), stdout);
  std::fflush(stdout);
  if (json) std::fprintf(stderr, "%s\n", analysis::stream_verdict(report).c_str());
  if (have_report && !write_report("analyze", report_path, analysis::stream_report_html(report, name),
                                  have_info ? &input_info : nullptr))
    return kFailed;
  return analysis::failed_tests(report).empty() && analysis::any_test_applicable(report) ? kOk : kFailed;
}

int cmd_avalanche(const Args& args) {
  std::string form_word, report_path;
  bool have_form = false, have_report = false;
  analysis::AvalancheOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    bool missing = false;
    std::string value;
    struct Numeric {
      const char* name;
      uint64_t low, high;
      uint64_t* out;
    };
    uint64_t samples = options.samples, complexity = options.complexity, key_bits = options.key_bits,
             seed = options.seed;
    const Numeric numerics[] = {{"--samples", 1, 1000000, &samples},
                                {"--complexity", TARNIX_MIN_COMPLEXITY, TARNIX_MAX_COMPLEXITY, &complexity},
                                {"--key-bits", 128, 1024, &key_bits},
                                {"--seed", 0, UINT64_MAX, &seed}};
    bool matched = false;
    for (const Numeric& n : numerics) {
      if (!option_value(args, &i, n.name, &value, &missing)) continue;
      matched = true;
      uint64_t v = 0;
      if (missing || !parse_count(value, &v) || v < n.low || v > n.high) {
        return usage("avalanche", std::string(n.name) + " needs a whole number from " + std::to_string(n.low) +
                                      " to " + std::to_string(n.high));
      }
      *n.out = v;
    }
    options.samples = static_cast<uint32_t>(samples);
    options.complexity = static_cast<uint32_t>(complexity);
    options.key_bits = static_cast<uint32_t>(key_bits);
    options.seed = seed;
    if (matched) continue;
    if (const int report = report_option(args, &i, &report_path)) {
      if (report < 0) return usage("avalanche", "--report needs a FILE");
      have_report = true;
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return usage("avalanche", "unknown option '" + args[i] + "'");
    } else if (have_form) {
      return usage("avalanche", "takes one FORM");
    } else {
      form_word = args[i];
      have_form = true;
    }
  }
  if (options.key_bits % 8 != 0) return usage("avalanche", "--key-bits must be a multiple of 8");
  TARNIX_FORM form;
  if (!have_form) return usage("avalanche", "needs a FORM: cascade, var or cbc");
  if (!TARNIX_form_from_name(form_word.c_str(), &form)) return usage("avalanche", "unknown FORM '" + form_word + "' (cascade, var or cbc)");

  analysis::AvalancheReport report;
  const bool tty = ::isatty(STDERR_FILENO) == 1;
  const analysis::AvalancheResult result =
      analysis::run_avalanche(form, options, &report, [tty](uint64_t done, uint64_t total) {
        if (tty) std::fprintf(stderr, "\r%llu of %llu samples", static_cast<unsigned long long>(done),
                              static_cast<unsigned long long>(total));
      });
  if (tty) std::fputs("\n", stderr);
  if (result != analysis::AvalancheResult::Done) {
    std::fprintf(stderr, "sorvex-cli avalanche: the key setup found no memory\n");
    return kFailed;
  }
  std::fputs(analysis::avalanche_text(report).c_str(), stdout);
  std::fflush(stdout);
  if (have_report && !write_report("avalanche", report_path, analysis::avalanche_report_html(report)))
    return kFailed;
  return kOk;
}
