// sorvex-cli: the bench's commands from a terminal, and tools for the
// primitives. Every command runs the bench's own code; this file only parses
// arguments and prints.
//
// Exit status: 0 success, 1 the command failed, 2 the command line is wrong.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bulk.h"
#include "bench/file_crypt.h"
#include "bench/key_input.h"
#include "bench/paths.h"
#include "bench/self_tests.h"
#include "bench/text.h"
#include "bench/timing.h"
#include "cli/tools.h"
#include "bench/version.h"
#include "cli/analyze_cmd.h"
#include "cli/completion.h"
#include "cli/evaluate_cmd.h"
#include "cli/key_prompt.h"
#include "cli/terminal_window.h"
#include "common/bytes.h"
#include "io/atomic_output.h"

namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

using Args = std::vector<std::string>;

const char kMainHelp[] =
    "Usage: sorvex-cli [--help] [--version] COMMAND [ARGS]\n"
    "\n"
    "The Sorvex cipher test bench from a terminal.\n"
    "\n"
    "Commands:\n"
    "  selftest                 run the 22 start-up known-answer tests\n"
    "  encrypt FILE             encrypt FILE into FILE_ENC\n"
    "  decrypt FILE             decrypt FILE into FILE_DEC\n"
    "  bulk FORM                encrypt 64 MiB (or more) of fixed plaintext for randomness tests\n"
    "  speed TEST               time the cipher, its key setup, or AES\n"
    "  hash NAME [FILE...]      hash files or standard input\n"
    "  cipher NAME OP KEY BLOCK...  encrypt or decrypt single blocks\n"
    "  analyze [FILE|-]         randomness statistics of a file or standard input\n"
    "  avalanche FORM           avalanche of a form of the cipher, beside AES\n"
    "  evaluate                 NIST's nine data categories over many keys, beside AES\n"
    "  paths                    the implementations of each primitive and the one in use\n"
    "\n"
    "Run 'sorvex-cli COMMAND --help' for the options of a command.\n"
    "Exit status: 0 success, 1 the command failed, 2 a wrong command line.\n";

const char kSelftestHelp[] =
    "Usage: sorvex-cli selftest\n"
    "\n"
    "Runs the known-answer tests of every hash function, every block cipher and\n"
    "the Sorvex cipher in the bench's start-up order, one line per test. The first\n"
    "failure prints its message and stops. Exit status 0 only when all pass.\n";

const char kEncryptHelp[] =
    "Usage: sorvex-cli encrypt FILE [--key-file PATH] [--empty-key] [--threads N]\n"
    "       sorvex-cli decrypt FILE [--key-file PATH] [--threads N]\n"
    "\n"
    "Encrypts FILE into FILE_ENC, or decrypts FILE into FILE_DEC, with the chained\n"
    "cascade of the Sorvex cipher, exactly as the bench's file buttons do. The key\n"
    "is never taken from the command line: it is asked for without echo when\n"
    "standard input is a terminal, or read from the first line of the key file\n"
    "PATH (UTF-8, without its line end). The key may hold up to 127 characters,\n"
    "each at most U+00FF; an empty key encrypts only with --empty-key.\n"
    "\n"
    "The start-up self-tests run first; when one fails, nothing is written. The\n"
    "output is written to a temporary file in its folder and renamed over the\n"
    "output name only when complete (owner-only), so a failure or an interrupt\n"
    "leaves the previous file of that name as it was.\n"
    "\n"
    "Decryption runs on every core, or on N threads with --threads N. Encryption\n"
    "chains each block to the one before; with two threads or more (the default\n"
    "wherever two cores are free) a second thread makes the selectors ahead of\n"
    "the chain, and --threads 1 keeps it on one core. The files are the same\n"
    "whatever the thread count.\n";

