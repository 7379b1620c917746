// SPDX-License-Identifier: BSD-2-Clause
// sorvex-cli: the built binary's main paths, errors and exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <sched.h>

#include <chrono>
#include <functional>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bulk.h"
#include "bench/file_crypt.h"
#include "bench/text.h"
#include "cli/tools.h"
#include "common/threads.h"
#include "io/progress.h"
#include "test_bench_window.h"
#include "test_child.h"
#include "test_temp_outputs.h"
#ifdef SORVEX_HAVE_PEERS
#include "peer_cli_hash.h"
#endif

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct CliRun {
  int status = -1;
  std::string out, err;
};

struct Cli : ::testing::Test {
  std::string dir;
  void SetUp() override {
    char pattern[] = "/tmp/sorvex-cli-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string path(const std::string& name) const { return dir + "/" + name; }

  // Runs the binary with HOME set to the test folder; standard input is
  // `input` (never a terminal), standard output goes to `out_path` when given.
  CliRun run(const std::vector<std::string>& args, const std::string& input = "", const std::string& out_path = "",
             const std::function<void()>& in_child = nullptr) {
    const std::string in_file = path(".stdin"), out_file = out_path.empty() ? path(".stdout") : out_path,
                      err_file = path(".stderr");
    write_file(in_file, input);
    const pid_t child = fork();
    if (child == 0) {
      dup2(open(in_file.c_str(), O_RDONLY), 0);
      dup2(open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      dup2(open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      setenv("HOME", dir.c_str(), 1);
      if (in_child) in_child();
      std::vector<char*> argv{const_cast<char*>(SORVEX_CLI_PATH)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(SORVEX_CLI_PATH, argv.data());
      _exit(127);
    }
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    CliRun r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (out_path.empty()) r.out = read_file(out_file);
    r.err = read_file(err_file);
    return r;
  }
};

TEST_F(Cli, VersionHelpAndUnknownCommands) {
  CliRun version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("sorvex-cli 1.0.0.1\nCPU: ", 0), 0u) << version.out;

  CliRun help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: sorvex-cli", 0), 0u);

  for (const std::string command : {"selftest", "encrypt", "decrypt", "bulk", "speed", "hash", "cipher", "paths"}) {
    CliRun r = run({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_EQ(r.out.rfind("Usage: sorvex-cli ", 0), 0u) << command;
    EXPECT_NE(r.out.find("sorvex-cli " + command), std::string::npos) << command;
  }

  CliRun none = run({});
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("Usage:"), std::string::npos);
  CliRun unknown = run({"frobnicate"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("unknown command 'frobnicate'"), std::string::npos);
}

// The help texts of the two tools are written from the tools' tables.
TEST_F(Cli, ToolHelpNamesEveryHashAndEveryCipherWithItsKeyLengths) {
  auto one_line = [](std::string text) {
    for (char& c : text) if (c == '\n') c = ' ';
    return text;
  };
  const std::string hash_help = one_line(run({"hash", "--help"}).out);
  for (const std::string& name : cli::hash_names()) {
    EXPECT_NE(hash_help.find(" " + name), std::string::npos) << name;
  }
  const std::string cipher_help = run({"cipher", "--help"}).out;
  for (const std::string& name : cli::cipher_names()) {
    EXPECT_NE(cipher_help.find(name + " " + cli::cipher_key_lengths(name)), std::string::npos) << name;
  }
}

TEST_F(Cli, SelftestPrintsEveryTestInOrder) {
  CliRun r = run({"selftest"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> passed;
  for (const std::string& line : lines_of(r.out)) {
    if (line.size() > 12 && line.compare(line.size() - 12, 12, " test passed") == 0) passed.push_back(line);
  }
  const std::vector<std::string> expected = {
      "SHA-1", "SHA-256", "RIPEMD-128", "RIPEMD-160", "RIPEMD-256", "RIPEMD-320", "MD5", "Tiger 128",
      "Tiger 160", "Tiger 192", "HAVAL 160", "HAVAL 256", "Whirlpool (512bit)", "Twofish", "AES Rijndael",
      "Serpent", "CAST-256", "Camellia", "RC6", "SEED", "Anubis", "Sorvex"};
  ASSERT_EQ(passed.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(passed[i], expected[i] + " test passed");
  EXPECT_EQ(lines_of(r.out).back(), "Ready with testing all base ciphers and compression functions.");
  EXPECT_EQ(run({"selftest", "extra"}).status, 2);
}

// The key file's first line is UTF-8; its characters become Latin-1 key
// bytes exactly as the bench's key field would give them.
TEST_F(Cli, EncryptAndDecryptThroughAKeyFile) {
  std::string plain(1000, '\0');
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 7);
  write_file(path("doc.bin"), plain);
  write_file(path("twin.bin"), plain);
  write_file(path("key.txt"), "p\xC3\xA4ssw\xC3\xB6rd\r\nsecond line\n");

  CliRun enc = run({"encrypt", path("doc.bin"), "--key-file", path("key.txt")});
  EXPECT_EQ(enc.status, 0) << enc.err;
  EXPECT_EQ(enc.out, "Ready with encrypting a file using the Sorvex cipher.\n");
  EXPECT_EQ(enc.err, "Reading and encrypting file ..\n");
  const std::string ciphertext = read_file(path("doc.bin_ENC"));
  EXPECT_EQ(ciphertext.size(), 8u + 1008u);

  RecordingWindow window;
  std::wstring key = L"p\u00e4ssw\u00f6rd";
  ASSERT_EQ(bench::run_file_command(window, bench::FileDirection::Encrypt, bench::widen_latin1(path("twin.bin")), &key),
            bench::FileResult::Done);
  EXPECT_EQ(read_file(path("twin.bin_ENC")), ciphertext);

  CliRun dec = run({"decrypt", path("doc.bin_ENC"), "--key-file=" + path("key.txt")});
  EXPECT_EQ(dec.status, 0) << dec.err;
  EXPECT_EQ(dec.out, "Ready with decrypting a file using the Sorvex cipher.\n");
  EXPECT_EQ(read_file(path("doc.bin_ENC_DEC")), plain);
}

TEST_F(Cli, FileCommandErrors) {
  write_file(path("plain.bin"), "hello");
  write_file(path("key.txt"), "375\n");
  write_file(path("wide-key.txt"), "\xC4\x80" "B\n");  // U+0100
  write_file(path("bad-key.txt"), "\xFF\xFE\n");
  write_file(path("damaged"), std::string(20, '\0'));
  write_file(path("empty-key.txt"), "");
  write_file(path("newline-key.txt"), "\r\n");
  write_file(path("bom-key.txt"), "\xEF\xBB\xBF\n");
  write_file(path("long-key.txt"), std::string(128, 'k') + "\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_part;
  };
  const Case cases[] = {
      // The bench's two-line texts as one error line of the command.
      {{"encrypt", path("missing"), "--key-file", path("key.txt")}, 1,
       "\nsorvex-cli encrypt: Could not open plaintext file: No such file or directory.\n"},
      {{"decrypt", path("missing"), "--key-file", path("key.txt")}, 1,
       "\nsorvex-cli decrypt: Could not open ciphertext file: No such file or directory.\n"},
      {{"decrypt", path("damaged"), "--key-file", path("key.txt")}, 1, "damaged or truncated"},
      {{"encrypt", path("plain.bin"), "--key-file", path("wide-key.txt")}, 1, "only hold characters up to U+00FF"},
      {{"encrypt", path("plain.bin"), "--key-file", path("bad-key.txt")}, 1, "is not UTF-8 text"},
      {{"encrypt", path("plain.bin"), "--key-file", path("no-such-key")}, 1, "cannot open the key file"},
      {{"encrypt", path("plain.bin"), "--key-file", path("empty-key.txt")}, 1, "The key is empty; nothing was written.\n"},
      {{"encrypt", path("plain.bin"), "--key-file", path("newline-key.txt")}, 1, "give --empty-key"},
      {{"encrypt", path("plain.bin"), "--key-file", path("bom-key.txt")}, 1, "The key is empty"},
      {{"encrypt", path("plain.bin"), "--key-file", path("long-key.txt")}, 1, "key too long"},
      {{"encrypt", path("plain.bin"), "--key-file", "/dev/zero"}, 1, "key too long"},
      {{"encrypt", dir, "--key-file", path("key.txt")}, 1, "encrypt: Could not open plaintext file: Is a directory.\n"},
      {{"encrypt", path("plain.bin")}, 2, "--key-file"},
      {{"encrypt", path("plain.bin"), "--key", "375"}, 2, "never taken from the command line"},
      {{"encrypt", "--key-file", path("key.txt")}, 2, "needs a FILE"},
      {{"decrypt", path("a"), path("b"), "--key-file", path("key.txt")}, 2, "takes one FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.err_part);
    CliRun r = run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(exists(path("plain.bin_ENC")));
  EXPECT_FALSE(exists(path("damaged_DEC")));

  // The empty key encrypts when asked for, and always decrypts.
  CliRun enc = run({"encrypt", path("plain.bin"), "--key-file", path("bom-key.txt"), "--empty-key"});
  EXPECT_EQ(enc.status, 0) << enc.err;
  CliRun dec = run({"decrypt", path("plain.bin_ENC"), "--key-file", path("empty-key.txt")});
  EXPECT_EQ(dec.status, 0) << dec.err;
  EXPECT_EQ(read_file(path("plain.bin_ENC_DEC")), "hello");
}

// Warnings of a decryption that succeeded go to standard error after the
// result line on standard output.
TEST_F(Cli, WarningsFollowTheResultOnStandardError) {
  write_file(path("p"), "plain");
  write_file(path("key.txt"), "375\n");
  ASSERT_EQ(run({"encrypt", path("p"), "--key-file", path("key.txt")}).status, 0);
  write_file(path("p_ENC"), read_file(path("p_ENC")) + std::string(16, 'x'));
  CliRun r = run({"decrypt", path("p_ENC"), "--key-file", path("key.txt")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Ready with decrypting a file using the Sorvex cipher.\n");
  EXPECT_EQ(r.err, "Reading and decrypting file ..\n"
                   "Warning: 1 trailing block(s) beyond the length header's 5 bytes ignored.\n");
  EXPECT_EQ(read_file(path("p_ENC_DEC")), "plain");
}

// SIGINT, SIGTERM and SIGHUP while a file is decrypted: the process ends by
// the signal, the temporary output is gone and the previous output file of
// that name is as it was. The decryption runs on two threads over four of its
// 4 MiB passes: the first pass is written while the second is decrypted, which
// leaves the signal most of the run (on every core the whole run can end
// between two looks at the temporary file).
TEST_F(Cli, SignalsDuringTheWorkLeaveThePreviousOutput) {
  const std::string big = path("big");
  write_file(big, std::string(16 << 20, 'b'));
  write_file(path("key.txt"), "375\n");
  ASSERT_EQ(run({"encrypt", big, "--key-file", path("key.txt")}).status, 0);
  auto temp_files = [&] { return temp_outputs_in(dir); };
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    write_file(big + "_ENC_DEC", "previous");
    const pid_t child = start_quiet(
        SORVEX_CLI_PATH, {"decrypt", big + "_ENC", "--key-file", path("key.txt"), "--threads", "2"});
    // Once the new output has data, the work is under way.
    const bool under_way = new_output_under_way(child, dir, 5000);
    kill(child, signal_number);
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    EXPECT_TRUE(under_way);
    ASSERT_TRUE(WIFSIGNALED(wstatus)) << "the run ended before the signal: make the file larger";
    EXPECT_EQ(WTERMSIG(wstatus), signal_number);
    EXPECT_EQ(read_file(big + "_ENC_DEC"), "previous");
    EXPECT_TRUE(temp_files().empty());
  }
}

// The key prompt on a terminal (a pseudo-terminal here) behaves as getpass
// does: no echo while the key is typed, the echo back while the process is
// stopped by Ctrl-Z and off again once it continues, and back for good when
// SIGQUIT ends the process.
struct Prompt {
  int master = -1, slave = -1;
  pid_t child = -1;
  std::string seen;

  bool start(const std::vector<std::string>& args) {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
    child = fork();
    if (child == 0) {
      setpgid(0, 0);  // a job of its own that SIGTSTP stops
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      std::vector<char*> argv{const_cast<char*>(SORVEX_CLI_PATH)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(SORVEX_CLI_PATH, argv.data());
      _exit(127);
    }
    return child > 0;
  }
  ~Prompt() {
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  // Reads the terminal's output until `text` has shown (at most 10 s).
  bool wait_for(const std::string& text) {
    for (int i = 0; i < 1000 && seen.find(text) == std::string::npos; ++i) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 10) > 0) {
        char buffer[256];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) seen.append(buffer, static_cast<size_t>(n));
      }
    }
    return seen.find(text) != std::string::npos;
  }
  bool echo() const {
    termios t{};
    tcgetattr(slave, &t);
    return (t.c_lflag & ECHO) != 0;
  }
  // Waits (at most 5 s) until the echo is as wanted.
  bool echo_becomes(bool wanted) const {
    for (int i = 0; i < 500 && echo() != wanted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return echo() == wanted;
  }
  void type(const std::string& text) { ASSERT_EQ(write(master, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  int wait_exit() {
    int wstatus = 0;
    waitpid(child, &wstatus, 0);
    child = -1;
    return wstatus;
  }
};

TEST_F(Cli, KeyPromptHidesTheKeyAsGetpassDoes) {
  write_file(path("doc"), "typed key");
  {
    Prompt prompt;
    ASSERT_TRUE(prompt.start({"encrypt", path("doc")}));
    ASSERT_TRUE(prompt.wait_for("Key: ")) << prompt.seen;
    EXPECT_TRUE(prompt.echo_becomes(false));
    kill(prompt.child, SIGTSTP);
    int wstatus = 0;
    ASSERT_EQ(waitpid(prompt.child, &wstatus, WUNTRACED), prompt.child);
    EXPECT_TRUE(WIFSTOPPED(wstatus));
    EXPECT_TRUE(prompt.echo());  // the shell's terminal, while stopped
    kill(prompt.child, SIGCONT);
    EXPECT_TRUE(prompt.echo_becomes(false));
    prompt.type("s3cret\n");
    ASSERT_TRUE(prompt.wait_for("Repeat the key: ")) << prompt.seen;
    EXPECT_FALSE(prompt.echo());
    prompt.type("s3cret\n");
    ASSERT_TRUE(prompt.wait_for("Ready with encrypting a file using the Sorvex cipher.")) << prompt.seen;
    const int status = prompt.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(prompt.seen.find("s3cret"), std::string::npos);
    EXPECT_TRUE(prompt.echo());
  }
  {
    Prompt prompt;
    ASSERT_TRUE(prompt.start({"decrypt", path("doc_ENC")}));
    ASSERT_TRUE(prompt.wait_for("Key: ")) << prompt.seen;
    EXPECT_TRUE(prompt.echo_becomes(false));
    kill(prompt.child, SIGQUIT);
    const int status = prompt.wait_exit();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGQUIT);
    EXPECT_TRUE(prompt.echo());
    EXPECT_FALSE(exists(path("doc_ENC_DEC")));
  }
}

// The bench's bulk file under HOME, and the same bytes on standard output.
TEST_F(Cli, BulkToStandardOutputEqualsTheBulkFile) {
  CliRun file_run = run({"bulk", "var"});
  EXPECT_EQ(file_run.status, 0) << file_run.err;
  EXPECT_EQ(file_run.out, "Ready with encrypting 64Mbyte using TARNIX_encrypt_max_var_cascade().\n");
  const std::vector<std::string> progress = lines_of(file_run.err);
  ASSERT_EQ(progress.size(), 65u);  // the start text and 64 progress texts, each a line
  EXPECT_EQ(progress[0], "Encrypting 64Mbyte using TARNIX_encrypt_max_var_cascade() ..");
  EXPECT_EQ(progress[64], "QUILLON Test: 67108864 bytes written");
  const std::string file = read_file(dir + "/rng_tests/sorvex.bin");
  ASSERT_EQ(file.size(), 67108864u);

  CliRun pipe_run = run({"bulk", "var", "--output", "-"}, "", path("stream.bin"));
  EXPECT_EQ(pipe_run.status, 0) << pipe_run.err;
  EXPECT_EQ(lines_of(pipe_run.err).back(), "Ready with encrypting 64Mbyte using TARNIX_encrypt_max_var_cascade().");
  EXPECT_TRUE(read_file(path("stream.bin")) == file);

  // The first BYTES bytes of the same stream, on any thread count, and the
  // start of an endless one.
  CliRun sized = run({"bulk", "var", "--size", "1M", "--threads", "3", "--output", path("sized.bin")});
  EXPECT_EQ(sized.status, 0) << sized.err;
  EXPECT_EQ(sized.out, "Ready with encrypting 1048576 bytes using TARNIX_encrypt_max_var_cascade().\n");
  EXPECT_EQ(lines_of(sized.err).front(), "Encrypting 1048576 bytes using TARNIX_encrypt_max_var_cascade() ..");
  EXPECT_TRUE(read_file(path("sized.bin")) == file.substr(0, 1048576));
  CliRun odd = run({"bulk", "var", "--size=1048593", "--threads=1", "--output", path("odd.bin")});
  EXPECT_EQ(odd.status, 0) << odd.err;
  EXPECT_TRUE(read_file(path("odd.bin")) == file.substr(0, 1048593));
  const std::string endless = std::string("'") + SORVEX_CLI_PATH + "' bulk var --forever --output - 2>/dev/null | head -c 3000017 > '" +
                              path("endless.bin") + "'";
  EXPECT_EQ(std::system(endless.c_str()), 0);
  EXPECT_TRUE(read_file(path("endless.bin")) == file.substr(0, 3000017));
}

TEST_F(Cli, BulkErrors) {
  EXPECT_EQ(run({"bulk"}).status, 2);
  CliRun form = run({"bulk", "ecb"});
  EXPECT_EQ(form.status, 2);
  EXPECT_NE(form.err.find("unknown FORM 'ecb'"), std::string::npos);
  EXPECT_EQ(run({"bulk", "cbc", "--output"}).status, 2);
  for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
           {"--size", "0"}, {"--size", "12X"}, {"--size", "17179869184G"}, {"--size"}, {"--threads", "0"},
           {"--threads", "two"}, {"--size", "1M", "--forever"}}) {
    std::vector<std::string> line{"bulk", "cascade"};
    line.insert(line.end(), wrong.begin(), wrong.end());
    EXPECT_EQ(run(line).status, 2) << line.back();
  }
  EXPECT_EQ(run({"decrypt", "x", "--threads", "0"}).status, 2);
  CliRun missing = run({"bulk", "cbc", "--output", "/nonexistent-folder/x.bin"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Could not create the bulk output file /nonexistent-folder/x.bin (No such file or directory).\n");
  // An endless stream never completes a regular file: refused before any byte,
  // leaving neither the file nor a temporary one.
  CliRun endless = run({"bulk", "cascade", "--forever", "--output", path("endless.bin")});
  EXPECT_EQ(endless.status, 1);
  EXPECT_NE(endless.err.find("An endless stream cannot go into"), std::string::npos) << endless.err;
  EXPECT_FALSE(exists(path("endless.bin")));
  EXPECT_TRUE(temp_outputs_in(dir).empty());
}

TEST_F(Cli, SpeedRunsTheTimingCommands) {
  CliRun aes = run({"speed", "aes"});
  EXPECT_EQ(aes.status, 0) << aes.err;
  EXPECT_EQ(aes.err, "Encrypting 256 Mbyte using AES Rijndael. Please wait ...\n");
  // The printed rate is 2,048,000 / t for the printed t.
  const std::string prefix = "Time to encrypt 256 Mbyte using AES Rijndael: ";
  ASSERT_EQ(aes.out.rfind(prefix, 0), 0u) << aes.out;
  const long long ms = std::stoll(aes.out.substr(prefix.size()));
  char rate[64];
  std::snprintf(rate, sizeof rate, "%e", 2048000.0 / static_cast<double>(ms));
  EXPECT_EQ(aes.out, prefix + std::to_string(ms) + " milliseconds => " + rate + " Mbit/s\n");
  EXPECT_EQ(run({"speed"}).status, 2);
  CliRun unknown = run({"speed", "turbo"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("unknown TEST 'turbo'"), std::string::npos);
}

// Each hash on a message whose digest is published (the self-tests' vectors),
// read from standard input.
TEST_F(Cli, HashOfStandardInputMatchesPublishedDigests) {
  struct Case {
    const char* name;
    const char* message;
    const char* digest;
  };
  const Case cases[] = {
      {"sha1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"sha256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"md5", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"ripemd128", "abc", "c14a12199c66e4ba84636b0f69144c77"},
      {"ripemd160", "abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
      {"ripemd256", "abc", "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
      {"ripemd320", "abc", "de4c01b3054f8930a79d09ae738e92301e5a17085beffdc1b8d116713e74f82fa942d64cdbc4682d"},
      {"tiger128", "abc", "f258c1e88414ab2a527ab541ffc5b8bf"},
      {"tiger160", "abc", "f258c1e88414ab2a527ab541ffc5b8bf935f7b95"},
      {"tiger", "", "24f0130c63ac933216166e76b1bb925ff373de2d49584e7a"},
      {"haval160", "a", "4da08f514a7275dbc4cece4a347385983983a830"},
      {"haval256", "abcdefghijklmnopqrstuvwxyz", "72fad4bde1da8c8332fb60561a780e7f504f21547b98686824fc33fc796afa76"},
      {"whirlpool", "abc",
       "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b5"
       "82d225292076d4eef5"},
  };
  ASSERT_EQ(std::size(cases), cli::hash_names().size());
  for (const Case& c : cases) {
    CliRun r = run({"hash", c.name}, c.message);
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out, std::string(c.digest) + "  -\n") << c.name;
  }
}

#ifdef SORVEX_HAVE_PEERS
TEST_F(Cli, HashOfFilesMatchesOpenSsl) {
  std::mt19937 rng(20240611);
  std::vector<std::string> files, contents;
  for (size_t size : {0, 1, 55, 56, 64, 1000, 65536, 65537, 300001}) {
    std::string data(size, '\0');
    for (char& ch : data) ch = static_cast<char>(rng());
    files.push_back(path("f" + std::to_string(size)));
    contents.push_back(data);
    write_file(files.back(), data);
  }
  for (const auto& [ours, theirs] : {std::pair<const char*, const char*>{"sha256", "SHA256"}, {"md5", "MD5"}, {"sha1", "SHA1"}}) {
    std::vector<std::string> args{"hash", ours};
    args.insert(args.end(), files.begin(), files.end());
    args.push_back("-");
    CliRun r = run(args, contents[5]);
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), files.size() + 1);
    for (size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(lines[i], peer::openssl_hex_digest(theirs, contents[i]) + "  " + files[i]) << ours;
    }
    EXPECT_EQ(lines.back(), peer::openssl_hex_digest(theirs, contents[5]) + "  -");
  }
}
#endif

// Output that cannot be written is a failure with a message, and the error
// lines of hash come in order with the digests.
TEST_F(Cli, StandardOutputFailuresAndTheOrderOfHashErrors) {
  write_file(path("a"), "abc");
  struct stat st;
  if (stat("/dev/full", &st) == 0 && S_ISCHR(st.st_mode)) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"hash", "sha256", path("a")}, {"--version"}, {"cipher", "aes", "encrypt",
          std::string(32, '0'), std::string(32, '0')}}) {
      CliRun r = run(args, "", "/dev/full");
      EXPECT_EQ(r.status, 1) << args[0];
      EXPECT_EQ(r.err, "sorvex-cli: write error on standard output: No space left on device\n") << args[0];
    }
  }
  const std::string merged = path("merged");
  const std::string command = std::string(SORVEX_CLI_PATH) + " hash sha256 '" + path("a") + "' '" + path("missing") +
                              "' '" + path("a") + "' > '" + merged + "' 2>&1";
  EXPECT_NE(std::system(command.c_str()), 0);
  const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  " + path("a");
  EXPECT_EQ(read_file(merged),
            digest + "\nsorvex-cli hash: " + path("missing") + ": No such file or directory\n" + digest + "\n");
}

TEST_F(Cli, HashErrors) {
  write_file(path("a"), "abc");
  CliRun r = run({"hash", "sha256", path("missing"), path("a")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "sorvex-cli hash: " + path("missing") + ": No such file or directory\n");
  EXPECT_EQ(r.out, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad  " + path("a") + "\n");
  CliRun folder = run({"hash", "md5", dir});
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.err.find("Is a directory"), std::string::npos);
  EXPECT_EQ(run({"hash"}).status, 2);
  CliRun unknown = run({"hash", "sha3"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("unknown NAME 'sha3'"), std::string::npos);
}

// Published known answers, both directions, several blocks per call.
TEST_F(Cli, CipherMatchesPublishedVectors) {
  struct Case {
    const char* name;
    const char* key;
    const char* plain;
    const char* cipher;
  };
  const Case cases[] = {
      // FIPS 197, Appendix C
      {"aes", "000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"aes", "000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
       "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"aes", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
       "8ea2b7ca516745bfeafc49904b496089"},
      // RFC 3713, Appendix A
      {"camellia", "0123456789abcdeffedcba9876543210", "0123456789abcdeffedcba9876543210", "67673138549669730857065648eabe43"},
      {"camellia", "0123456789abcdeffedcba98765432100011223344556677", "0123456789abcdeffedcba9876543210",
       "b4993401b3e996f84ee5cee7d79b09b9"},
      {"camellia", "0123456789abcdeffedcba987654321000112233445566778899aabbccddeeff", "0123456789abcdeffedcba9876543210",
       "9acc237dff16d76c20ef7c919e3a7509"},
      // NESSIE Serpent set 1, vector 0
      {"serpent", "00000000000000000000000000000000", "00000000000000000000000000000000", "3620b17ae6a993d09618b8768266bae9"},
      // RFC 4269, Appendix B.1
      {"seed", "00000000000000000000000000000000", "000102030405060708090a0b0c0d0e0f", "5ebac6e0054e166819aff1cc6d346cdb"},
      // Twofish paper, 128-bit key, first vector
      {"twofish", "00000000000000000000000000000000", "00000000000000000000000000000000", "9f589f5cf6122c32b6bfec2f2ae8c35a"},
      // RC6 submission, all-zero 128-bit vector
      {"rc6", "00000000000000000000000000000000", "00000000000000000000000000000000", "8fc3a53656b1f778c129df4e9848a41e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.key);
    CliRun enc = run({"cipher", c.name, "encrypt", c.key, c.plain, c.cipher});
    EXPECT_EQ(enc.status, 0) << enc.err;
    const std::vector<std::string> out = lines_of(enc.out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], c.cipher);
    CliRun dec = run({"cipher", c.name, "decrypt", c.key, c.cipher});
    EXPECT_EQ(dec.out, std::string(c.plain) + "\n");
  }
}

// Every key length of every cipher: decryption inverts encryption, and
// different keys give different blocks.
TEST(CipherTool, EveryKeyLengthRoundTrips) {
  std::mt19937 rng(7);
  auto random_hex = [&](size_t bytes) {
    std::vector<uint8_t> b(bytes);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return bench::to_hex(b.data(), b.size());
  };
  const std::vector<std::pair<std::string, std::vector<size_t>>> lengths = {
      {"aes", {16, 24, 32}}, {"twofish", {16}}, {"camellia", {16, 24, 32}}, {"rc6", {16, 24, 32}},
      {"seed", {16}},        {"anubis", {16}},  {"cast256", {16, 20, 24, 28, 32}},
      {"serpent", {1, 2, 3, 4, 5, 8, 15, 16, 17, 20, 24, 31, 32}},
  };
  ASSERT_EQ(lengths.size(), cli::cipher_names().size());
  for (const auto& [name, sizes] : lengths) {
    for (size_t size : sizes) {
      SCOPED_TRACE(name + " " + std::to_string(size));
      const std::vector<std::string> blocks = {random_hex(16), random_hex(16)};
      const std::string key = random_hex(size);
      const cli::CipherToolResult enc = cli::run_cipher_tool(name, true, key, blocks);
      ASSERT_TRUE(enc.ok) << enc.error;
      EXPECT_NE(enc.blocks[0], blocks[0]);
      const cli::CipherToolResult other = cli::run_cipher_tool(name, true, random_hex(size), blocks);
      EXPECT_NE(other.blocks[0], enc.blocks[0]);
      const cli::CipherToolResult dec = cli::run_cipher_tool(name, false, key, enc.blocks);
      ASSERT_TRUE(dec.ok);
      EXPECT_EQ(dec.blocks, blocks);
    }
  }
}

TEST_F(Cli, CipherErrors) {
  const std::string key16(32, '0'), block(32, '0');
  struct Case {
    std::vector<std::string> args;
    std::string err_part;
  };
  const Case cases[] = {
      {{"cipher", "des", "encrypt", key16, block}, "unknown NAME 'des'"},
      {{"cipher", "aes", "scramble", key16, block}, "encrypt or decrypt"},
      {{"cipher", "aes", "encrypt", "00zz", block}, "not hexadecimal"},
      {{"cipher", "aes", "encrypt", "000", block}, "not hexadecimal"},
      {{"cipher", "twofish", "encrypt", std::string(48, '0'), block}, "twofish takes a key of 16 bytes, not 24"},
      {{"cipher", "aes", "encrypt", std::string(30, '0'), block}, "aes takes a key of 16, 24 or 32 bytes, not 15"},
      {{"cipher", "serpent", "encrypt", std::string(66, '0'), block}, "serpent takes a key of 1 to 32 bytes, not 33"},
      // Whole 32-bit words only: the lengths are listed, not given as a range.
      {{"cipher", "cast256", "encrypt", std::string(34, '0'), block},
       "cast256 takes a key of 16, 20, 24, 28 or 32 bytes, not 17"},
      {{"cipher", "seed", "decrypt", key16, block, std::string(30, '0')}, "block 2 is not 32 hexadecimal digits"},
      {{"cipher", "seed", "decrypt", key16}, "at least one BLOCKHEX"},
  };
  for (const Case& c : cases) {
    CliRun r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.err_part;
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

// The command lines, from their one declaration: options end at "--",
// unknown options and extra arguments are refused, sizes take one syntax,
// numbers their whole stated range.
TEST_F(Cli, CommandLineRules) {
  write_file(path("a"), "abc");
  write_file(path("key.txt"), "375\n");
  const std::string most = std::to_string(sorvex::max_threads());
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_part, out_part;
  };
  const Case cases[] = {
      {{"--bogus"}, 2, "sorvex-cli: unknown option '--bogus'\n", ""},
      {{"paths", "extra"}, 2, "sorvex-cli paths: takes no arguments\n", ""},
      {{"selftest", "--frob"}, 2, "unknown option '--frob'", ""},
      {{"bulk", "var", "--size", "1M", "--frob"}, 2, "unknown option '--frob'", ""},
      {{"hash", "sha256", "--", "--help"}, 1, "sorvex-cli hash: --help: No such file or directory\n", ""},
      {{"hash", "sha256", "--", path("a")}, 0, "", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {{"decrypt", "--key-file", path("key.txt"), "--", "-x"}, 1, "Could not open ciphertext file", ""},
      {{"bulk", "var", "--threads", std::to_string(sorvex::max_threads() + 1)}, 2, "from 1 to " + most, ""},
      {{"analyze", "--threads=0"}, 2, "--threads needs a count from 1 to " + most, ""},
      {{"bulk", "var", "--output"}, 2, "--output needs PATH|-", ""},
      {{"analyze", "--bytes", "1K"}, 1, "", "Bytes:               1024\n"},
      {{"analyze", "--bytes", "2X"}, 2, "--bytes needs a positive number of bytes", ""},
      {{"analyze", "--bits", "1000", "--json", "-q"}, 1, "", "\"nist_sequence_bits\": 1000"},
      {{"analyze", "--bits", "1001"}, 2, "--bits needs a multiple of 8", ""},
      {{"avalanche", "cbc", "--samples", "1", "--seed", "18446744073709551615", "--json", "--threads", "1"}, 0, "",
       "\"seed\": 18446744073709551615,"},
      {{"avalanche", "cbc", "--seed", "18446744073709551616"}, 2, "--seed needs a whole number from 0 to 18446744073709551615",
       ""},
      {{"avalanche", "cbc", "--key-bits", "129"}, 2, "multiple of 8", ""},
      {{"speed", "turbo", "--quiet"}, 2, "unknown TEST 'turbo'", ""},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    CliRun r = run(c.args, std::string(2000, 'x'));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
    EXPECT_NE(r.out.find(c.out_part), std::string::npos) << r.out.substr(0, 400);
  }
  // -o is --output; --bytes and --size take the same sizes.
  ASSERT_EQ(run({"bulk", "var", "-o", path("k.bin"), "--size", "1K"}).status, 0);
  EXPECT_EQ(read_file(path("k.bin")).size(), 1024u);
  // The avalanche JSON carries the four matrices of 128 x 128 counts.
  const CliRun json = run({"avalanche", "var", "--samples", "2", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  for (const char* key : {"\"plaintext\": {", "\"key\": {", "\"aes_plaintext\": {", "\"aes_key\": {"}) {
    EXPECT_NE(json.out.find(key), std::string::npos) << key;
  }
  size_t rows = 0;
  for (size_t at = json.out.find("        ["); at != std::string::npos; at = json.out.find("        [", at + 1)) ++rows;
  EXPECT_EQ(rows, 4u * 128u);
}

// "--key-file -" reads the key's line from standard input.
TEST_F(Cli, KeyFromStandardInput) {
  write_file(path("doc"), "some plain text");
  write_file(path("key.txt"), "s3cret\n");
  ASSERT_EQ(run({"encrypt", path("doc"), "--key-file", "-"}, "s3cret\nmore\n").status, 0);
  CliRun dec = run({"decrypt", path("doc_ENC"), "--key-file", path("key.txt")});
  EXPECT_EQ(dec.status, 0) << dec.err;
  EXPECT_EQ(read_file(path("doc_ENC_DEC")), "some plain text");
}

// Inputs too short for a test: not applicable, and a run that judged nothing
// fails; values without a meaning are "undefined" (null in JSON), the others
// as ent gives them (the chi-square always on 255 degrees of freedom).
TEST_F(Cli, AnalyzeOfTooLittleData) {
  struct Case {
    std::string input;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> out_parts;
  };
  const Case cases[] = {
      {"a", {"analyze"}, 1,
       {"Monte Carlo pi:      undefined", "Serial correlation:  undefined", "not applicable: fewer than 1,280 bytes",
        "FIPS 140-2 (blocks of 20,000 bits): not applicable", "Verdict: no test applicable: too few bytes"}},
      {"ab", {"analyze"}, 1, {"exceed it 50.59 percent", "Serial correlation:  -1.000000"}},
      {std::string(300, 'Z'), {"analyze", "--json"}, 1,
       {"\"serial_correlation\": null,", "\"monte_carlo_pi\": 4,", "\"not_applicable\": [\"chi-square\", \"FIPS 140-2\", \"NIST SP 800-22\"]"}},
      {"abcde", {"analyze", "--json"}, 1, {"\"monte_carlo_pi\": null,"}},
      {std::string(3000, 'Z'), {"analyze"}, 1, {"Verdict: outside the acceptance range: chi-square, FIPS 140-2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 8) + " " + c.args.back());
    CliRun r = run(c.args, c.input);
    EXPECT_EQ(r.status, c.status);
    for (const std::string& part : c.out_parts) EXPECT_NE(r.out.find(part), std::string::npos) << part;
  }
}

// The default thread count follows OMP_NUM_THREADS, else the affinity mask
// that taskset sets, in the program itself; --threads is bounded by it.
TEST_F(Cli, ThreadCountUnderTasksetAndOmpNumThreads) {
  auto one_cpu = [] {
    cpu_set_t all, one;
    sched_getaffinity(0, sizeof all, &all);
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c) {
      if (CPU_ISSET(c, &all)) {
        CPU_SET(c, &one);
        break;
      }
    }
    sched_setaffinity(0, sizeof one, &one);
  };
  struct Case {
    bool taskset;
    const char* omp;
    std::vector<std::string> args;
    int status;
    std::string part;
  };
  const Case cases[] = {
      {true, nullptr, {"--version"}, 0, "Threads: 1 by default (the CPUs this process may run on)\n"},
      {true, "3", {"--version"}, 0, "Threads: 3 by default (OMP_NUM_THREADS)\n"},
      {false, "2", {"--version"}, 0, "Threads: 2 by default (OMP_NUM_THREADS)\n"},
      {true, "junk", {"--version"}, 0, "Threads: 1 by default (the CPUs this process may run on)\n"},
      {true, nullptr, {"bulk", "var", "--threads", "5"}, 2, "from 1 to 4 (four times the 1 CPU this process may run on)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.taskset ? "one CPU, " : "") + "OMP_NUM_THREADS=" + (c.omp ? c.omp : "(unset)"));
    CliRun r = run(c.args, "", "", [&c, &one_cpu] {
      if (c.taskset) one_cpu();
      if (c.omp) setenv("OMP_NUM_THREADS", c.omp, 1);
      else unsetenv("OMP_NUM_THREADS");
    });
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE((r.out + r.err).find(c.part), std::string::npos) << r.out << r.err;
  }
}

TEST(Progress, LineTexts) {
  struct Case {
    io::ProgressUnit unit;
    uint64_t done, total;
    double seconds;
    std::string text;
  };
  const Case cases[] = {
      {io::kBytes, 0, 0, 0.0, "x: 0 bytes"},
      {io::kBytes, 512, 0, 1.0, "x: 512 bytes, 512 bytes/s"},
      {io::kBytes, 3u << 20, 12u << 20, 2.0, "x: 3.0 MiB of 12.0 MiB (25.0%), 1.5 MiB/s, 6 s left"},
      {io::kBytes, 3ull << 30, 0, 3.0, "x: 3.0 GiB, 1.0 GiB/s"},
      {io::kSamples, 10, 256, 0.0, "x: 10 of 256 samples (3.9%)"},
      {io::kSamples, 64, 256, 32.0, "x: 64 of 256 samples (25.0%), 2.0 samples/s, 1 min 36 s left"},
      {io::kSamples, 256, 256, 8.0, "x: 256 of 256 samples (100.0%), 32.0 samples/s"},
  };
  for (const Case& c : cases) EXPECT_EQ(io::progress_text("x", c.unit, c.done, c.total, c.seconds), c.text);
  EXPECT_EQ(io::fit_to_columns("abcdef", 4), "abc");
  EXPECT_EQ(io::fit_to_columns("\xC3\xA4\xC3\xB6\xC3\xBC" "x", 4), "\xC3\xA4\xC3\xB6\xC3\xBC");  // three characters
  EXPECT_EQ(io::fit_to_columns("ab", 80), "ab");
}

// Reads what is there on `fd` (a pipe or a terminal's master side).
std::string drain(int fd) {
  std::string seen;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) return seen;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return seen;
    seen.append(buffer, static_cast<size_t>(n));
  }
}

// On a terminal of 80 columns the progress is one line redrawn in place and
// never wider than 79 columns; in a pipe it is one line per interval.
TEST(Progress, TerminalLineAndPipeLines) {
  double now = 0.0;
  const io::Progress::Clock clock = [&now] { return now; };
  {
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    {
      io::Progress progress(std::string(100, 'L'), io::kBytes, 1000, true, slave, 5.0, clock);
      for (int i = 1; i <= 5; ++i) {
        now = 0.2 * i;
        progress.update(100u * i);
      }
    }
    const std::string seen = drain(master);
    close(master);
    close(slave);
    size_t draws = 0;
    for (size_t at = seen.find('\r'); at != std::string::npos; at = seen.find('\r', at + 1)) {
      const size_t end = std::min(seen.find("\033[K", at), seen.find('\r', at + 1));
      const std::string shown = seen.substr(at + 1, end - at - 1);
      EXPECT_LE(shown.size(), 79u) << shown;
      if (!shown.empty()) ++draws;
    }
    EXPECT_EQ(draws, 5u);
    EXPECT_EQ(seen.find('\n'), std::string::npos);
    EXPECT_EQ(seen.substr(seen.size() - 4), "\r\033[K");  // cleared at the end
  }
  {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    now = 0.0;
    {
      io::Progress progress("analyze", io::kBytes, 1u << 20, true, fds[1], 5.0, clock);
      for (const double t : {1.0, 4.0, 6.0, 9.0, 12.0}) {
        now = t;
        progress.update(static_cast<uint64_t>(t * 1024));
      }
      io::Progress quiet("quiet", io::kBytes, 10, false, fds[1], 5.0, clock);
      now = 20.0;
      quiet.update(5);
    }
    close(fds[1]);
    EXPECT_EQ(drain(fds[0]), "analyze: 6.0 KiB of 1.0 MiB (0.6%), 1.0 KiB/s, 16 min 58 s left\n"
                             "analyze: 12.0 KiB of 1.0 MiB (1.2%), 1.0 KiB/s, 16 min 52 s left\n");
    close(fds[0]);
  }
}

// The progress texts of a command on a terminal of 80 columns stay on their
// line (the key setup timing's text is longer than that).
TEST_F(Cli, ProgressOnATerminalFitsItsWidth) {
  write_file(path("big"), std::string(16 << 20, 'b'));
  write_file(path("key.txt"), "375\n");
  struct Case {
    std::vector<std::string> args;
    std::string shows;
  };
  const Case cases[] = {
      {{"speed", "keysetup"}, "key setups/s"},
      {{"encrypt", path("big"), "--key-file", path("key.txt")}, " of 16.0 MiB ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    int master = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::vector<char*> argv{const_cast<char*>(SORVEX_CLI_PATH)};
      for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(SORVEX_CLI_PATH, argv.data());
      _exit(127);
    }
    std::string seen;
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) {
      seen += drain(master);
      ended = waitpid(child, nullptr, WNOHANG) == child;
    }
    seen += drain(master);
    close(master);
    if (!ended) {  // a slow build: the lines drawn so far are what is checked
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    // Every stretch between line ends and carriage returns, escapes dropped.
    size_t longest = 0, stretch = 0;
    for (size_t i = 0; i < seen.size(); ++i) {
      if (seen[i] == '\r' || seen[i] == '\n') {
        stretch = 0;
      } else if (seen[i] == '\033') {
        while (i < seen.size() && seen[i] != 'K') ++i;
      } else if ((static_cast<unsigned char>(seen[i]) & 0xC0) != 0x80) {
        longest = std::max(longest, ++stretch);
      }
    }
    EXPECT_NE(seen.find(c.shows), std::string::npos) << seen;
    EXPECT_LE(longest, 80u) << seen;
  }
}

}  // namespace
