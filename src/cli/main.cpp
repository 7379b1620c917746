// SPDX-License-Identifier: BSD-2-Clause
// sorvex-cli: the bench's commands from a terminal, and tools for the
// primitives. Every command runs the bench's own code; this file declares the
// commands' command lines (cli/command_line.h) and prints.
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
#include "bench/version.h"
#include "cli/analyze_cmd.h"
#include "cli/command_line.h"
#include "cli/evaluate_cmd.h"
#include "cli/key_prompt.h"
#include "cli/terminal_window.h"
#include "cli/tools.h"
#include "common/bytes.h"
#include "common/threads.h"
#include "core/tarnix_forms.h"
#include "io/atomic_output.h"
#include "io/progress.h"
#include "io/posix_io.h"

namespace {

using cli::kFailed;
using cli::kOk;
using cli::kUsage;
using Args = std::vector<std::string>;

std::string join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return text;
}

int cli_usage_error(const std::string& command, const std::string& message) {
  return cli::usage_error("sorvex-cli", command, message);
}

const std::vector<std::string> kForms = {"cascade", "var", "cbc"};
const std::vector<std::string> kSpeedTests = {"cascade", "var", "cbc", "keysetup", "aes", "aes-keysetup", "all"};

cli::OptionSpec threads_option(const char* help) { return {"--threads", "N", help}; }
const cli::OptionSpec kQuietOption{"-q,--quiet", "", "no progress line on standard error"};

// ---- selftest

int cmd_selftest() {
  TerminalWindow window;
  const bool passed = bench::run_self_tests(window, bench::startup_self_tests(), [](const bench::SelfTest& test, bool ok) {
    if (ok) std::printf("%s\n", bench::to_utf8(bench::self_test_passed_text(test)).c_str());
    io::flush_stdout();
  });
  window.finish(passed);
  return passed ? kOk : kFailed;
}

// ---- encrypt / decrypt

struct FileArgs {
  std::string file, key_file;
  bool have_file = false, have_key_file = false, empty_key = false, key_given = false, quiet = false;
  unsigned threads = 0;
};

