// SPDX-License-Identifier: BSD-2-Clause
// Whole-buffer reads and writes on POSIX file descriptors, and a descriptor
// that closes itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace io {

// Flushes standard output between a command's parts; the errno value of the
// first failed flush is kept for the message at the exit, since a failed
// flush leaves nothing for the last one to report.
void flush_stdout();
// That errno value, or 0.
int stdout_error();

// Writes all `length` bytes, going on after short writes and interruptions.
// On failure returns false with the errno value in *error.
bool write_all(int fd, const uint8_t* data, size_t length, int* error);

// Reads until `length` bytes are in or the end of the file is reached; returns
// the count read, or -1 with the errno value in *error.
long long read_full(int fd, uint8_t* data, size_t length, int* error);

// Owns a descriptor; close() reports the result of closing it.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  // Takes `fd`, closing the descriptor held before (if any).
  void reset(int fd);
  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // Closes the descriptor; false with the errno value in *error when the
  // close reports a failure (such as a delayed write error).
  bool close(int* error);

 private:
  int fd_ = -1;
};

}  // namespace io
