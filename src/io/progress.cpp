// SPDX-License-Identifier: BSD-2-Clause
#include "io/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace io {

namespace {

// Time between two redraws of a terminal line.
constexpr double kRedrawSeconds = 0.1;

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string printf_text(const char* format, double a) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, a);
  return buf;
}

std::string amount(ProgressUnit unit, double n, bool with_unit) {
  if (!unit.bytes) {
    const std::string count = printf_text("%.0f", n);
    return with_unit ? count + " " + unit.name : count;
  }
  static const char* const names[] = {"KiB", "MiB", "GiB", "TiB"};
  if (n < 1024.0) return printf_text("%.0f", n) + " bytes";
  int k = -1;
  while (n >= 1024.0 && k < 3) {
    n /= 1024.0;
    ++k;
  }
  return printf_text("%.1f", n) + " " + names[k];
}

std::string duration(double s) {
  if (s < 60.0) return printf_text("%.0f", s) + " s";
  const long total = static_cast<long>(s + 0.5);
  if (total < 3600) return std::to_string(total / 60) + " min " + std::to_string(total % 60) + " s";
  return std::to_string(total / 3600) + " h " + std::to_string(total % 3600 / 60) + " min";
}

}  // namespace

unsigned terminal_columns(int fd) {
  winsize w{};
  if (::ioctl(fd, TIOCGWINSZ, &w) == 0 && w.ws_col > 0) return w.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    char* end = nullptr;
    const long n = std::strtol(columns, &end, 10);
    if (end != columns && *end == '\0' && n > 0 && n < 10000) return static_cast<unsigned>(n);
  }
  return 80;
}

std::string progress_text(const std::string& label, ProgressUnit unit, uint64_t done, uint64_t total,
                          double seconds) {
  const double d = static_cast<double>(done);
  std::string text = label + ": " + amount(unit, d, total == 0);
  if (total > 0) {
    text += " of " + amount(unit, static_cast<double>(total), true);
    text += " (" + printf_text("%.1f", 100.0 * d / static_cast<double>(total)) + "%)";
  }
  if (seconds > 0.0 && done > 0) {
    const double rate = d / seconds;
    text += ", " + (unit.bytes ? amount(unit, rate, true) : printf_text("%.1f", rate) + " " + unit.name) + "/s";
    if (total > done) text += ", " + duration(static_cast<double>(total - done) / rate) + " left";
  }
  return text;
}

std::string fit_to_columns(const std::string& text, unsigned columns) {
  const size_t most = columns > 1 ? columns - 1 : 1;
  size_t shown = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A UTF-8 lead byte (not a continuation byte) starts a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (shown == most) return text.substr(0, i);
      ++shown;
    }
  }
  return text;
}

Progress::Progress(std::string label, ProgressUnit unit, uint64_t total, bool enabled, int fd, double log_interval,
                   Clock clock)
    : label_(std::move(label)),
      unit_(unit),
      total_(total),
      enabled_(enabled),
      fd_(fd),
      terminal_(enabled && ::isatty(fd) == 1),
      interval_(log_interval),
      clock_(clock ? std::move(clock) : Clock(steady_seconds)) {
  start_ = clock_();
  last_draw_ = start_;
}

Progress::~Progress() { finish(); }

void Progress::update(uint64_t done) {
  if (!enabled_) return;
  const double now = clock_();
  if (now - last_draw_ < (terminal_ ? kRedrawSeconds : interval_)) return;
  last_draw_ = now;
  const std::string text = progress_text(label_, unit_, done, total_, now - start_);
  if (terminal_) {
    write("\r" + fit_to_columns(text, terminal_columns(fd_)) + "\033[K");
    drawn_ = true;
  } else {
    write(text + "\n");
  }
}

void Progress::finish() {
  if (!drawn_) return;
  write("\r\033[K");
  drawn_ = false;
}

void Progress::write(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a progress line that cannot be shown is not an error of the command
    at += static_cast<size_t>(n);
  }
}

}  // namespace io