const char kBulkHelp[] =
    "Usage: sorvex-cli bulk {cascade|var|cbc} [--output PATH|-] [--size BYTES] [--forever] [--threads N]\n"
    "\n"
    "Encrypts 64 MiB of fixed plaintext with the fixed, variable or chained\n"
    "cascade under the bench's fixed key, as the bench's bulk buttons do. Without\n"
    "--output the 67,108,864 bytes replace ~/rng_tests/sorvex.bin (the folder is\n"
    "created when missing); --output PATH writes them to PATH, and --output -\n"
    "to standard output, for example into a randomness tester:\n"
    "\n"
    "  sorvex-cli bulk cbc --output - | dieharder -g 200 -d 0\n"
    "  sorvex-cli bulk cascade --forever --output - | dieharder -g 200 -a\n"
    "\n"
    "--size BYTES writes the first BYTES bytes of the same stream instead (K, M\n"
    "and G multiply by 2^10, 2^20 and 2^30), --forever never stops. Past 2^32\n"
    "blocks the counter plaintext carries the block number's upper half in its\n"
    "bytes 4 to 7. The fixed and variable cascades run on every core, or on N\n"
    "threads with --threads N; the chained one runs its stages on one core and,\n"
    "with two threads or more, makes its selectors ahead on a second one (which\n"
    "also writes the megabyte before). The bytes are the same whatever the\n"
    "thread count.\n"
    "\n"
    "A regular output file is replaced only once the new one is complete; a FIFO\n"
    "or device is written directly. Progress goes to standard error (for --size\n"
    "and --forever, when that is not a terminal, once per GiB).\n";

const char kSpeedHelp[] =
    "Usage: sorvex-cli speed {cascade|var|cbc|keysetup|aes|aes-keysetup|all}\n"
    "\n"
    "  cascade       64 MiB through TARNIX_encrypt_cascade\n"
    "  var           64 MiB through TARNIX_encrypt_max_var_cascade\n"
    "  cbc           64 MiB through TARNIX_CBC_encrypt_cascade\n"
    "  keysetup      1000 key setups at complexity 256, 100 at 65535\n"
    "  aes           256 MiB through AES-256\n"
    "  aes-keysetup  10,000,000 AES-256 key setups\n"
    "  all           all of them in this order\n"
    "\n"
    "Results go to standard output, the waiting texts to standard error.\n";

int usage_error(const std::string& command, const std::string& message) {
  std::fprintf(stderr, "sorvex-cli%s%s: %s\n", command.empty() ? "" : " ", command.c_str(), message.c_str());
  std::fprintf(stderr, "Try 'sorvex-cli %s--help'.\n", command.empty() ? "" : (command + " ").c_str());
  return kUsage;
}

bool wants_help(const Args& args) {
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

std::string join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

// "--threads N": a thread count of 1 or more.
bool parse_count(const std::string& text, unsigned* value) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = static_cast<unsigned>(std::stoul(text));
  return *value > 0;
}

