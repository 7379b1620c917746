// SPDX-License-Identifier: BSD-2-Clause
// The C API of the file format: files by name through the bench's workers,
// and the same format between two open descriptors.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "api/api_internal.h"
#include "bench/file_crypt.h"
#include "bench/key_input.h"
#include "bench/parallel_blocks.h"
#include "bench/self_tests.h"
#include "bench/text.h"
#include "common/bytes.h"
#include "common/threads.h"
#include "io/posix_io.h"

// The C API's results are the file workers' results, and its own after them.
static_assert(SORVEX_FILE_OPEN_INPUT == static_cast<int>(bench::FileResult::OpenInput) &&
                  SORVEX_FILE_CREATE_OUTPUT == static_cast<int>(bench::FileResult::CreateOutput) &&
                  SORVEX_FILE_READ_INPUT == static_cast<int>(bench::FileResult::ReadInput) &&
                  SORVEX_FILE_WRITE_OUTPUT == static_cast<int>(bench::FileResult::WriteOutput) &&
                  SORVEX_FILE_KEY_SETUP_MEMORY == static_cast<int>(bench::FileResult::KeySetupMemory) &&
                  SORVEX_FILE_DAMAGED_CIPHERTEXT == static_cast<int>(bench::FileResult::DamagedCiphertext) &&
                  SORVEX_FILE_KEY_ABOVE_LATIN1 == static_cast<int>(bench::FileResult::KeyAboveLatin1) &&
                  SORVEX_FILE_KEY_TOO_LONG == static_cast<int>(bench::FileResult::KeyTooLong) &&
                  SORVEX_FILE_SELF_TEST_FAILED == static_cast<int>(bench::FileResult::SelfTestFailed) &&
                  SORVEX_FILE_EMPTY_KEY == static_cast<int>(bench::FileResult::EmptyKey),
              "file results");
static_assert(SORVEX_FILE_WARN_EMPTY_KEY_FOR_WIDE_TEXT == bench::kWarnEmptyKeyForWideText &&
                  SORVEX_FILE_WARN_TRAILING_BLOCKS == bench::kWarnTrailingBlocks &&
                  SORVEX_FILE_WARN_PLAINTEXT_GREW == bench::kWarnPlaintextGrew,
              "file warnings");

