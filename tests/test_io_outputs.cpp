// SPDX-License-Identifier: BSD-2-Clause
// Output files: what a run, a failure, a signal, a kill or a closed standard
// descriptor leaves in the target's folder.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "io/atomic_output.h"
#include "test_child.h"
#include "test_temp_outputs.h"

namespace {

struct Folder {
  std::string dir;
  explicit Folder(const char* base) {
    std::string pattern = std::string(base) + "/sorvex-io-XXXXXX";
    if (mkdtemp(&pattern[0]) != nullptr) dir = pattern;
  }
  ~Folder() {
    if (!dir.empty()) {
      const std::string command = "rm -rf '" + dir + "'";
      if (std::system(command.c_str()) != 0) return;
    }
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  size_t entries() const {
    size_t n = 0;
    if (DIR* d = opendir(dir.c_str())) {
      while (const dirent* e = readdir(d)) n += std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0;
      closedir(d);
    }
    return n;
  }
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

bool write_text(int fd, const std::string& text) {
  int error = 0;
  return io::write_all(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size(), &error);
}

// Both ways of making the new file: unnamed where the file system has
// O_TMPFILE (a tmpfs and ext4 both do), and the named temporary file that
// serves elsewhere. Before the commit the target holds what it held; after
// it, the new content with the owner's modes only; nothing else stays.
TEST(Outputs, UnnamedAndNamedNewFiles) {
  const struct {
    const char* base;
    io::TempKind kind;
    bool unnamed;
  } cases[] = {
      {"/dev/shm", io::TempKind::Unnamed, true},
      {"/tmp", io::TempKind::Unnamed, true},
      {"/tmp", io::TempKind::Named, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.base) + (c.unnamed ? " unnamed" : " named"));
    Folder folder(c.base);
    if (folder.dir.empty()) continue;  // no such file system here
    const std::string target = folder.path("out");
    write_file(target, "previous");
    {
      io::AtomicOutput out(c.kind);
      io::PathFailure failure;
      ASSERT_TRUE(out.open(target, nullptr, &failure));
      EXPECT_EQ(out.unnamed(), c.unnamed);
      ASSERT_TRUE(write_text(out.fd(), "new"));
      EXPECT_EQ(folder.entries(), c.unnamed ? 1u : 2u);
      EXPECT_EQ(temp_outputs_in(folder.dir).size(), c.unnamed ? 0u : 1u);
      EXPECT_EQ(read_file(target), "previous");
      int error = 0;
      ASSERT_TRUE(out.commit(&error)) << error;
    }
    EXPECT_EQ(read_file(target), "new");
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(folder.entries(), 1u);
    {
      // Discarded (or dropped): the target keeps the committed content.
      io::AtomicOutput out(c.kind);
      io::PathFailure failure;
      ASSERT_TRUE(out.open(target, nullptr, &failure));
      ASSERT_TRUE(write_text(out.fd(), "lost"));
    }
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(folder.entries(), 1u);
  }
}

// A size the file system cannot hold is refused before anything is written;
// a device takes any size.
TEST(Outputs, RoomForTheSize) {
  Folder folder("/tmp");
  io::AtomicOutput file;
  io::PathFailure failure;
  ASSERT_TRUE(file.open(folder.path("big"), nullptr, &failure));
  int error = 0;
  EXPECT_TRUE(file.has_room_for(4096, &error));
  EXPECT_FALSE(file.has_room_for(UINT64_MAX / 2, &error));
  EXPECT_EQ(error, ENOSPC);
  io::AtomicOutput device;
  ASSERT_TRUE(device.open("/dev/null", nullptr, &failure));
  EXPECT_TRUE(device.direct());
  EXPECT_TRUE(device.has_room_for(UINT64_MAX, &error));
}

// Every signal that ends a process removes a named temporary file on its
// way; the process still ends by that signal.
TEST(Outputs, TerminatingSignalsRemoveTheNamedFile) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM,
                                  SIGPROF, SIGXCPU}) {
    SCOPED_TRACE(signal_number);
    Folder folder("/tmp");
    write_file(folder.path("out"), "previous");
    const pid_t child = fork();
    if (child == 0) {
      io::AtomicOutput out(io::TempKind::Named);
      io::PathFailure failure;
      if (!out.open(folder.path("out"), nullptr, &failure) || !write_text(out.fd(), "part")) _exit(100);
      if (temp_outputs_in(folder.dir).size() != 1) _exit(101);
      raise(signal_number);
      _exit(102);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_TRUE(temp_outputs_in(folder.dir).empty());
    EXPECT_EQ(read_file(folder.path("out")), "previous");
  }
}

