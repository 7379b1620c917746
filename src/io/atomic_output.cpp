// SPDX-License-Identifier: BSD-2-Clause
#include "io/atomic_output.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace io {

std::string failure_text(const PathFailure& failure) {
  switch (failure.problem) {
    case PathProblem::NotRegular:
      return "Not a regular file";
    case PathProblem::OutputIsInput:
      return "The output name refers to the input file";
    case PathProblem::InputShrank:
      return "The file became shorter than it was at the start";
    case PathProblem::None:
      break;
  }
  return failure.error != 0 ? std::strerror(failure.error) : std::string();
}

namespace {

// ---- removal of a named temporary file on a terminating signal
//
// The handler may only make async-signal-safe calls: it unlinks the one
// registered path (a fixed buffer filled before `armed` is set), puts the
// disposition found before back and raises the signal again, so the process
// ends (or the earlier handler runs) as it would have without us. An exit
// from inside a library (such as the OpenMP runtime's on a fatal error) takes
// the same path through an exit handler.

// Every signal whose default action ends the process and that a handler may
// catch; SIGXFSZ is ignored instead (see prepare_process).
constexpr int kCleanupSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGPIPE, SIGALRM,
                                   SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};
constexpr size_t kSignalCount = sizeof kCleanupSignals / sizeof kCleanupSignals[0];

char pending_path[PATH_MAX + 32];
volatile sig_atomic_t armed = 0;
struct sigaction previous[kSignalCount];
bool installed[kSignalCount];

extern "C" void remove_pending_and_reraise(int signal_number) {
  const int saved_errno = errno;
  if (armed) {
    ::unlink(pending_path);
    armed = 0;
  }
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (kCleanupSignals[i] == signal_number && installed[i]) sigaction(signal_number, &previous[i], nullptr);
  }
  ::raise(signal_number);
  errno = saved_errno;
}

extern "C" void remove_pending_at_exit() {
  if (armed) {
    ::unlink(pending_path);
    armed = 0;
  }
}

bool arm_cleanup(const std::string& path) {
  if (armed || path.size() >= sizeof pending_path) return false;
  static const bool at_exit = std::atexit(remove_pending_at_exit) == 0;
  (void)at_exit;
  std::memcpy(pending_path, path.c_str(), path.size() + 1);
  struct sigaction action {};
  action.sa_handler = remove_pending_and_reraise;
  sigemptyset(&action.sa_mask);
  for (int s : kCleanupSignals) sigaddset(&action.sa_mask, s);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  armed = 1;
  for (size_t i = 0; i < kSignalCount; ++i) {
    installed[i] = false;
    struct sigaction old {};
    if (sigaction(kCleanupSignals[i], nullptr, &old) != 0) continue;
    // A signal the process ignores (as under nohup) stays ignored.
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN) continue;
    previous[i] = old;
    installed[i] = sigaction(kCleanupSignals[i], &action, nullptr) == 0;
  }
  return true;
}

void disarm_cleanup() {
  if (!armed) return;
  // The signals are held while the handlers are taken down, so none finds
  // the path half forgotten.
  sigset_t block, old_mask;
  sigemptyset(&block);
  for (int s : kCleanupSignals) sigaddset(&block, s);
  sigprocmask(SIG_BLOCK, &block, &old_mask);
  armed = 0;
  for (size_t i = 0; i < kSignalCount; ++i) {
    if (installed[i]) sigaction(kCleanupSignals[i], &previous[i], nullptr);
    installed[i] = false;
  }
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
}

std::string folder_of(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A link whose text or folder lies under /proc names a descriptor of the
// process (/dev/stdout, /dev/fd/1): it is written through, as a shell
// redirection would, never replaced.
bool names_a_descriptor(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
  if (n > 0) {
    target[n] = '\0';
    if (std::strncmp(target, "/proc/", 6) == 0) return true;
  }
  char folder[PATH_MAX];
  return ::realpath(folder_of(path).c_str(), folder) && std::strncmp(folder, "/proc/", 6) == 0;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A name for the new file beside the target that no file holds yet: the
// pattern's six X replaced by random letters.
std::string random_name(const std::string& folder) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  uint8_t random[6] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    const uint64_t mix = static_cast<uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(::clock());
    for (size_t i = 0; i < sizeof random; ++i) random[i] ^= static_cast<uint8_t>(mix >> (8 * i));
  }
  std::string name = folder + "/.sorvex-";
  for (uint8_t r : random) name += kLetters[r % (sizeof kLetters - 1)];
  return name;
}

}  // namespace

AtomicOutput::~AtomicOutput() { discard(); }