// "--size BYTES": a positive byte count with an optional K, M or G suffix.
bool parse_size(const std::string& text, uint64_t* bytes) {
  std::string digits = text;
  unsigned shift = 0;
  if (!digits.empty()) {
    switch (digits.back()) {
      case 'K': case 'k': shift = 10; break;
      case 'M': case 'm': shift = 20; break;
      case 'G': case 'g': shift = 30; break;
      default: break;
    }
    if (shift > 0) digits.pop_back();
  }
  if (digits.empty() || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  const uint64_t number = std::stoull(digits);
  if (number == 0 || number > (UINT64_MAX >> shift)) return false;
  *bytes = number << shift;
  return true;
}

// Takes an option with a value at args[*i] ("--name VALUE" or "--name=VALUE");
// false when args[*i] is not that option. An empty value means it is missing.
bool take_value(const Args& args, size_t* i, const std::string& name, std::string* value) {
  const std::string& a = args[*i];
  if (a == name) {
    *value = *i + 1 < args.size() ? args[++*i] : "";
    return true;
  }
  if (a.rfind(name + "=", 0) == 0) {
    *value = a.substr(name.size() + 1);
    return true;
  }
  return false;
}

// ---- selftest

int cmd_selftest(const Args& args) {
  if (!args.empty()) return usage_error("selftest", "takes no arguments");
  TerminalWindow window;
  const bool passed = bench::run_self_tests(window, bench::startup_self_tests(), [](const bench::SelfTest& test, bool ok) {
    if (ok) std::printf("%s\n", bench::to_utf8(bench::self_test_passed_text(test)).c_str());
    std::fflush(stdout);
  });
  window.finish(passed);
  return passed ? kOk : kFailed;
}

// ---- encrypt / decrypt

// The key from the key file or the prompt, in `key` (reserved beforehand so
// that it never moves). False after printing why.
bool read_key(const std::string& command, bool have_key_file, const std::string& key_file, bool encrypting,
              std::wstring* key) {
  std::string error;
  if (have_key_file) {
    if (bench::read_key_file(key_file, key, &error)) return true;
    std::fprintf(stderr, "sorvex-cli %s: %s\n", command.c_str(), error.c_str());
    return false;
  }
  std::string line, again;
  line.reserve(bench::kMaxKeyLineBytes + 1);
  again.reserve(bench::kMaxKeyLineBytes + 1);
  bool ok = true;
  if (!read_line_without_echo("Key: ", &line, bench::kMaxKeyLineBytes)) {
    error = "no key was entered";
    ok = false;
  } else if (encrypting) {
    // A mistyped encryption key would make the file undecryptable.
    const bool same = read_line_without_echo("Repeat the key: ", &again, bench::kMaxKeyLineBytes) && again == line;
    if (!same) {
      error = "the two keys differ; nothing was written";
      ok = false;
    }
  }
  if (ok && line.size() > bench::kMaxKeyLineBytes) {
    error = "key too long (more than 127 characters)";
    ok = false;
  }
  if (ok) ok = bench::key_text_from_utf8_line(line, key, &error);
  bench::wipe_text(&line);
  bench::wipe_text(&again);
  if (!ok) std::fprintf(stderr, "sorvex-cli %s: %s\n", command.c_str(), error.c_str());
  return ok;
}

int cmd_file(const std::string& command, const Args& args) {
  std::string file, key_file, value;
  bool have_file = false, have_key_file = false, allow_empty_key = false;
  unsigned threads = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (take_value(args, &i, "--threads", &value)) {
      if (!parse_count(value, &threads)) return usage_error(command, "--threads needs a count of 1 or more");
    } else if (a == "--key-file") {
      if (i + 1 >= args.size()) return usage_error(command, "--key-file needs a PATH");
      key_file = args[++i];
      have_key_file = true;
    } else if (a.rfind("--key-file=", 0) == 0) {
      key_file = a.substr(11);
      have_key_file = true;
    } else if (a == "--empty-key") {
      allow_empty_key = true;
    } else if (a == "--key" || a.rfind("--key=", 0) == 0) {
      return usage_error(command,
                         "the key is never taken from the command line (it would show in process lists and "
                         "shell history); use --key-file PATH or type it at the prompt");
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return usage_error(command, "unknown option '" + a + "'");
    } else if (have_file) {
      return usage_error(command, "takes one FILE");
    } else {
      file = a;
      have_file = true;
    }
  }
  if (!have_file) return usage_error(command, "needs a FILE");
  if (!have_key_file && ::isatty(STDIN_FILENO) != 1) {
    return usage_error(command, "standard input is not a terminal: give the key with --key-file PATH");
  }
  std::wstring name;
  if (!bench::from_utf8(file, &name)) {
    std::fprintf(stderr, "sorvex-cli %s: the file name is not valid UTF-8\n", command.c_str());
    return kFailed;
  }
  const bool encrypting = command == "encrypt";
  const bench::FileDirection direction = encrypting ? bench::FileDirection::Encrypt : bench::FileDirection::Decrypt;

  // No file is encrypted or decrypted by a build whose known answers fail.
  std::wstring failed_test;
  if (!bench::self_tests_pass(bench::startup_self_tests(), &failed_test)) {
    TerminalWindow window;
    bench::refuse_file_command(window, failed_test);
    window.finish(false);
    return kFailed;
  }

  const bench::KeyMaterialGuard guard;
  std::wstring key;
  key.reserve(bench::kMaxKeyLineBytes + 1);
  if (!read_key(command, have_key_file, key_file, encrypting, &key)) return kFailed;

  TerminalWindow window;
  std::wstring notes;
  const bench::FileResult result =
      bench::run_file_command(window, direction, name, &key, &notes,
                              allow_empty_key ? bench::EmptyKey::Allowed : bench::EmptyKey::Refused, threads);
  bench::wipe_text(&key);
  const bool ok = result == bench::FileResult::Done;
  window.finish(ok);
  if (!notes.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", bench::to_utf8(notes).c_str());
  }
  if (result == bench::FileResult::EmptyKey) {
    std::fprintf(stderr, "sorvex-cli %s: give --empty-key to encrypt under the empty key\n", command.c_str());
  }
  return ok ? kOk : kFailed;
}

// ---- bulk

bool parse_form(const std::string& word, TARNIX_FORM* form) {
  return TARNIX_form_from_name(word.c_str(), form);
}

