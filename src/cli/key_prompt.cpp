// SPDX-License-Identifier: BSD-2-Clause
#include "cli/key_prompt.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// The handlers only call tcsetattr, sigaction, sigprocmask and raise, all
// async-signal-safe, on settings stored before they are installed.
termios saved_settings;
termios quiet_settings;
volatile sig_atomic_t prompting = 0;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void restore_and_reraise(int signal_number) {
  if (prompting) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_settings);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal_number, &standard, nullptr);
  ::raise(signal_number);
}

// Ctrl-Z: the terminal gets its settings back while the process is stopped,
// and the echo goes off again when it continues.
extern "C" void stop_with_terminal_restored(int) {
  const int saved_errno = errno;
  if (prompting) tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
  struct sigaction standard {}, ours {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGTSTP, &standard, &ours);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);
  // Continued.
  sigaction(SIGTSTP, &ours, nullptr);
  if (prompting) tcsetattr(STDIN_FILENO, TCSANOW, &quiet_settings);
  errno = saved_errno;
}

// A stop the process could not catch (SIGSTOP) may leave the shell's settings
// on the terminal: the echo goes off again on every continue.
extern "C" void hide_again(int) {
  const int saved_errno = errno;
  if (prompting) tcsetattr(STDIN_FILENO, TCSANOW, &quiet_settings);
  errno = saved_errno;
}

struct HandlerSet {
  static constexpr size_t kCount = sizeof kEndingSignals / sizeof kEndingSignals[0] + 2;
  int numbers[kCount];
  struct sigaction previous[kCount];

  void install() {
    size_t i = 0;
    for (int s : kEndingSignals) set(i++, s, restore_and_reraise);
    set(i++, SIGTSTP, stop_with_terminal_restored);
    set(i++, SIGCONT, hide_again);
  }
  void restore() {
    for (size_t i = 0; i < kCount; ++i) sigaction(numbers[i], &previous[i], nullptr);
  }

 private:
  void set(size_t i, int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    numbers[i] = number;
    sigaction(number, &action, &previous[i]);
  }
};

}  // namespace

bool read_line_without_echo(const char* prompt, std::string* line, size_t max_bytes) {
  if (tcgetattr(STDIN_FILENO, &saved_settings) != 0) return false;
  quiet_settings = saved_settings;
  quiet_settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  quiet_settings.c_lflag |= ECHONL;
  prompting = 1;
  HandlerSet handlers;
  handlers.install();
  const bool quiet_set = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet_settings) == 0;

  bool ok = quiet_set;
  if (ok) {
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    line->clear();
    bool got_any = false;
    for (;;) {
      char c;
      const ssize_t n = ::read(STDIN_FILENO, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got_any = true;
      if (c == '\n') break;
      if (line->size() <= max_bytes) *line += c;
    }
    ok = got_any;
    if (!got_any) std::fputc('\n', stderr);
  }

  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_settings);
  prompting = 0;
  handlers.restore();
  return ok;
}
