// SPDX-License-Identifier: BSD-2-Clause
// Output files that appear complete or not at all.
//
// A regular output (or a name that holds nothing, or a symbolic link) is
// written to a new file in the target's folder that no one else can see:
// where the file system allows it an unnamed one (O_TMPFILE), which no kill,
// crash or power cut can leave behind, else a temporary file created
// exclusively; both are readable by their owner only. commit() syncs it,
// gives it a temporary name and renames that over the target, so the previous
// file of that name stays as it was until the new one is complete. A link at
// the name is replaced, never followed. A FIFO or a character device (also
// through a link) is written directly and never removed. While a named
// temporary file exists, every signal that would end the process removes it
// before the signal takes its usual course.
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
  InputShrank,    // the input became shorter than it was when its length was taken
};

// What made an open or create fail: an errno value or a problem.
struct PathFailure {
  int error = 0;
  PathProblem problem = PathProblem::None;
};

// How the new file is made before its commit.
enum class TempKind {
  Unnamed,  // O_TMPFILE where the file system has it, else a named file
  Named,    // always a named temporary file
};

class AtomicOutput {
 public:
  explicit AtomicOutput(TempKind kind = TempKind::Unnamed) : kind_(kind) {}
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;
  // Removes the temporary file unless committed.
  ~AtomicOutput();

  // Prepares the output `path`. `input`, when given, identifies the input
  // file: an output name that refers to it is refused.
  bool open(const std::string& path, const struct stat* input, PathFailure* failure);

  int fd() const { return fd_.get(); }
  // True when the output is written directly (FIFO, device).
  bool direct() const { return mode_ == Mode::Direct; }
  // True when the new file has no name until its commit.
  bool unnamed() const { return mode_ == Mode::Unnamed; }

  // False with ENOSPC in *error when a regular output of `bytes` bytes
  // cannot fit into the free space of its file system; a direct output takes
  // any size.
  bool has_room_for(uint64_t bytes, int* error) const;

  // Starts writing the bytes [offset, offset + length) of a regular output to
  // the disk without waiting for them, so that the sync of commit has little
  // left to do after a large file; nothing for a direct output. Failures
  // show at commit.
  void start_writeback(uint64_t offset, uint64_t length);

  // Syncs and closes the file and renames it over the name (or only closes a
  // direct output). False with the errno value in *error; the new file is
  // then removed and the name keeps what it held.
  bool commit(int* error);

  // Closes the output and removes the new file now.
  void discard();

 private:
  enum class Mode { None, Direct, Named, Unnamed };
  bool link_unnamed(int* error);

  TempKind kind_;
  Mode mode_ = Mode::None;
  std::string path_;
  std::string temp_path_;  // the named file's name, while it has one
  FileDescriptor fd_;
};

// Run at the start of every program: descriptors 0, 1 and 2 that are closed
// are opened on /dev/null, so that no file the program opens takes their
// number and receives what is meant for the terminal; and SIGXFSZ is
// ignored, so that a write beyond the file size limit fails with "File too
// large" instead of ending the process in the middle of an output.
void prepare_process();

// The text of a failure ("Permission denied", "Not a regular file", ...);
// empty when there is none.
std::string failure_text(const PathFailure& failure);

// Writes `content` as the whole output `path` by the rules above (a report,
// a JSON result): false with what failed in *failure, the name then keeping
// what it held. `input`, when given, is refused as the output.
bool write_file_atomically(const std::string& path, const std::string& content, const struct stat* input,
                           PathFailure* failure);

}  // namespace io