namespace {

using bench::FileDirection;
using bench::FileResult;

// The start-up self-tests, run once per process before the first file
// operation, as the front ends run them before any file command.
bool self_tests_passed(std::wstring* failure) {
  static std::once_flag once;
  static bool passed = false;
  static std::wstring message;
  std::call_once(once, [] { passed = bench::self_tests_pass(bench::startup_self_tests(), &message); });
  if (!passed) *failure = message;
  return passed;
}

void put_message(sorvex_file_report* report, const std::string& text) {
  const size_t n = std::min(text.size(), sizeof report->message - 1);
  std::memcpy(report->message, text.data(), n);
  report->message[n] = '\0';
}

int finish(sorvex_file_report* report, FileDirection direction, FileResult result, const bench::FileReport& details,
           const std::wstring& before = std::wstring()) {
  if (report != nullptr) {
    report->result = static_cast<int>(result);
    report->os_error = details.os_error;
    report->warnings = details.warnings;
    report->length = details.length;
    report->ignored_blocks = details.ignored_blocks;
    std::wstring text = before + bench::file_status_text(direction, result, details);
    const std::wstring warnings = result == FileResult::Done ? bench::file_warning_text(details) : std::wstring();
    if (!warnings.empty()) text += L"\n" + warnings;
    put_message(report, bench::to_utf8(text));
  }
  return static_cast<int>(result);
}

int refuse(sorvex_file_report* report, int result, const std::string& text) {
  if (report != nullptr) {
    *report = sorvex_file_report();
    report->result = result;
    put_message(report, text);
  }
  return result;
}

// A key text converted by the format's rules, wiped on every way out.
struct Key {
  bench::KeyBuffer buffer{};
  bench::KeyText converted = bench::KeyText::Ok;
  bool empty = true;
  ~Key() { sorvex::wipe(buffer.bytes, sizeof buffer.bytes); }
};

// SORVEX_FILE_DONE, or the refusal of a key text (with its message).
int take_key(const char* text, size_t bytes, Key* key, std::string* message) {
  if (text == nullptr && bytes > 0) {
    *message = "no key text";
    return SORVEX_FILE_ARGUMENT;
  }
  if (bytes > bench::kMaxKeyLineBytes) {
    *message = "key too long (more than 127 characters)";
    return SORVEX_FILE_KEY_TOO_LONG;
  }
  std::wstring wide;
  wide.reserve(bench::kMaxKeyLineBytes + 1);
  if (!bench::key_text_from_utf8_line(text ? text : "", bytes, &wide, message)) {
    bench::wipe_text(&wide);
    return SORVEX_FILE_KEY_NOT_UTF8;
  }
  key->empty = wide.empty();
  key->converted = bench::key_from_text(wide, &key->buffer);
  bench::wipe_text(&wide);
  return SORVEX_FILE_DONE;
}

// The checks every file operation makes before it touches a file: flags,
// self-tests and the key, refused as the file command refuses them.
int prepare(FileDirection direction, const char* key_text, size_t key_bytes, unsigned flags, Key* key,
            sorvex_file_report* report) {
  if (report != nullptr) *report = sorvex_file_report();
  if ((flags & ~SORVEX_FILE_ALLOW_EMPTY_KEY) != 0) return refuse(report, SORVEX_FILE_ARGUMENT, "unknown flags");
  std::wstring failure;
  if (!self_tests_passed(&failure)) {
    return finish(report, direction, FileResult::SelfTestFailed, bench::FileReport(), failure + L"\n");
  }
  std::string message;
  const int taken = take_key(key_text, key_bytes, key, &message);
  if (taken != SORVEX_FILE_DONE) return refuse(report, taken, message);
  const bool enc = direction == FileDirection::Encrypt;
  FileResult refused = FileResult::Done;
  if (key->converted == bench::KeyText::TooLong) refused = FileResult::KeyTooLong;
  if (key->converted == bench::KeyText::AboveLatin1 && enc) refused = FileResult::KeyAboveLatin1;
  if (key->empty && enc && (flags & SORVEX_FILE_ALLOW_EMPTY_KEY) == 0) refused = FileResult::EmptyKey;
  if (refused != FileResult::Done) return finish(report, direction, refused, bench::FileReport());
  return SORVEX_FILE_DONE;
}

int file_command(FileDirection direction, const char* input_path, const char* output_path, const char* key_text,
                 size_t key_bytes, unsigned flags, unsigned threads, sorvex_file_report* report) {
  if (input_path == nullptr) return refuse(report, SORVEX_FILE_ARGUMENT, "no input file name");
  std::wstring input, output;
  if (!bench::from_utf8(input_path, &input) || (output_path && !bench::from_utf8(output_path, &output))) {
    return refuse(report, SORVEX_FILE_ARGUMENT, "the file name is not valid UTF-8");
  }
  if (output_path == nullptr) output = bench::file_output_name(input, direction);
  const bench::KeyMaterialGuard guard;
  Key key;
  if (const int status = prepare(direction, key_text, key_bytes, flags, &key, report)) return status;
  bench::FileReport details;
  const int32_t bits = static_cast<int32_t>(key.buffer.bits);
  const FileResult result =
      direction == FileDirection::Encrypt
          ? bench::encrypt_file(input, output, key.buffer.bytes, bits, &details, key.buffer.bytes, threads)
          : bench::decrypt_file(input, output, key.buffer.bytes, bits, &details, key.buffer.bytes, threads);
  if (result == FileResult::Done && key.converted == bench::KeyText::AboveLatin1) {
    details.warnings |= bench::kWarnEmptyKeyForWideText;
  }
  return finish(report, direction, result, details);
}

// ---- between descriptors

constexpr size_t kGroupBytes = 64 * bench::kFileChunkBytes;

// The context and work buffer of one call, wiped and released on every way out.
struct Stream {
  TARNIX_CTX ctx{};
  std::unique_ptr<uint8_t[]> buffer{new (std::nothrow) uint8_t[kGroupBytes]};
  ~Stream() {
    TARNIX_release_key(&ctx);
    if (buffer) sorvex::wipe(buffer.get(), kGroupBytes);
  }
  bool key(Key* key) {
    const bool ok = TARNIX_key_setup(key->buffer.bytes, &ctx, key->buffer.bits, bench::kFileComplexity) == 0;
    sorvex::wipe(key->buffer.bytes, sizeof key->buffer.bytes);
    if (ok) TARNIX_CBC_start(&ctx, 0);
    return ok;
  }
};

// The bytes still to come of a regular file from its current position; false
// for anything else.
bool regular_remaining(int fd, uint64_t* remaining) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return false;
  *remaining = static_cast<uint64_t>(info.st_size) > static_cast<uint64_t>(at)
                   ? static_cast<uint64_t>(info.st_size) - static_cast<uint64_t>(at)
                   : 0;
  return true;
}