// The key from the key file (standard input for "-") or the prompt, in `key`
// (reserved beforehand so that it never moves). False after printing why.
bool read_key(const std::string& command, const FileArgs& a, bool prompt, bool encrypting, std::wstring* key) {
  std::string error;
  if (!prompt) {
    if (bench::read_key_file(a.key_file == "-" ? "/dev/stdin" : a.key_file, key, &error)) return true;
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

int cmd_file(const std::string& command, const FileArgs& a) {
  if (a.key_given) {
    return cli_usage_error(command,
                           "the key is never taken from the command line (it would show in process lists and "
                           "shell history); use --key-file PATH or type it at the prompt");
  }
  if (!a.have_file) return cli_usage_error(command, "needs a FILE");
  const bool stdin_terminal = ::isatty(STDIN_FILENO) == 1;
  // "--key-file -" on a terminal is the prompt, which hides the key.
  const bool prompt = !a.have_key_file || (a.key_file == "-" && stdin_terminal);
  if (prompt && !stdin_terminal) {
    return cli_usage_error(command, "standard input is not a terminal: give the key with --key-file PATH");
  }
  std::wstring name;
  if (!bench::from_utf8(a.file, &name)) {
    std::fprintf(stderr, "sorvex-cli %s: the file name is not valid UTF-8\n", command.c_str());
    return kFailed;
  }
  const bool encrypting = command == "encrypt";
  const bench::FileDirection direction = encrypting ? bench::FileDirection::Encrypt : bench::FileDirection::Decrypt;

  // No file is encrypted or decrypted by a build whose known answers fail.
  std::wstring failed_test;
  if (!bench::self_tests_pass(bench::startup_self_tests(), &failed_test)) {
    TerminalWindow window;
    window.name_failures("sorvex-cli " + command);
    bench::refuse_file_command(window, failed_test);
    window.finish(false);
    return kFailed;
  }

  const bench::KeyMaterialGuard guard;
  std::wstring key;
  key.reserve(bench::kMaxKeyLineBytes + 1);
  if (!read_key(command, a, prompt, encrypting, &key)) return kFailed;

  TerminalWindow window(false, a.quiet);
  window.name_failures("sorvex-cli " + command);
  std::wstring notes;
  io::Progress progress(command, io::kBytes, 0, !a.quiet);
  const bench::FileResult result = bench::run_file_command(
      window, direction, name, &key, &notes, a.empty_key ? bench::EmptyKey::Allowed : bench::EmptyKey::Refused,
      a.threads, [&progress](uint64_t done, uint64_t total) {
        progress.set_total(total);
        progress.update(done);
      });
  progress.finish();
  bench::wipe_text(&key);
  const bool ok = result == bench::FileResult::Done;
  window.finish(ok);
  if (!notes.empty()) {
    io::flush_stdout();
    std::fprintf(stderr, "%s\n", bench::to_utf8(notes).c_str());
  }
  if (result == bench::FileResult::EmptyKey) {
    std::fprintf(stderr, "sorvex-cli %s: give --empty-key to encrypt under the empty key\n", command.c_str());
  }
  return ok ? kOk : kFailed;
}

// ---- bulk

struct BulkArgs {
  std::string form, output;
  bool have_form = false, have_output = false, have_size = false, forever = false, quiet = false;
  bench::BulkOptions options;
};

int cmd_bulk(BulkArgs a) {
  TARNIX_FORM form;
  if (!a.have_form) return cli_usage_error("bulk", "needs a FORM: cascade, var or cbc");
  if (!TARNIX_form_from_name(a.form.c_str(), &form))
    return cli_usage_error("bulk", "unknown FORM '" + a.form + "' (cascade, var or cbc)");
  if (a.have_output && a.output.empty()) return cli_usage_error("bulk", "--output needs a PATH or -");
  a.options.endless = a.forever;
  if (a.have_size && a.forever) return cli_usage_error("bulk", "--size and --forever exclude each other");
  // A long run into a log shows one progress line per GiB, not per MiB.
  if ((a.have_size || a.forever) && ::isatty(STDERR_FILENO) != 1) a.options.progress_bytes = 1ull << 30;

  const bool to_stdout = a.have_output && a.output == "-";
  if (to_stdout && ::isatty(STDOUT_FILENO) == 1) {
    std::fprintf(stderr, "sorvex-cli bulk: standard output is a terminal; pipe it into a program or use --output PATH\n");
    return kFailed;
  }
  TerminalWindow window(to_stdout, a.quiet);
  // On a terminal the bench's progress texts carry the share done, the rate
  // and the time left.
  window.measure_progress(io::kBytes, a.forever ? 0 : a.options.bytes);
  bool ok;
  if (to_stdout) ok = bench::bulk_encrypt_to_fd(window, form, STDOUT_FILENO, L"standard output", a.options);
  else if (a.have_output) ok = bench::bulk_encrypt_to_path(window, form, a.output, a.options);
  else ok = bench::bulk_encrypt_command(window, form, a.options);
  window.finish(ok);
  return ok ? kOk : kFailed;
}

// ---- speed

struct SpeedArgs {
  std::string test;
  bool have_test = false, quiet = false;
};

int cmd_speed(const SpeedArgs& a) {
  if (!a.have_test) return cli_usage_error("speed", "needs one TEST: cascade, var, cbc, keysetup, aes, aes-keysetup or all");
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
    if (a.test != "all" && a.test != entry.name) continue;
    found = true;
    TerminalWindow window(false, a.quiet);
    const bool ok = entry.run(window, env);
    window.finish(ok);
    all_ok = all_ok && ok;
  }
  if (!found) return cli_usage_error("speed", "unknown TEST '" + a.test + "'");
  return all_ok ? kOk : kFailed;
}

// ---- hash

struct HashArgs {
  std::string name;
  bool have_name = false;
  Args inputs;
};

int cmd_hash(HashArgs a) {
  if (!a.have_name) return cli_usage_error("hash", "needs a NAME: " + join(cli::hash_names()));
  if (!cli::make_hasher(a.name))
    return cli_usage_error("hash", "unknown NAME '" + a.name + "' (" + join(cli::hash_names()) + ")");
  if (a.inputs.empty()) a.inputs.push_back("-");
  int status = kOk;
  for (const std::string& input : a.inputs) {
    auto hasher = cli::make_hasher(a.name);
    int fd = STDIN_FILENO;
    if (input != "-") {
      fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        const int error = errno;
        io::flush_stdout();  // the error line comes after the digests printed before it
        std::fprintf(stderr, "sorvex-cli hash: %s: %s\n", input.c_str(), std::strerror(error));
        status = kFailed;
        continue;
      }
    }
    int error = 0;
    const bool ok = cli::hash_fd(*hasher, fd, &error);
    if (fd != STDIN_FILENO) ::close(fd);
    if (!ok) {
      io::flush_stdout();
      std::fprintf(stderr, "sorvex-cli hash: %s: %s\n", input.c_str(), std::strerror(error));
      status = kFailed;
      continue;
    }
    std::printf("%s  %s\n", hasher->hex_digest().c_str(), input.c_str());
  }
  return status;
}