int cmd_bulk(const Args& args) {
  std::string form_word, output, value;
  bool have_form = false, have_output = false, have_size = false;
  bench::BulkOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (take_value(args, &i, "--threads", &value)) {
      if (!parse_count(value, &options.threads)) return usage_error("bulk", "--threads needs a count of 1 or more");
    } else if (take_value(args, &i, "--size", &value)) {
      if (!parse_size(value, &options.bytes)) {
        return usage_error("bulk", "--size needs a positive number of bytes (K, M and G suffixes allowed)");
      }
      have_size = true;
    } else if (a == "--forever") {
      options.endless = true;
    } else if (a == "--output" || a == "-o") {
      if (i + 1 >= args.size()) return usage_error("bulk", "--output needs a PATH or -");
      output = args[++i];
      have_output = true;
    } else if (a.rfind("--output=", 0) == 0) {
      output = a.substr(9);
      have_output = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage_error("bulk", "unknown option '" + a + "'");
    } else if (have_form) {
      return usage_error("bulk", "takes one FORM");
    } else {
      form_word = a;
      have_form = true;
    }
  }
  TARNIX_FORM form;
  if (!have_form) return usage_error("bulk", "needs a FORM: cascade, var or cbc");
  if (!parse_form(form_word, &form)) return usage_error("bulk", "unknown FORM '" + form_word + "' (cascade, var or cbc)");
  if (have_output && output.empty()) return usage_error("bulk", "--output needs a PATH or -");
  if (have_size && options.endless) return usage_error("bulk", "--size and --forever exclude each other");
  // A long run into a log shows one progress line per GiB, not per MiB.
  if ((have_size || options.endless) && ::isatty(STDERR_FILENO) != 1) options.progress_bytes = 1ull << 30;

  const bool to_stdout = have_output && output == "-";
  if (to_stdout && ::isatty(STDOUT_FILENO) == 1) {
    std::fprintf(stderr, "sorvex-cli bulk: standard output is a terminal; pipe it into a program or use --output PATH\n");
    return kFailed;
  }
  TerminalWindow window(to_stdout);
  bool ok;
  if (to_stdout) ok = bench::bulk_encrypt_to_fd(window, form, STDOUT_FILENO, L"standard output", options);
  else if (have_output) ok = bench::bulk_encrypt_to_path(window, form, output, options);
  else ok = bench::bulk_encrypt_command(window, form, options);
  window.finish(ok);
  return ok ? kOk : kFailed;
}

// ---- speed

int cmd_speed(const Args& args) {
  if (args.size() != 1) return usage_error("speed", "needs one TEST: cascade, var, cbc, keysetup, aes, aes-keysetup or all");
  const std::string& test = args[0];
  const bench::TimingEnv env = bench::real_timing_env();
  using Run = bool (*)(bench::WindowOps&, const bench::TimingEnv&);
  struct Entry {
    const char* name;
    Run run;
  };
  static const Entry entries[] = {
      {"cascade", [](bench::WindowOps& w, const bench::TimingEnv& e) { return bench::run_speed_test(w, TARNIX_FORM::Fixed, e); }},
      {"var", [](bench::WindowOps& w, const bench::TimingEnv& e) { return bench::run_speed_test(w, TARNIX_FORM::Variable, e); }},
      {"cbc", [](bench::WindowOps& w, const bench::TimingEnv& e) { return bench::run_speed_test(w, TARNIX_FORM::Chained, e); }},
      {"keysetup", bench::run_key_setup_timing},
      {"aes", bench::run_aes_speed_test},
      {"aes-keysetup", bench::run_aes_key_setup_timing},
  };
  bool found = false, all_ok = true;
  for (const Entry& entry : entries) {
    if (test != "all" && test != entry.name) continue;
    found = true;
    TerminalWindow window;
    const bool ok = entry.run(window, env);
    window.finish(ok);
    all_ok = all_ok && ok;
  }
  if (!found) return usage_error("speed", "unknown TEST '" + test + "'");
  return all_ok ? kOk : kFailed;
}

// ---- hash

int cmd_hash(const Args& args) {
  if (args.empty()) return usage_error("hash", "needs a NAME: " + join(cli::hash_names()));
  const std::string& name = args[0];
  if (!cli::make_hasher(name)) return usage_error("hash", "unknown NAME '" + name + "' (" + join(cli::hash_names()) + ")");
  Args inputs(args.begin() + 1, args.end());
  if (inputs.empty()) inputs.push_back("-");
  int status = kOk;
  for (const std::string& input : inputs) {
    auto hasher = cli::make_hasher(name);
    int fd = STDIN_FILENO;
    if (input != "-") {
      fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        const int error = errno;
        std::fflush(stdout);  // the error line comes after the digests printed before it
        std::fprintf(stderr, "sorvex-cli hash: %s: %s\n", input.c_str(), std::strerror(error));
        status = kFailed;
        continue;
      }
    }
    int error = 0;
    const bool ok = cli::hash_fd(*hasher, fd, &error);
    if (fd != STDIN_FILENO) ::close(fd);
    if (!ok) {
      std::fflush(stdout);
      std::fprintf(stderr, "sorvex-cli hash: %s: %s\n", input.c_str(), std::strerror(error));
      status = kFailed;
      continue;
    }
    std::printf("%s  %s\n", hasher->hex_digest().c_str(), input.c_str());
  }
  return status;
}

