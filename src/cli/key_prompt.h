// SPDX-License-Identifier: BSD-2-Clause
// Asking for the key on the terminal without echo.
#pragma once

#include <cstddef>
#include <string>

// Prints `prompt` on standard error and reads one line from standard input
// (a terminal) with echo off, as getpass does: the terminal's settings come
// back after the line, on SIGINT, SIGTERM, SIGHUP and SIGQUIT (which then
// take their course) and while the process is stopped (Ctrl-Z); once it is
// continued the input is hidden again. At most max_bytes + 1 bytes of the
// line are kept (the rest is read and dropped), so a line longer than
// max_bytes shows as such; the caller reserves that capacity in *line first,
// so the text never moves. False at the end of input or when the terminal
// cannot be set up.
bool read_line_without_echo(const char* prompt, std::string* line, size_t max_bytes);