// An exit from inside the work (as a library's fatal error takes) removes
// the named file too.
TEST(Outputs, ExitDuringTheWorkRemovesTheNamedFile) {
  Folder folder("/tmp");
  const pid_t child = fork();
  if (child == 0) {
    static io::AtomicOutput out(io::TempKind::Named);  // never destroyed: only the exit handler cleans up
    io::PathFailure failure;
    if (!out.open(folder.path("out"), nullptr, &failure)) _exit(100);
    std::exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
  EXPECT_EQ(folder.entries(), 0u);
}

// Closed standard descriptors are opened on /dev/null, so that the next file
// opened cannot take their number; a write beyond the file size limit fails
// with EFBIG instead of ending the process.
TEST(Outputs, PrepareProcess) {
  Folder folder("/tmp");
  const pid_t child = fork();
  if (child == 0) {
    close(0);
    close(2);
    io::prepare_process();
    const int fd = open(folder.path("f").c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd <= 2) _exit(100);
    struct stat st {}, null {};
    if (fstat(2, &st) != 0 || stat("/dev/null", &null) != 0 || st.st_rdev != null.st_rdev) _exit(101);
    rlimit limit{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(102);
    const std::string big(8192, 'x');
    int error = 0;
    if (io::write_all(fd, reinterpret_cast<const uint8_t*>(big.data()), big.size(), &error)) _exit(103);
    _exit(error == EFBIG ? 0 : 104);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- the terminal front end

struct CliRun {
  int status = -1;  // exit status, or 128 + the signal that ended it
  std::string err;
};

// Runs sorvex-cli (`program`) with `args`, descriptor `closed` (0, 1 or 2; -1
// none) closed and the file size limit `fsize` (0: none); standard error is
// kept unless it is the one closed.
CliRun run_cli(const std::vector<std::string>& args, int closed = -1, rlim_t fsize = 0, rlim_t nproc = 0,
               const char* out = "/dev/null", const char* program = SORVEX_CLI_PATH) {
  char err_name[] = "/tmp/sorvex-io-err-XXXXXX";
  const int err_fd = mkstemp(err_name);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(open(out, O_WRONLY), 1);
    dup2(err_fd, 2);
    if (closed >= 0) close(closed);
    if (fsize > 0) {
      rlimit limit{fsize, fsize};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (nproc > 0) {
      // Root is not held to the limit: the run takes another user's identity,
      // one no other test takes (a process limit counts every task of the
      // user, so the thread policy's own test under 65534 running at the same
      // moment would take this run's threads).
      constexpr uid_t kOtherUser = 65533;
      rlimit limit{nproc, nproc};
      // A sanitizer's leak check needs a thread of its own at the exit.
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      if (setrlimit(RLIMIT_NPROC, &limit) != 0) _exit(126);
      if (geteuid() == 0 && (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0)) _exit(126);
    }
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program, argv.data());
    _exit(127);
  }
  CliRun r;
  int status = 0;
  waitpid(child, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  close(err_fd);
  r.err = read_file(err_name);
  unlink(err_name);
  return r;
}

// With standard input, output or error closed, every command still writes
// exactly its output: no file it opens takes the closed number.
TEST(CliOutputs, ClosedStandardDescriptors) {
  Folder folder("/tmp");
  write_file(folder.path("key.txt"), "375\n");
  write_file(folder.path("p"), std::string(300000, 'p'));
  ASSERT_EQ(run_cli({"bulk", "var", "--size", "1M", "--output", folder.path("bulk.ref")}).status, 0);
  ASSERT_EQ(run_cli({"encrypt", folder.path("p"), "--key-file", folder.path("key.txt")}).status, 0);
  const std::string bulk_ref = read_file(folder.path("bulk.ref"));
  const std::string enc_ref = read_file(folder.path("p_ENC"));
  ASSERT_EQ(bulk_ref.size(), 1u << 20);
  for (int closed = 0; closed <= 2; ++closed) {
    SCOPED_TRACE(closed);
    EXPECT_EQ(run_cli({"bulk", "var", "--size", "1M", "--output", folder.path("bulk")}, closed).status, 0);
    EXPECT_TRUE(read_file(folder.path("bulk")) == bulk_ref) << "the bulk output differs";
    EXPECT_EQ(run_cli({"encrypt", folder.path("p"), "--key-file", folder.path("key.txt")}, closed).status, 0);
    EXPECT_TRUE(read_file(folder.path("p_ENC")) == enc_ref) << "the encrypted file differs";
    EXPECT_EQ(run_cli({"decrypt", folder.path("p_ENC"), "--key-file", folder.path("key.txt")}, closed).status, 0);
    EXPECT_TRUE(read_file(folder.path("p_ENC_DEC")) == std::string(300000, 'p')) << "the decrypted file differs";
  }
}

// A file size limit is a write error ("File too large") that leaves the
// previous output, not a signal that ends the run.
TEST(CliOutputs, FileSizeLimitIsAWriteError) {
  Folder folder("/tmp");
  write_file(folder.path("bulk"), "previous");
  const CliRun r = run_cli({"bulk", "var", "--size", "4M", "--output", folder.path("bulk")}, -1, 100000);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(folder.path("bulk")), "previous");
  EXPECT_EQ(folder.entries(), 1u);
}

// A size larger than the target's file system can hold is refused before any
// work; a device takes it.
TEST(CliOutputs, SizeBeyondTheFreeSpaceIsRefused) {
  Folder folder("/tmp");
  const CliRun r = run_cli({"bulk", "var", "--size", "17179869183G", "--output", folder.path("bulk")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  EXPECT_EQ(folder.entries(), 0u);
}

// Under a process limit that allows three threads, the parallel commands run
// on what they can have and give the same bytes, instead of failing part way.
TEST(CliOutputs, ThreadLimitRunsOnFewerThreads) {
  Folder folder("/tmp");
  ASSERT_EQ(chmod(folder.dir.c_str(), 0777), 0);
  write_file(folder.path("key.txt"), "375\n");
  write_file(folder.path("p"), std::string(3 << 20, 'p'));
  chmod(folder.path("key.txt").c_str(), 0644);
  chmod(folder.path("p").c_str(), 0644);
  ASSERT_EQ(run_cli({"bulk", "var", "--size", "4M", "--output", folder.path("bulk.ref")}).status, 0);
  ASSERT_EQ(run_cli({"encrypt", folder.path("p"), "--key-file", folder.path("key.txt")}).status, 0);
  const std::string enc_ref = read_file(folder.path("p_ENC"));
  unlink(folder.path("p_ENC").c_str());  // the other user may not replace root's file
  // The other user runs a copy in the open folder: the build tree may lie
  // in a folder only root can enter.
  const std::string cli = folder.path("sorvex-cli");
  {
    std::ifstream from(SORVEX_CLI_PATH, std::ios::binary);
    std::ofstream(cli, std::ios::binary) << from.rdbuf();
  }
  ASSERT_EQ(chmod(cli.c_str(), 0755), 0);
  const auto limited = [&cli](const std::vector<std::string>& args) {
    return run_cli(args, -1, 0, 3, "/dev/null", cli.c_str());
  };
  const CliRun bulk = limited({"bulk", "var", "--size", "4M", "--threads", "8", "--output", folder.path("bulk")});
  EXPECT_EQ(bulk.status, 0) << bulk.err;
  EXPECT_TRUE(read_file(folder.path("bulk")) == read_file(folder.path("bulk.ref"))) << "the bulk output differs";
  const CliRun enc = limited({"encrypt", folder.path("p"), "--key-file", folder.path("key.txt"), "--threads", "8"});
  EXPECT_EQ(enc.status, 0) << enc.err;
  EXPECT_TRUE(read_file(folder.path("p_ENC")) == enc_ref) << "the encrypted file differs";
  const CliRun dec =
      limited({"decrypt", folder.path("p_ENC"), "--key-file", folder.path("key.txt"), "--threads", "8"});
  EXPECT_EQ(dec.status, 0) << dec.err;
  EXPECT_TRUE(read_file(folder.path("p_ENC_DEC")) == std::string(3 << 20, 'p')) << "the decrypted file differs";
  EXPECT_TRUE(temp_outputs_in(folder.dir).empty());
}

// A standard output that cannot be written makes every command fail with the
// reason, whatever it printed before.
TEST(CliOutputs, WriteErrorsOnStandardOutputSayWhy) {
  struct stat st {};
  if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
  Folder folder("/tmp");
  write_file(folder.path("key.txt"), "375\n");
  write_file(folder.path("p"), std::string(100000, 'p'));
  ASSERT_EQ(run_cli({"encrypt", folder.path("p"), "--key-file", folder.path("key.txt")}).status, 0);
  const std::vector<std::vector<std::string>> commands = {
      {"selftest"},
      {"paths"},
      {"analyze", folder.path("p")},
      {"avalanche", "cascade", "--samples", "2"},
      {"encrypt", folder.path("p"), "--key-file", folder.path("key.txt")},
      {"decrypt", folder.path("p_ENC"), "--key-file", folder.path("key.txt")},
      {"hash", "sha256", folder.path("p")},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    const CliRun r = run_cli(command, -1, 0, 0, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("write error on standard output: No space left on device"), std::string::npos) << r.err;
  }
}

// SIGKILL in the middle of a file encryption: the folder holds nothing new
// (the output has no name until it is complete).
TEST(CliOutputs, KillLeavesNothingBehind) {
  Folder folder("/tmp");
  write_file(folder.path("key.txt"), "375\n");
  write_file(folder.path("big"), std::string(16 << 20, 'b'));
  const pid_t child =
      start_quiet(SORVEX_CLI_PATH, {"encrypt", folder.path("big"), "--key-file", folder.path("key.txt")});
  const bool under_way = new_output_under_way(child, folder.dir, 10000);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(under_way);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the kill";
  EXPECT_EQ(folder.entries(), 2u);  // the input and the key file
}

}  // namespace