// ---- cipher

struct CipherArgs {
  std::string name, op, key;
  Args blocks;
  int given = 0;
};

int cmd_cipher(const CipherArgs& a) {
  if (a.name.empty() || a.op.empty() || a.key.empty() || a.blocks.empty())
    return cli_usage_error("cipher", "needs NAME, encrypt or decrypt, KEYHEX and at least one BLOCKHEX");
  if (cli::cipher_key_lengths(a.name).empty()) {
    return cli_usage_error("cipher", "unknown NAME '" + a.name + "' (" + join(cli::cipher_names()) + ")");
  }
  if (a.op != "encrypt" && a.op != "decrypt")
    return cli_usage_error("cipher", "the operation is encrypt or decrypt, not '" + a.op + "'");
  const cli::CipherToolResult result = cli::run_cipher_tool(a.name, a.op == "encrypt", a.key, a.blocks);
  if (!result.ok) return cli_usage_error("cipher", result.error);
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
    int reason = failed && error != 0 ? error : errno;
    if (reason == 0) reason = io::stdout_error();
    std::fprintf(stderr, "sorvex-cli: write error on standard output%s%s\n", reason != 0 ? ": " : "",
                 reason != 0 ? std::strerror(reason) : "");
    _exit(kFailed);
  }
}

// The text after a help text's usage paragraph.
std::string after_usage(const std::string& help) {
  const std::string::size_type at = help.find("\n\n");
  return at == std::string::npos ? help : help.substr(at + 2);
}

std::string version_text() {
  const unsigned threads = sorvex::thread_count(0);
  const bool from_env = sorvex::omp_threads_from_text(std::getenv("OMP_NUM_THREADS")) > 0;
  return std::string("sorvex-cli ") + bench::version_string() + "\n" + bench::cpu_line() + "\nThreads: " +
         std::to_string(threads) + " by default (" +
         (from_env ? "OMP_NUM_THREADS" : "the CPUs this process may run on") + ")\n";
}

}  // namespace

// What the command line fills in, command by command.
struct Commands {
  FileArgs encrypt, decrypt;
  BulkArgs bulk;
  SpeedArgs speed;
  HashArgs hash;
  CipherArgs cipher;
  AnalyzeArgs analyze;
  AvalancheArgs avalanche;
  std::vector<std::string> evaluate_words;
};

void declare_file_commands(cli::CommandLine& line, FileArgs* encrypt_args, FileArgs* decrypt_args) {
  using cli::Completes;
  const std::string file_help =
      "Encrypts FILE into FILE_ENC, or decrypts FILE into FILE_DEC, with the chained\n"
      "cascade of the Sorvex cipher, exactly as the bench's file buttons do. The key\n"
      "is never taken from the command line: it is asked for without echo when\n"
      "standard input is a terminal, or read from the first line of the key file\n"
      "PATH (UTF-8, without its line end; '-' reads that line from standard input).\n"
      "The key may hold up to 127 characters, each at most U+00FF; an empty key\n"
      "encrypts only with --empty-key.\n"
      "\n"
      "The start-up self-tests run first; when one fails, nothing is written. The\n"
      "output is written to a new file in its folder that gets the output name only\n"
      "when complete (owner-only), so a failure, an interrupt or a kill leaves the\n"
      "previous file of that name as it was.\n"
      "\n"
      "Decryption runs on every CPU the process may use (OMP_NUM_THREADS sets\n"
      "another count), or on N threads with --threads N. Encryption chains each\n"
      "block to the one before; with two threads or more a second thread makes the\n"
      "selectors ahead of the chain, and --threads 1 keeps it on one core. The files\n"
      "are the same whatever the thread count.\n";
  for (auto* pair : {encrypt_args, decrypt_args}) {
    FileArgs& a = *pair;
    const bool enc = pair == encrypt_args;
    auto b = line.command(enc ? "encrypt" : "decrypt", "FILE",
                          enc ? "encrypt FILE into FILE_ENC" : "decrypt FILE into FILE_DEC", file_help,
                          {"encrypt", "decrypt"});
    b.positional({"FILE", Completes::Files}, &a.file, &a.have_file)
        .text({"--key-file", "PATH|-", "read the key from the first line of PATH (- for standard input)",
               Completes::Files},
              &a.key_file, &a.have_key_file);
    if (enc) b.flag({"--empty-key", "", "allow encrypting under the empty key"}, &a.empty_key);
    b.value(threads_option("threads of the work (default: every CPU the process may use)"),
            [&a](const std::string& v) { return cli::parse_threads(v, &a.threads); }, cli::threads_refusal())
        .flag(kQuietOption, &a.quiet)
        .value({"--key", "KEY", "", Completes::Nothing, {}, true},
               [&a](const std::string&) { return a.key_given = true; }, "");
  }

}