// Appends n bytes to `keep` (a plaintext read from a pipe) without leaving a
// copy behind: storage it outgrows is wiped before it is freed.
void append_wiping(std::vector<uint8_t>* keep, const uint8_t* p, size_t n) {
  if (keep->size() + n > keep->capacity()) {
    std::vector<uint8_t> bigger;
    bigger.reserve(std::max(2 * keep->capacity(), keep->size() + n));
    bigger.assign(keep->begin(), keep->end());
    sorvex::wipe(keep->data(), keep->size());
    keep->swap(bigger);
  }
  keep->insert(keep->end(), p, p + n);
}

// Reads `fd` to its end through `chunk` (kFileChunkBytes long), adding what
// it reads to `keep` unless that is null: the count of bytes read, or -1
// with *error set.
long long read_to_end(int fd, uint8_t* chunk, std::vector<uint8_t>* keep, int* error) {
  long long total = 0;
  for (;;) {
    const long long got = io::read_full(fd, chunk, bench::kFileChunkBytes, error);
    if (got < 0) return -1;
    if (keep != nullptr) append_wiping(keep, chunk, static_cast<size_t>(got));
    total += got;
    if (static_cast<size_t>(got) < bench::kFileChunkBytes) return total;
  }
}

FileResult encrypt_stream(int in, int out, Key* key, unsigned threads, bench::FileReport* details) {
  Stream stream;
  if (!stream.buffer) return FileResult::KeySetupMemory;
  int error = 0;
  uint64_t length = 0;
  std::vector<uint8_t> whole;  // the input of a pipe, read first: its length leads the output
  const bool regular = regular_remaining(in, &length);
  if (!regular) {
    if (read_to_end(in, stream.buffer.get(), &whole, &error) < 0) {
      sorvex::wipe(whole.data(), whole.size());
      details->os_error = error;
      return FileResult::ReadInput;
    }
    length = whole.size();
  }
  details->length = length;
  const unsigned team = sorvex::thread_count(threads);
  uint8_t header[8];
  sorvex::store_le64(header, length);
  FileResult result = FileResult::Done;
  if (!stream.key(key)) {
    result = FileResult::KeySetupMemory;
  } else if (!io::write_all(out, header, sizeof header, &error)) {
    details->os_error = error;
    result = FileResult::WriteOutput;
  }
  uint64_t done = 0;
  while (result == FileResult::Done && done < length) {
    uint8_t* buffer = stream.buffer.get();
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kGroupBytes, length - done));
    if (regular) {
      const long long got = io::read_full(in, buffer, want, &error);
      if (got != static_cast<long long>(want)) {
        details->os_error = got < 0 ? error : 0;
        result = FileResult::ReadInput;
        break;
      }
    } else {
      std::memcpy(buffer, whole.data() + done, want);
    }
    const size_t padded = (want + 15) / 16 * 16;
    std::memset(buffer + want, 0, padded - want);
    bench::encrypt_chunk(&stream.ctx, buffer, padded / 16, team);
    if (!io::write_all(out, buffer, padded, &error)) {
      details->os_error = error;
      result = FileResult::WriteOutput;
    }
    done += want;
  }
  if (!whole.empty()) sorvex::wipe(whole.data(), whole.size());
  return result;
}

FileResult decrypt_stream(int in, int out, Key* key, unsigned threads, bench::FileReport* details) {
  Stream stream;
  if (!stream.buffer) return FileResult::KeySetupMemory;
  int error = 0;
  uint64_t available = 0;
  const bool regular = regular_remaining(in, &available);
  uint8_t header[8];
  const long long got_header = io::read_full(in, header, sizeof header, &error);
  if (got_header < 0) {
    details->os_error = error;
    return FileResult::ReadInput;
  }
  if (got_header != 8) return FileResult::DamagedCiphertext;
  const int64_t length = static_cast<int64_t>(sorvex::load_le64(header));
  if (length < 0) return FileResult::DamagedCiphertext;
  const uint64_t body = (static_cast<uint64_t>(length) + 15) / 16 * 16;
  if (regular) {
    // A regular file is judged by its size before anything is written.
    if ((available - 8) % 16 != 0 || available - 8 < body) return FileResult::DamagedCiphertext;
    details->ignored_blocks = (available - 8 - body) / 16;
  }
  details->length = static_cast<uint64_t>(length);
  if (!stream.key(key)) return FileResult::KeySetupMemory;
  const unsigned team = sorvex::thread_count(threads);
  uint64_t done = 0;
  while (done < body) {
    uint8_t* buffer = stream.buffer.get();
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kGroupBytes, body - done));
    const long long got = io::read_full(in, buffer, want, &error);
    if (got < 0) {
      details->os_error = error;
      return FileResult::ReadInput;
    }
    if (got != static_cast<long long>(want)) return FileResult::DamagedCiphertext;
    bench::decrypt_chunk(&stream.ctx, buffer, want / 16, team);
    const size_t keep = static_cast<size_t>(std::min<uint64_t>(want, static_cast<uint64_t>(length) - done));
    if (!io::write_all(out, buffer, keep, &error)) {
      details->os_error = error;
      return FileResult::WriteOutput;
    }
    done += want;
  }
  if (!regular) {
    // What follows the body of a stream must be whole blocks.
    const long long trailing = read_to_end(in, stream.buffer.get(), nullptr, &error);
    if (trailing < 0) {
      details->os_error = error;
      return FileResult::ReadInput;
    }
    if (trailing % 16 != 0) return FileResult::DamagedCiphertext;
    details->ignored_blocks = static_cast<uint64_t>(trailing) / 16;
  }
  if (details->ignored_blocks > 0) details->warnings |= bench::kWarnTrailingBlocks;
  return FileResult::Done;
}

