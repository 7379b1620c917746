// SPDX-License-Identifier: BSD-2-Clause
// The progress line of a long command on standard error: done of total,
// percentage, rate and time left. On a terminal one line is redrawn in place
// (at most ten times a second) and cut to the terminal's width so that it
// never wraps; elsewhere (a log, a pipe) one line is written every few
// seconds. A command with --quiet makes none.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace io {

// What the counts are: bytes are shown in KiB, MiB and GiB, other units
// ("blocks", "sequences", "samples") as plain counts.
struct ProgressUnit {
  const char* name;  // plural, as printed after a count
  bool bytes;
};
constexpr ProgressUnit kBytes{"bytes", true};
constexpr ProgressUnit kSamples{"samples", false};

// The columns of the terminal at `fd` (TIOCGWINSZ), else $COLUMNS, else 80.
unsigned terminal_columns(int fd);

// The text of one progress line, without line end: "LABEL: DONE of TOTAL
// (P%), RATE, T left". `total` 0 means unknown (no percentage and no time
// left); a rate and time left need `seconds` > 0.
std::string progress_text(const std::string& label, ProgressUnit unit, uint64_t done, uint64_t total,
                          double seconds);

// `text` cut to at most `columns` - 1 characters (the last column stays free,
// so that no terminal wraps the line), counting UTF-8 sequences as one.
std::string fit_to_columns(const std::string& text, unsigned columns);

class Progress {
 public:
  using Clock = std::function<double()>;  // seconds since any fixed point

  // Writes to `fd` (standard error by default) unless `enabled` is false.
  // Whether `fd` is a terminal is asked once here; `log_interval` is the time
  // between two lines when it is not. `clock` is for tests.
  Progress(std::string label, ProgressUnit unit, uint64_t total, bool enabled = true, int fd = 2,
           double log_interval = 5.0, Clock clock = nullptr);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // The count done so far; draws when the interval has passed. Not
  // thread-safe: one thread reports (or the callers serialise).
  void update(uint64_t done);
  void set_total(uint64_t total) { total_ = total; }

  // Clears the line on a terminal (the command's result follows); called by
  // the destructor too.
  void finish();

 private:
  void write(const std::string& text);

  std::string label_;
  ProgressUnit unit_;
  uint64_t total_;
  bool enabled_;
  int fd_;
  bool terminal_;
  double interval_;
  Clock clock_;
  double start_ = 0.0, last_draw_ = -1.0;
  bool drawn_ = false;  // a terminal line is shown and not cleared
};

}  // namespace io