void declare_bulk(cli::CommandLine& line, BulkArgs* bulk) {
  using cli::Completes;
  line.command("bulk", "FORM", "encrypt 64 MiB (or more) of fixed plaintext for randomness tests",
               "Encrypts 64 MiB of fixed plaintext with the fixed, variable or chained\n"
               "cascade under the bench's fixed key, as the bench's bulk buttons do. Without\n"
               "--output the 67,108,864 bytes replace ~/rng_tests/sorvex.bin (the folder is\n"
               "created when missing); --output PATH writes them to PATH, and --output -\n"
               "to standard output, for example into a randomness tester:\n"
               "\n"
               "  sorvex-cli bulk cbc --output - | dieharder -g 200 -d 0\n"
               "  sorvex-cli bulk cascade --forever -o - | dieharder -g 200 -a\n"
               "\n"
               "--size BYTES writes the first BYTES bytes of the same stream instead (K, M\n"
               "and G multiply by 2^10, 2^20 and 2^30), --forever never stops. Past 2^32\n"
               "blocks the counter plaintext carries the block number's upper half in its\n"
               "bytes 4 to 7. The fixed and variable cascades run on every CPU the process\n"
               "may use, or on N threads with --threads N; the chained one runs its stages\n"
               "on one core and, with two threads or more, makes its selectors ahead on a\n"
               "second one (which also writes the megabyte before). The bytes are the same\n"
               "whatever the thread count.\n"
               "\n"
               "A regular output file is replaced only once the new one is complete; a FIFO\n"
               "or device is written directly. Progress goes to standard error (on a\n"
               "terminal with the share done, the rate and the time left; otherwise one\n"
               "line per MiB, or for --size and --forever once per GiB).\n")
      .positional({"FORM", Completes::Words, kForms, true}, &bulk->form, &bulk->have_form)
      .text({"-o,--output", "PATH|-", "write the bytes to PATH, or to standard output for -", Completes::Files},
            &bulk->output, &bulk->have_output)
      .value({"--size", "BYTES", "write the first BYTES bytes of the stream (K, M, G suffixes)"},
             [bulk](const std::string& v) { return bulk->have_size = cli::parse_size(v, &bulk->options.bytes); },
             "--size needs a positive number of bytes (K, M and G suffixes allowed)")
      .flag({"--forever", "", "never stop (into a pipe or device)"}, &bulk->forever)
      .value(threads_option("threads of the fixed and variable cascades"),
             [bulk](const std::string& v) { return cli::parse_threads(v, &bulk->options.threads); },
             cli::threads_refusal())
      .flag(kQuietOption, &bulk->quiet);

}

