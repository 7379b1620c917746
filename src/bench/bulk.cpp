// SPDX-License-Identifier: BSD-2-Clause
#include "bench/bulk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "io/atomic_output.h"
#include "bench/parallel_blocks.h"
#include "io/posix_io.h"
#include "bench/text.h"
#include "bench/timing.h"

namespace bench {

namespace {

struct BulkTarget {
  std::string path;          // the file to replace; empty for a descriptor
  bool make_folder = false;  // create the file's folder when missing
  int fd = -1;               // an open descriptor instead of a file
  std::wstring name;         // where the bytes go, for the texts
};

// Releases the key arena on every way out of a command.
struct KeyRelease {
  TARNIX_CTX* ctx;
  ~KeyRelease() { TARNIX_release_key(ctx); }
};

// The bench's own run keeps its texts; other lengths say their byte count.
std::wstring bulk_start_text(TARNIX_FORM form, const BulkOptions& options) {
  const char* name = TARNIX_form_function_name(form);
  if (options.endless) return format_text(L"Encrypting an endless stream using %s() ..", name);
  if (options.bytes == kBulkFileBytes) return format_text(L"Encrypting 64Mbyte using %s() ..", name);
  return format_text(L"Encrypting %llu bytes using %s() ..", static_cast<unsigned long long>(options.bytes), name);
}

std::wstring bulk_end_text(TARNIX_FORM form, const BulkOptions& options) {
  const char* name = TARNIX_form_function_name(form);
  if (options.bytes == kBulkFileBytes) return format_text(L"Ready with encrypting 64Mbyte using %s().", name);
  return format_text(L"Ready with encrypting %llu bytes using %s().", static_cast<unsigned long long>(options.bytes),
                     name);
}

std::wstring with_reason(const std::wstring& text, int error) { return text + L" (" + error_text(error) + L")"; }

std::wstring path_text(const std::string& path) {
  std::wstring wide;
  if (!from_utf8(path, &wide)) wide = widen_latin1(path);
  return wide;
}

// The progress texts: one each time another `every` bytes are written, and
// one after the last write.
struct Progress {
  uint64_t every;
  uint64_t next;
  explicit Progress(uint64_t step) : every(step), next(step) {}
  void after(WindowOps& window, uint64_t written, bool last) {
    if (written == 0 || (written < next && !last)) return;
    window.set_text(Control::Status, format_text(L"QUILLON Test: %lld bytes written", static_cast<long long>(written)));
    window.repaint_status_now();
    while (next <= written) next += every;
  }
};

// Opens the target file (making its folder when asked); false, with the
// reason in the status line, when it cannot be had or cannot take the run.
bool open_bulk_file(WindowOps& window, const BulkTarget& target, const BulkOptions& options, io::AtomicOutput* file) {
  if (target.make_folder) {
    const std::string::size_type slash = target.path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
      const std::string folder = target.path.substr(0, slash);
      if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        window.set_text(Control::Status, with_reason(L"Could not create the folder " + path_text(folder), errno) + L".");
        return false;
      }
    }
  }
  io::PathFailure failure;
  if (!file->open(target.path, nullptr, &failure)) {
    window.set_text(Control::Status, L"Could not create " + target.name + L" (" + path_failure_text(failure) + L").");
    return false;
  }
  // A regular file is replaced only when complete, which an endless stream
  // never is: it would fill the disk and then be thrown away.
  if (options.endless && !file->direct()) {
    file->discard();
    window.set_text(Control::Status, L"An endless stream cannot go into " + target.name +
                                         L", a regular file; give a size, or a pipe or device as the output.");
    return false;
  }
  return true;
}

