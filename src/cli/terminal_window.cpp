// SPDX-License-Identifier: BSD-2-Clause
#include "cli/terminal_window.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "bench/text.h"
#include "io/posix_io.h"

namespace {

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// "First line.\nSecond line." as "First line: Second line.".
std::string one_line(const std::wstring& text) {
  std::string out = bench::to_utf8(text);
  for (std::string::size_type at; (at = out.find('\n')) != std::string::npos;) {
    const bool stop = at > 0 && out[at - 1] == '.';
    out.replace(stop ? at - 1 : at, stop ? 2 : 1, stop ? ": " : " ");
  }
  return out;
}

}  // namespace

TerminalWindow::TerminalWindow(bool stdout_carries_data, bool quiet)
    : stdout_carries_data_(stdout_carries_data), quiet_(quiet), progress_terminal_(::isatty(STDERR_FILENO) == 1) {}

void TerminalWindow::measure_progress(io::ProgressUnit unit, uint64_t total) {
  measured_ = true;
  unit_ = unit;
  total_ = total;
  start_ = now_seconds();
}

void TerminalWindow::set_text(bench::Control control, const std::wstring& text) {
  if (control != bench::Control::Status) {
    fields_[control] = text;
    return;
  }
  if (pending_) print_line(stderr, status_);
  status_ = text;
  pending_ = true;
  // On a terminal the newest text shows at once on the progress line; it
  // becomes a line of its own when the next text replaces it.
  if (progress_terminal_) draw_progress_line();
}

void TerminalWindow::repaint_status_now() {
  if (quiet_) {
    // A repainted text is progress, which --quiet leaves out.
    pending_ = false;
    close_progress_line();
    return;
  }
  if (!progress_terminal_) return;
  if (measured_) draw_progress_line();
  else if (!progress_open_) draw_progress_line();
  // A repainted text is progress: the next text draws over it.
  pending_ = false;
}

std::wstring TerminalWindow::get_text(bench::Control control, int max_count) {
  const auto it = fields_.find(control);
  if (it == fields_.end() || max_count <= 0) return L"";
  return it->second.substr(0, static_cast<size_t>(max_count - 1));
}

void TerminalWindow::limit_text(bench::Control, int) {}

void TerminalWindow::message_box(const std::wstring& text, const std::wstring& caption) {
  if (pending_) print_line(stderr, status_);
  pending_ = false;
  print_line(stderr, caption + L": " + text);
}

void TerminalWindow::finish(bool success) {
  // The last text goes out as a line even when it was drawn as progress.
  if ((!pending_ && !progress_open_ && !quiet_) || status_.empty()) return;
  if (!success && !failure_prefix_.empty()) {
    close_progress_line();
    std::fputs((failure_prefix_ + ": " + one_line(status_) + "\n").c_str(), stderr);
    std::fflush(stderr);
  } else {
    std::FILE* stream = success && !stdout_carries_data_ ? stdout : stderr;
    print_line(stream, status_);
  }
  pending_ = false;
}

std::string TerminalWindow::progress_text() const {
  std::string line = bench::to_utf8(status_);
  std::replace(line.begin(), line.end(), '\n', ' ');
  if (!measured_) return line;
  // The count the bench's text starts with, after a "Name: " heading.
  const std::string::size_type colon = line.find(": ");
  const std::string::size_type at = colon == std::string::npos ? 0 : colon + 2;
  uint64_t done = 0;
  size_t end = at;
  while (end < line.size() && line[end] >= '0' && line[end] <= '9') done = done * 10 + static_cast<uint64_t>(line[end++] - '0');
  if (end == at) return line;
  const std::string measure = io::progress_text("", unit_, done, total_, now_seconds() - start_);
  // progress_text's "LABEL: DONE of TOTAL (P%), RATE, T left": the part after the count.
  const std::string::size_type rest = measure.find(total_ > 0 ? " (" : ", ");
  return rest == std::string::npos ? line : line + measure.substr(rest);
}

void TerminalWindow::draw_progress_line() {
  const std::string line = io::fit_to_columns(progress_text(), io::terminal_columns(STDERR_FILENO));
  std::fputs(("\r" + line + "\033[K").c_str(), stderr);
  std::fflush(stderr);
  progress_open_ = true;
}

void TerminalWindow::close_progress_line() {
  if (!progress_open_) return;
  std::fputs("\r\033[K", stderr);
  progress_open_ = false;
}

void TerminalWindow::print_line(std::FILE* stream, const std::wstring& text) {
  close_progress_line();
  std::fputs((bench::to_utf8(text) + "\n").c_str(), stream);
  if (stream == stdout) io::flush_stdout();
  else std::fflush(stream);
}