// Every command and its options, declared once: the parser, the help texts,
// the completion and the manual page come from these.
void declare_commands(cli::CommandLine& line, Commands* c) {
  using cli::Completes;
  line.command("selftest", "", "run the 22 start-up known-answer tests",
               "Runs the known-answer tests of every hash function, every block cipher and\n"
               "the Sorvex cipher in the bench's start-up order, one line per test. The first\n"
               "failure prints its message and stops. Exit status 0 only when all pass.\n");

  declare_file_commands(line, &c->encrypt, &c->decrypt);
  declare_bulk(line, &c->bulk);
  line.command("speed", "TEST", "time the cipher, its key setup, or AES",
               "  cascade       64 MiB through TARNIX_encrypt_cascade\n"
               "  var           64 MiB through TARNIX_encrypt_max_var_cascade\n"
               "  cbc           64 MiB through TARNIX_CBC_encrypt_cascade\n"
               "  keysetup      1000 key setups at complexity 256, 100 at 65535\n"
               "  aes           256 MiB through AES-256\n"
               "  aes-keysetup  10,000,000 AES-256 key setups\n"
               "  all           all of them in this order\n"
               "\n"
               "Results go to standard output, the waiting texts to standard error.\n")
      .positional({"TEST", Completes::Words, kSpeedTests, true}, &c->speed.test, &c->speed.have_test)
      .flag(kQuietOption, &c->speed.quiet);

  line.command("hash", "NAME [FILE...]", "hash files or standard input", cli::hash_tool_help())
      .positional({"NAME", Completes::Words, cli::hash_names()}, &c->hash.name, &c->hash.have_name)
      .positionals({"FILE", Completes::Files, {}, false, true}, &c->hash.inputs);

  line.command("cipher", "NAME OP KEY BLOCK...", "encrypt or decrypt single blocks", cli::cipher_tool_help())
      .positional({"NAME", Completes::Words, cli::cipher_names()}, &c->cipher.name)
      .positional({"OP", Completes::Words, {"encrypt", "decrypt"}, true}, &c->cipher.op)
      .positional({"KEYHEX"}, &c->cipher.key)
      .positionals({"BLOCKHEX"}, &c->cipher.blocks);

  declare_analyze(line, &c->analyze);
  declare_avalanche(line, &c->avalanche);

  line.own_parser_command("evaluate", "NIST's nine data categories over many keys, beside AES", kEvaluateCmdHelp,
                          &c->evaluate_words);

  line.command("paths", "", "the implementations of each primitive and the one in use",
               after_usage(bench::kPathsHelp));

}

// The answers that need no command to run: the main help, the completion's
// candidates, --help of a command and --version. True when one was given,
// with the exit status in *status.
bool answer_without_running(const cli::CommandLine& line, const std::vector<std::string>& args, int* status) {
  *status = kOk;
  if (args.empty()) {
    std::fputs(line.main_help().c_str(), stderr);
    *status = kUsage;
    return true;
  }
  // Hidden: the shell completion script asks for the candidates of a word.
  if (args[0] == "--complete") {
    std::fputs(line.completions(Args(args.begin() + 1, args.end())).c_str(), stdout);
    return true;
  }
  // --help anywhere before "--" shows the help of the command, if any.
  const cli::CommandSpec* named = nullptr;
  bool named_first = false;
  for (const std::string& a : args) {
    if (a == "--") break;
    if (!named && !named_first && a.size() > 0 && a[0] != '-') {
      named = line.find(a);
      named_first = true;
      if (a == "help") {
        std::fputs(line.main_help().c_str(), stdout);
        return true;
      }
    }
    if (a == "--help" || a == "-h") {
      if (named_first && !named) break;  // an unknown command: the parser says so
      std::fputs((named ? line.help(*named) : line.main_help()).c_str(), stdout);
      return true;
    }
    if (a == "--version" && !named_first) {
      std::fputs(version_text().c_str(), stdout);
      return true;
    }
  }
  return false;
}

int run_command(const std::string& name, Commands& c) {
  if (name == "selftest") return cmd_selftest();
  if (name == "encrypt") return cmd_file(name, c.encrypt);
  if (name == "decrypt") return cmd_file(name, c.decrypt);
  if (name == "bulk") return cmd_bulk(c.bulk);
  if (name == "speed") return cmd_speed(c.speed);
  if (name == "hash") return cmd_hash(c.hash);
  if (name == "cipher") return cmd_cipher(c.cipher);
  if (name == "analyze") return run_analyze(c.analyze);
  if (name == "avalanche") return run_avalanche(c.avalanche);
  if (name == "evaluate") return cmd_evaluate(c.evaluate_words);
  return std::fputs(bench::paths_report().c_str(), stdout) < 0 ? kFailed : kOk;
}

int main(int argc, char** argv) {
  io::prepare_process();
  std::atexit(close_stdout_at_exit);
  cli::CommandLine line("sorvex-cli", "The Sorvex cipher test bench from a terminal.",
                        "Run 'sorvex-cli COMMAND --help' for the options of a command.\n"
                        "Exit status: 0 success, 1 the command failed, 2 a wrong command line.\n");

  Commands commands;
  declare_commands(line, &commands);

  const std::vector<std::string> args(argv + 1, argv + argc);
  int status = kOk;
  if (answer_without_running(line, args, &status)) return status;
  const cli::CommandSpec* command = line.parse(argc, argv, &status);
  if (command == nullptr) return status;

  std::string refusal;
  if (!bench::path_settings_ok(&refusal)) {
    std::fprintf(stderr, "sorvex-cli: %s\n", refusal.c_str());
    return kUsage;
  }
  return run_command(command->name, commands);
}