// ---- cipher

int cmd_cipher(const Args& args) {
  if (args.size() < 4) return usage_error("cipher", "needs NAME, encrypt or decrypt, KEYHEX and at least one BLOCKHEX");
  const std::string& name = args[0];
  const std::string& op = args[1];
  if (cli::cipher_key_lengths(name).empty()) {
    return usage_error("cipher", "unknown NAME '" + name + "' (" + join(cli::cipher_names()) + ")");
  }
  if (op != "encrypt" && op != "decrypt") return usage_error("cipher", "the operation is encrypt or decrypt, not '" + op + "'");
  const cli::CipherToolResult result =
      cli::run_cipher_tool(name, op == "encrypt", args[2], Args(args.begin() + 3, args.end()));
  if (!result.ok) return usage_error("cipher", result.error);
  for (const std::string& block : result.blocks) std::printf("%s\n", block.c_str());
  return kOk;
}

// Standard output is flushed and closed at the exit, and a failure there (a
// full disk, a closed pipe) makes the command fail, as in coreutils.
void close_stdout_at_exit() {
  errno = 0;
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
  const int error = errno;
  if (std::fclose(stdout) != 0 || failed) {
    const int reason = failed && error != 0 ? error : errno;
    std::fprintf(stderr, "sorvex-cli: write error on standard output%s%s\n", reason != 0 ? ": " : "",
                 reason != 0 ? std::strerror(reason) : "");
    _exit(kFailed);
  }
}

}  // namespace

int main(int argc, char** argv) {
  io::prepare_process();
  std::atexit(close_stdout_at_exit);
  if (argc < 2) {
    std::fputs(kMainHelp, stderr);
    return kUsage;
  }
  const std::string command = argv[1];
  const Args args(argv + 2, argv + argc);
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kMainHelp, stdout);
    return kOk;
  }
  if (command == "--version") {
    std::printf("sorvex-cli %s\n%s\n", bench::version_string(), bench::cpu_line().c_str());
    return kOk;
  }
  std::string refusal;
  if (!bench::path_settings_ok(&refusal)) {
    std::fprintf(stderr, "sorvex-cli: %s\n", refusal.c_str());
    return kUsage;
  }
  struct Command {
    const char* name;
    const char* help;
  };
  static const Command commands[] = {
      {"selftest", kSelftestHelp}, {"encrypt", kEncryptHelp}, {"decrypt", kEncryptHelp}, {"bulk", kBulkHelp},
      {"speed", kSpeedHelp},       {"hash", cli::hash_tool_help().c_str()}, {"cipher", cli::cipher_tool_help().c_str()},
      {"analyze", kAnalyzeHelp},   {"avalanche", kAvalancheHelp},
      {"paths", bench::kPathsHelp},
      {"evaluate", kEvaluateCmdHelp},
  };
  // Hidden: the shell completion script asks for the candidates of a word.
  if (command == "--complete") {
    print_completions(kMainHelp, commands, args);
    return kOk;
  }
  for (const Command& c : commands) {
    if (command != c.name) continue;
    if (wants_help(args)) {
      std::fputs(c.help, stdout);
      return kOk;
    }
    if (command == "selftest") return cmd_selftest(args);
    if (command == "encrypt" || command == "decrypt") return cmd_file(command, args);
    if (command == "bulk") return cmd_bulk(args);
    if (command == "speed") return cmd_speed(args);
    if (command == "hash") return cmd_hash(args);
    if (command == "analyze") return cmd_analyze(args);
    if (command == "avalanche") return cmd_avalanche(args);
    if (command == "evaluate") return cmd_evaluate(args);
    if (command == "paths") return std::fputs(bench::paths_report().c_str(), stdout) < 0 ? kFailed : kOk;
    return cmd_cipher(args);
  }
  return usage_error("", "unknown command '" + command + "'");
}
