// SPDX-License-Identifier: BSD-2-Clause
#include "io/posix_io.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace io {

namespace {

int& first_stdout_error() {
  static int error = 0;
  return error;
}

}  // namespace

void flush_stdout() {
  errno = 0;
  if (std::fflush(stdout) != 0 && first_stdout_error() == 0) first_stdout_error() = errno;
}

int stdout_error() { return first_stdout_error(); }

bool write_all(int fd, const uint8_t* data, size_t length, int* error) {
  while (length > 0) {
    const ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

long long read_full(int fd, uint8_t* data, size_t length, int* error) {
  size_t total = 0;
  while (total < length) {
    const ssize_t n = ::read(fd, data + total, length - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return -1;
    }
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  return static_cast<long long>(total);
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

void FileDescriptor::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

bool FileDescriptor::close(int* error) {
  if (fd_ < 0) return true;
  const int result = ::close(fd_);
  fd_ = -1;
  if (result != 0) {
    *error = errno;
    return false;
  }
  return true;
}

}  // namespace io
