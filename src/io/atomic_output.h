// Output files that appear complete or not at all.
//
// A regular output (or a name that holds nothing, or a symbolic link) is
// written to a new temporary file in the target's folder, created exclusively
// and readable by its owner only; commit() syncs it and renames it over the
// name, so the previous file of that name stays as it was until the new one is
// complete. A link at the name is replaced, never followed. A FIFO or a
// character device (also through a link) is written directly and never
// removed. Until the commit, SIGINT, SIGTERM and SIGHUP remove the temporary
// file before the signal takes its usual course.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "io/posix_io.h"

namespace io {

// Why a path cannot serve, when no errno value says it.
enum class PathProblem {
  None,
  NotRegular,     // the input is not a regular file, or the output name holds a socket
  OutputIsInput,  // the output name refers to the input file itself
};

// What made an open or create fail: an errno value or a problem.
struct PathFailure {
  int error = 0;
  PathProblem problem = PathProblem::None;
};

class AtomicOutput {
 public:
  AtomicOutput() = default;
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;
  // Removes the temporary file unless committed.
  ~AtomicOutput();

  // Prepares the output `path`. `input`, when given, identifies the input
  // file: an output name that refers to it is refused.
  bool open(const std::string& path, const struct stat* input, PathFailure* failure);

  int fd() const { return fd_.get(); }
  // True when the output is written directly (FIFO, device).
  bool direct() const { return direct_; }

  // Starts writing the bytes [offset, offset + length) of a regular output to
  // the disk without waiting for them, so that the sync of commit has little
  // left to do after a large file; nothing for a direct output. Failures
  // show at commit.
  void start_writeback(uint64_t offset, uint64_t length);

  // Syncs and closes the file and renames it over the name (or only closes a
  // direct output). False with the errno value in *error; the temporary file
  // is then removed and the name keeps what it held.
  bool commit(int* error);

  // Closes the output and removes the temporary file now.
  void discard();

 private:
  std::string path_;
  std::string temp_path_;
  FileDescriptor fd_;
  bool direct_ = false;
};

// The text of a failure ("Permission denied", "Not a regular file", ...);
// empty when there is none.
std::string failure_text(const PathFailure& failure);

// Writes `content` as the whole output `path` by the rules above (a report,
// a JSON result): false with what failed in *failure, the name then keeping
// what it held. `input`, when given, is refused as the output.
bool write_file_atomically(const std::string& path, const std::string& content, const struct stat* input,
                           PathFailure* failure);

}  // namespace io
