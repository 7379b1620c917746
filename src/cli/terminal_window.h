// SPDX-License-Identifier: BSD-2-Clause
// The bench's window operations on a terminal. Every status text becomes a
// line on standard error, except the last one of a command, which finish()
// prints on standard output after a success (standard error after a failure,
// or when standard output carries data). When standard error is a terminal,
// the newest text shows at once on a progress line, and texts followed by
// repaint-now (progress) are redrawn on that one line, cut to the terminal's
// width, instead of becoming lines of their own; --quiet drops them.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "bench/window_ops.h"
#include "io/progress.h"

class TerminalWindow : public bench::WindowOps {
 public:
  explicit TerminalWindow(bool stdout_carries_data = false, bool quiet = false);

  // A failed command's last text is printed as one error line of the
  // program, "PREFIX: first line: second line." (the file commands' texts
  // have two lines).
  void name_failures(const std::string& prefix) { failure_prefix_ = prefix; }

  // Progress texts that start with a count ("1048576 bytes written") get the
  // share of `total` done, the rate and the time left on the terminal line.
  void measure_progress(io::ProgressUnit unit, uint64_t total);

  void set_text(bench::Control control, const std::wstring& text) override;
  void repaint_status_now() override;
  std::wstring get_text(bench::Control control, int max_count) override;
  void limit_text(bench::Control control, int max_chars) override;
  void message_box(const std::wstring& text, const std::wstring& caption) override;

  // Prints the command's last status text, if not printed yet.
  void finish(bool success);

 private:
  void print_line(std::FILE* stream, const std::wstring& text);
  void draw_progress_line();
  void close_progress_line();

  std::string progress_text() const;

  bool stdout_carries_data_;
  bool quiet_;
  bool progress_terminal_;
  std::string failure_prefix_;
  bool measured_ = false;
  io::ProgressUnit unit_ = io::kBytes;
  uint64_t total_ = 0;
  double start_ = 0.0;
  bool progress_open_ = false;  // a progress line is drawn and not ended
  bool pending_ = false;        // status_ is not printed as a line yet
  std::wstring status_;
  std::map<bench::Control, std::wstring> fields_;
};