bool AtomicOutput::open(const std::string& path, const struct stat* input, PathFailure* failure) {
  discard();
  *failure = PathFailure();
  path_ = path;
  auto fail = [&](int error, PathProblem problem = PathProblem::None) {
    failure->error = error;
    failure->problem = problem;
    return false;
  };

  struct stat at {};
  bool replace = true;
  if (::lstat(path.c_str(), &at) != 0) {
    if (errno != ENOENT) return fail(errno);
  } else {
    struct stat resolved = at;
    const bool link = S_ISLNK(at.st_mode);
    const bool resolves = !link || ::stat(path.c_str(), &resolved) == 0;
    if (resolves && input && same_file(resolved, *input)) return fail(0, PathProblem::OutputIsInput);
    if (link) {
      replace = !(resolves && (S_ISFIFO(resolved.st_mode) || S_ISCHR(resolved.st_mode) || S_ISBLK(resolved.st_mode))) &&
                !names_a_descriptor(path);
    } else if (S_ISDIR(at.st_mode)) {
      return fail(EISDIR);
    } else if (S_ISREG(at.st_mode)) {
      // A file the user may not write is not replaced behind its back.
      if (::access(path.c_str(), W_OK) != 0) return fail(errno);
    } else if (S_ISFIFO(at.st_mode) || S_ISCHR(at.st_mode) || S_ISBLK(at.st_mode)) {
      replace = false;
    } else {
      return fail(0, PathProblem::NotRegular);
    }
  }

  if (!replace) {
    // Written through; a regular file behind a descriptor link is emptied first.
    fd_.reset(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd_.is_open()) return fail(errno);
    struct stat info {};
    if (::fstat(fd_.get(), &info) == 0 && S_ISREG(info.st_mode)) {
      if (input && same_file(info, *input)) {
        fd_.reset(-1);
        return fail(0, PathProblem::OutputIsInput);
      }
      if (::ftruncate(fd_.get(), 0) != 0) {
        const int error = errno;
        fd_.reset(-1);
        return fail(error);
      }
    }
    mode_ = Mode::Direct;
    return true;
  }

#ifdef O_TMPFILE
  if (kind_ == TempKind::Unnamed) {
    fd_.reset(::open(folder_of(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (fd_.is_open()) {
      mode_ = Mode::Unnamed;
      return true;
    }
    // Any refusal (a file system without it, an old kernel) falls back to a
    // named file, whose own creation then says what is wrong.
  }
#endif
  std::string temp = folder_of(path) + "/.sorvex-XXXXXX";
  // mkostemp creates the file exclusively with mode 0600.
  fd_.reset(::mkostemp(&temp[0], O_CLOEXEC));
  if (!fd_.is_open()) return fail(errno);
  temp_path_ = temp;
  mode_ = Mode::Named;
  arm_cleanup(temp_path_);
  return true;
}

bool AtomicOutput::has_room_for(uint64_t bytes, int* error) const {
  if (mode_ != Mode::Named && mode_ != Mode::Unnamed) return true;
  struct statvfs fs {};
  if (::fstatvfs(fd_.get(), &fs) != 0) return true;  // nothing known: the writes will tell
  // f_bavail * f_frsize, without overflow.
  if (fs.f_frsize == 0 || bytes / fs.f_frsize < fs.f_bavail) return true;
  *error = ENOSPC;
  return false;
}

void AtomicOutput::start_writeback(uint64_t offset, uint64_t length) {
  if ((mode_ != Mode::Named && mode_ != Mode::Unnamed) || length == 0) return;
#if defined(__linux__)
  ::sync_file_range(fd_.get(), static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
#else
  (void)offset;
#endif
}

// Gives the unnamed file a temporary name beside the target; from then on it
// is a named temporary file like any other.
bool AtomicOutput::link_unnamed(int* error) {
  const std::string folder = folder_of(path_);
  const std::string through = "/proc/self/fd/" + std::to_string(fd_.get());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = random_name(folder);
    // The signals are armed for the name before it exists, so that no
    // moment has a name that nothing would remove.
    arm_cleanup(name);
    int result = ::linkat(fd_.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
    if (result != 0 && errno != EEXIST) result = ::linkat(AT_FDCWD, through.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
    if (result == 0) {
      temp_path_ = name;
      mode_ = Mode::Named;
      return true;
    }
    const int cause = errno;
    disarm_cleanup();
    if (cause != EEXIST) {
      *error = cause;
      return false;
    }
  }
  *error = EEXIST;
  return false;
}

bool AtomicOutput::commit(int* error) {
  if (mode_ == Mode::None) return true;
  if (mode_ == Mode::Direct) {
    mode_ = Mode::None;
    return fd_.close(error);
  }
  bool ok = ::fsync(fd_.get()) == 0;
  if (!ok) *error = errno;
  if (ok && mode_ == Mode::Unnamed) ok = link_unnamed(error);
  if (ok) ok = fd_.close(error);
  if (ok && ::rename(temp_path_.c_str(), path_.c_str()) != 0) {
    *error = errno;
    ok = false;
  }
  if (!ok) {
    discard();
    return false;
  }
  disarm_cleanup();
  temp_path_.clear();
  mode_ = Mode::None;
  // The rename itself reaches the disk with the folder.
  FileDescriptor folder(::open(folder_of(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.is_open()) ::fsync(folder.get());
  return true;
}

void AtomicOutput::discard() {
  fd_.reset(-1);
  const bool named = mode_ == Mode::Named;
  mode_ = Mode::None;
  if (!named) return;
  ::unlink(temp_path_.c_str());
  disarm_cleanup();
  temp_path_.clear();
}

void prepare_process() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is the one closed.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

bool write_file_atomically(const std::string& path, const std::string& content, const struct stat* input,
                           PathFailure* failure) {
  AtomicOutput out;
  if (!out.open(path, input, failure)) return false;
  int error = 0;
  if (!write_all(out.fd(), reinterpret_cast<const uint8_t*>(content.data()), content.size(), &error) ||
      !out.commit(&error)) {
    out.discard();
    failure->error = error;
    return false;
  }
  return true;
}

}  // namespace io