int fd_command(FileDirection direction, int input_fd, int output_fd, const char* key_text, size_t key_bytes,
               unsigned flags, unsigned threads, sorvex_file_report* report) {
  if (input_fd < 0 || output_fd < 0) return refuse(report, SORVEX_FILE_ARGUMENT, "not an open descriptor");
  const bench::KeyMaterialGuard guard;
  Key key;
  if (const int status = prepare(direction, key_text, key_bytes, flags, &key, report)) return status;
  bench::FileReport details;
  details.direct_output = true;
  const FileResult result = direction == FileDirection::Encrypt
                                ? encrypt_stream(input_fd, output_fd, &key, threads, &details)
                                : decrypt_stream(input_fd, output_fd, &key, threads, &details);
  if (result == FileResult::Done && key.converted == bench::KeyText::AboveLatin1) {
    details.warnings |= bench::kWarnEmptyKeyForWideText;
  }
  return finish(report, direction, result, details);
}

}  // namespace

extern "C" {

int sorvex_encrypt_file(const char* input_path, const char* output_path, const char* key_text, size_t key_text_bytes,
                        unsigned flags, unsigned threads, sorvex_file_report* report) {
  return file_command(FileDirection::Encrypt, input_path, output_path, key_text, key_text_bytes, flags, threads,
                      report);
}

int sorvex_decrypt_file(const char* input_path, const char* output_path, const char* key_text, size_t key_text_bytes,
                        unsigned flags, unsigned threads, sorvex_file_report* report) {
  return file_command(FileDirection::Decrypt, input_path, output_path, key_text, key_text_bytes, flags, threads,
                      report);
}

int sorvex_encrypt_fd(int input_fd, int output_fd, const char* key_text, size_t key_text_bytes, unsigned flags,
                      unsigned threads, sorvex_file_report* report) {
  return fd_command(FileDirection::Encrypt, input_fd, output_fd, key_text, key_text_bytes, flags, threads, report);
}

int sorvex_decrypt_fd(int input_fd, int output_fd, const char* key_text, size_t key_text_bytes, unsigned flags,
                      unsigned threads, sorvex_file_report* report) {
  return fd_command(FileDirection::Decrypt, input_fd, output_fd, key_text, key_text_bytes, flags, threads, report);
}

int sorvex_key_from_text(const char* key_text, size_t key_text_bytes, uint8_t key[SORVEX_KEY_BUFFER_BYTES],
                         uint32_t* key_bits) {
  if (key == nullptr || key_bits == nullptr) return SORVEX_FILE_ARGUMENT;
  std::memset(key, 0, SORVEX_KEY_BUFFER_BYTES);
  *key_bits = 0;
  Key converted;
  std::string message;
  const int taken = take_key(key_text, key_text_bytes, &converted, &message);
  if (taken != SORVEX_FILE_DONE) return taken;
  if (converted.converted == bench::KeyText::TooLong) return SORVEX_FILE_KEY_TOO_LONG;
  std::memcpy(key, converted.buffer.bytes, SORVEX_KEY_BUFFER_BYTES);
  *key_bits = converted.buffer.bits;
  return converted.converted == bench::KeyText::AboveLatin1 ? SORVEX_FILE_KEY_ABOVE_LATIN1 : SORVEX_FILE_DONE;
}

uint64_t sorvex_encrypted_file_size(uint64_t plain_length) { return bench::encrypted_file_size(plain_length); }

}  // extern "C"