bool bulk_run(WindowOps& window, TARNIX_FORM form, const BulkTarget& target, const BulkOptions& options) {
  // Two buffers: one is written while the next is computed.
  std::unique_ptr<uint8_t[]> buffers(new (std::nothrow) uint8_t[2 * kBulkBufferBytes]);
  if (!buffers) {
    window.set_text(Control::Status, L"Not enough memory for the bulk output buffer.");
    return false;
  }
  uint8_t key[kBenchKeyBytes];
  make_bench_key(key);
  TARNIX_CTX ctx{};
  KeyRelease release{&ctx};
  if (TARNIX_key_setup(key, &ctx, 1024, 65535) != 0) {
    window.set_text(Control::Status, kKeySetupMemoryText);
    return false;
  }
  if (form == TARNIX_FORM::Chained) TARNIX_CBC_start(&ctx, 0);

  io::AtomicOutput file;
  int out = target.fd;
  if (out < 0) {
    if (!open_bulk_file(window, target, options, &file)) return false;
    out = file.fd();
  }
  auto fail_write = [&](int error) {
    std::wstring text = with_reason(L"Could not write " + target.name, error);
    if (!target.path.empty() && !file.direct()) {
      file.discard();
      text += L"; it was not replaced";
    }
    window.set_text(Control::Status, text + L".");
    return false;
  };
  // A size the target's file system cannot hold is refused before the work.
  int room_error = 0;
  if (!options.endless && !file.has_room_for(options.bytes, &room_error)) return fail_write(room_error);

  window.set_text(Control::Status, bulk_start_text(form, options));
  // A megabyte of ciphertext at a time, computed on every core while one
  // thread writes the megabyte before; the progress texts follow the writes.
  const unsigned threads = worker_threads(options.threads);
  Progress progress(options.progress_bytes > 0 ? options.progress_bytes : kBulkBufferBytes);
  uint64_t computed = 0, written = 0, next_block = 0;
  uint8_t* ready = buffers.get();                     // computed, not yet written
  uint8_t* spare = buffers.get() + kBulkBufferBytes;  // free for the next megabyte
  uint64_t ready_bytes = 0;
  int error = 0;
  // A megabyte written to a regular file starts its way to the disk at once.
  const auto write_ready = [&] {
    if (ready_bytes == 0) return true;
    if (!io::write_all(out, ready, static_cast<size_t>(ready_bytes), &error)) return false;
    if (target.fd < 0) file.start_writeback(written, ready_bytes);
    return true;
  };
  while (options.endless || written < options.bytes) {
    const uint64_t want = options.endless || computed < options.bytes
                              ? (options.endless ? kBulkBufferBytes
                                                 : std::min<uint64_t>(kBulkBufferBytes, options.bytes - computed))
                              : 0;
    bool wrote = true;
    if (want > 0) {
      const size_t blocks = static_cast<size_t>((want + 15) / 16);
      wrote = bulk_encrypt_blocks_alongside(&ctx, form, next_block, spare, blocks, threads, write_ready);
      next_block += blocks;
      computed += want;
    } else {
      wrote = write_ready();
    }
    if (!wrote) return fail_write(error);
    written += ready_bytes;
    std::swap(ready, spare);
    ready_bytes = want;
    progress.after(window, written, !options.endless && written == options.bytes);
  }
  if (target.fd < 0 && !file.commit(&error)) return fail_write(error);
  window.set_text(Control::Status, bulk_end_text(form, options));
  return true;
}

std::wstring file_name_text(const std::string& path) { return L"the bulk output file " + path_text(path); }

}  // namespace

std::string bulk_output_path() { return home_folder() + "/rng_tests/sorvex.bin"; }

bool bulk_encrypt_command(WindowOps& window, TARNIX_FORM form, const BulkOptions& options) {
  BulkTarget target;
  target.path = bulk_output_path();
  target.make_folder = true;
  target.name = file_name_text(target.path);
  return bulk_run(window, form, target, options);
}

bool bulk_encrypt_to_path(WindowOps& window, TARNIX_FORM form, const std::string& path,
                          const BulkOptions& options) {
  BulkTarget target;
  target.path = path;
  target.name = file_name_text(path);
  return bulk_run(window, form, target, options);
}

bool bulk_encrypt_to_fd(WindowOps& window, TARNIX_FORM form, int fd, const std::wstring& name,
                        const BulkOptions& options) {
  BulkTarget target;
  target.fd = fd;
  target.name = L"the bulk output to " + name;
  return bulk_run(window, form, target, options);
}

}  // namespace bench
