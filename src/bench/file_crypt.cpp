// SPDX-License-Identifier: BSD-2-Clause
#include "bench/file_crypt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "bench/key_input.h"
#include "bench/parallel_blocks.h"
#include "io/posix_io.h"
#include "bench/text.h"
#include "core/tarnix.h"
#include "common/bytes.h"

namespace bench {

namespace {

// The input: a regular file opened for reading, with its size and identity.
struct InputFile {
  io::FileDescriptor fd;
  struct stat info {};

  bool open(const std::string& path, io::PathFailure* failure) {
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
      failure->error = errno;
      return false;
    }
    if (S_ISDIR(before.st_mode)) {
      failure->error = EISDIR;
      return false;
    }
    if (!S_ISREG(before.st_mode)) {
      failure->problem = io::PathProblem::NotRegular;
      return false;
    }
    fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.is_open()) {
      failure->error = errno;
      return false;
    }
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
      failure->problem = io::PathProblem::NotRegular;
      return false;
    }
    return true;
  }
};

// Decryption on several threads decrypts this many chunks in one pass (each
// read and write still one chunk), so that the team starts and waits once per
// group rather than once per 4096 blocks. It holds two groups: while the team
// decrypts one, one of its threads writes the group before and reads the next.
constexpr size_t kDecryptGroupChunks = 64;
constexpr size_t kEncryptGroupChunks = 64;

// The cipher context of one worker call; the key arena is released and the
// work buffer (`chunks` chunks) wiped on every way out.
struct Worker {
  TARNIX_CTX ctx{};
  size_t buffer_bytes;
  std::unique_ptr<uint8_t[]> buffer;

  explicit Worker(size_t chunks = 1)
      : buffer_bytes(chunks * kFileChunkBytes), buffer(new (std::nothrow) uint8_t[buffer_bytes]) {}
  ~Worker() {
    TARNIX_release_key(&ctx);
    if (buffer) sorvex::wipe(buffer.get(), buffer_bytes);
  }

  bool key(const uint8_t* key_bytes, int32_t key_bits, uint8_t* wipe_after_setup) {
    const bool ok = TARNIX_key_setup(key_bytes, &ctx, static_cast<uint32_t>(key_bits), kFileComplexity) == 0;
    if (wipe_after_setup) sorvex::wipe(wipe_after_setup, kKeyBufferBytes);
    if (!ok) return false;
    TARNIX_CBC_start(&ctx, 0);
    return true;
  }
};

// An input that yields fewer bytes than its length said when it was opened.
const io::PathFailure kShrank{0, io::PathProblem::InputShrank};

// The report of a call, or a scratch one when the caller wants none.
struct ReportSink {
  FileReport scratch;
  FileReport* report;
  explicit ReportSink(FileReport* given) : report(given ? given : &scratch) { *report = FileReport(); }
  FileResult fail(FileResult result, const io::PathFailure& failure) {
    report->os_error = failure.error;
    report->problem = failure.problem;
    return result;
  }
  FileResult fail_errno(FileResult result, int error) {
    report->os_error = error;
    return result;
  }
};

}  // namespace

FileResult encrypt_file(const std::wstring& input_name, const std::wstring& output_name, const uint8_t* key,
                        int32_t key_bits, FileReport* report, uint8_t* wipe_after_setup, unsigned threads,
                        const FileProgress& progress) {
  ReportSink sink(report);
  io::PathFailure failure;
  InputFile input;
  if (!input.open(to_utf8(input_name), &failure)) return sink.fail(FileResult::OpenInput, failure);
  const uint64_t length = static_cast<uint64_t>(input.info.st_size);
  sink.report->length = length;

  io::AtomicOutput output;
  if (!output.open(to_utf8(output_name), &input.info, &failure)) return sink.fail(FileResult::CreateOutput, failure);
  sink.report->direct_output = output.direct();
  int error = 0;
  if (!output.has_room_for(encrypted_file_size(length), &error)) return sink.fail_errno(FileResult::WriteOutput, error);
  // With a second thread for the selectors, a group of chunks at a time gives
  // it long stretches to work ahead on.
  threads = worker_threads(threads);
  const size_t group_bytes = (threads > 1 ? kEncryptGroupChunks : 1) * kFileChunkBytes;
  Worker worker(group_bytes / kFileChunkBytes);
  if (!worker.buffer) return FileResult::KeySetupMemory;

  uint8_t header[kFileHeaderBytes];
  write_file_header(length, header);
  if (!io::write_all(output.fd(), header, sizeof header, &error)) return sink.fail_errno(FileResult::WriteOutput, error);
  if (!worker.key(key, key_bits, wipe_after_setup)) return FileResult::KeySetupMemory;

  // Exactly `length` bytes are read: a file that grew since its length was
  // taken is encrypted up to that length (with a warning), one that shrank
  // is a read error.
  uint8_t* buffer = worker.buffer.get();
  uint64_t remaining = length;
  while (remaining > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(group_bytes, remaining));
    const long long got = io::read_full(input.fd.get(), buffer, want, &error);
    if (got < 0) return sink.fail_errno(FileResult::ReadInput, error);
    if (got != static_cast<long long>(want)) return sink.fail(FileResult::ReadInput, kShrank);
    const size_t whole = pad_last_block(buffer, want);
    encrypt_chunk(&worker.ctx, buffer, whole / 16, threads);
    if (!io::write_all(output.fd(), buffer, whole, &error)) return sink.fail_errno(FileResult::WriteOutput, error);
    remaining -= want;
    if (progress) progress(length - remaining, length);
  }
  struct stat after {};
  if (::fstat(input.fd.get(), &after) == 0 && static_cast<uint64_t>(after.st_size) > length) {
    sink.report->warnings |= kWarnPlaintextGrew;
  }
  if (!output.commit(&error)) return sink.fail_errno(FileResult::WriteOutput, error);
  return FileResult::Done;
}

namespace {

// Opens the ciphertext and reads its header: Done when the format allows the
// file, with what it holds in *layout (and in the report).
FileResult open_ciphertext(const std::wstring& input_name, ReportSink& sink, InputFile* input, FileLayout* layout) {
  io::PathFailure failure;
  if (!input->open(to_utf8(input_name), &failure)) return sink.fail(FileResult::OpenInput, failure);
  int error = 0;
  uint8_t header[kFileHeaderBytes] = {};
  const long long got_header = io::read_full(input->fd.get(), header, sizeof header, &error);
  if (got_header < 0) return sink.fail_errno(FileResult::ReadInput, error);
  // Whole blocks beyond those the length needs are left unread.
  const uint64_t size = got_header == static_cast<long long>(sizeof header) ? static_cast<uint64_t>(input->info.st_size) : 0;
  if (!read_file_header(header, size, layout)) return FileResult::DamagedCiphertext;
  sink.report->length = layout->plain_length;
  if (layout->ignored_blocks > 0) {
    sink.report->warnings |= kWarnTrailingBlocks;
    sink.report->ignored_blocks = layout->ignored_blocks;
  }
  return FileResult::Done;
}

}  // namespace

FileResult decrypt_file(const std::wstring& input_name, const std::wstring& output_name, const uint8_t* key,
                        int32_t key_bits, FileReport* report, uint8_t* wipe_after_setup, unsigned threads,
                        const FileProgress& progress) {
  ReportSink sink(report);
  InputFile input;
  FileLayout layout;
  const FileResult opened = open_ciphertext(input_name, sink, &input, &layout);
  if (opened != FileResult::Done) return opened;
  const int64_t length = static_cast<int64_t>(layout.plain_length);
  io::PathFailure failure;
  int error = 0;

  io::AtomicOutput output;
  if (!output.open(to_utf8(output_name), &input.info, &failure)) return sink.fail(FileResult::CreateOutput, failure);
  sink.report->direct_output = output.direct();
  if (!output.has_room_for(static_cast<uint64_t>(length), &error)) return sink.fail_errno(FileResult::WriteOutput, error);
  threads = worker_threads(threads);
  const size_t group_chunks = threads > 1 ? kDecryptGroupChunks : 1;
  Worker worker(2 * group_chunks);
  if (!worker.buffer || !worker.key(key, key_bits, wipe_after_setup)) return FileResult::KeySetupMemory;

  // The body still to read (whole blocks) and the plaintext bytes still to write.
  uint64_t unread = layout.body_bytes;
  uint64_t remaining = static_cast<uint64_t>(length);
  FileResult io_result = FileResult::Done;
  auto read_group = [&](uint8_t* into, size_t* filled) {
    *filled = 0;
    while (*filled < group_chunks * kFileChunkBytes && unread > 0) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(kFileChunkBytes, unread));
      const long long got = io::read_full(input.fd.get(), into + *filled, want, &error);
      if (got != static_cast<long long>(want)) {
        // A short read without an error: the file shrank (`error` is still 0).
        if (got >= 0) sink.report->problem = io::PathProblem::InputShrank;
        io_result = FileResult::ReadInput;
        return false;
      }
      *filled += want;
      unread -= want;
    }
    return true;
  };
  // The zero bytes that completed the last block are dropped.
  // Each group written starts its way to the disk, so that the sync at the
  // end waits for little more than the last one.
  auto write_group = [&](const uint8_t* from, size_t filled) {
    const uint64_t start = static_cast<uint64_t>(length) - remaining;
    for (size_t offset = 0; offset < filled && remaining > 0; offset += kFileChunkBytes) {
      const size_t keep = static_cast<size_t>(std::min<uint64_t>(std::min(kFileChunkBytes, filled - offset), remaining));
      if (!io::write_all(output.fd(), from + offset, keep, &error)) {
        io_result = FileResult::WriteOutput;
        return false;
      }
      remaining -= keep;
    }
    output.start_writeback(start, static_cast<uint64_t>(length) - remaining - start);
    if (progress) progress(static_cast<uint64_t>(length) - remaining, static_cast<uint64_t>(length));
    return true;
  };

  uint8_t* current = worker.buffer.get();
  uint8_t* other = current + group_chunks * kFileChunkBytes;
  size_t current_filled = 0, other_filled = 0;
  if (!read_group(current, &current_filled)) return sink.fail_errno(io_result, error);
  while (current_filled > 0) {
    // `other` holds the pass decrypted before (none the first time): it is
    // written, and the next group read into it, while the team decrypts.
    size_t next_filled = 0;
    const bool io_ok = decrypt_chunk_alongside(&worker.ctx, current, current_filled / 16, threads, [&] {
      return write_group(other, other_filled) && read_group(other, &next_filled);
    });
    if (!io_ok) return sink.fail_errno(io_result, error);
    std::swap(current, other);
    other_filled = current_filled;
    current_filled = next_filled;
  }
  if (!write_group(other, other_filled)) return sink.fail_errno(io_result, error);
  if (!output.commit(&error)) return sink.fail_errno(FileResult::WriteOutput, error);
  return FileResult::Done;
}

std::wstring file_output_name(const std::wstring& input_name, FileDirection direction) {
  return input_name + (direction == FileDirection::Encrypt ? L"_ENC" : L"_DEC");
}

std::wstring file_status_text(FileDirection direction, FileResult result, const FileReport& report) {
  const bool enc = direction == FileDirection::Encrypt;
  const std::wstring because = path_failure_text(io::PathFailure{report.os_error, report.problem});
  const std::wstring reason = because.empty() ? L"" : L" (" + because + L")";
  const std::wstring reason_line = because.empty() ? L"" : L"\n" + because + L".";
  const std::wstring output_kind = enc ? L"ciphertext" : L"plaintext";
  switch (result) {
    case FileResult::Done:
      return enc ? L"Ready with encrypting a file using the Sorvex cipher."
                 : L"Ready with decrypting a file using the Sorvex cipher.";
    case FileResult::OpenInput:
      return (enc ? L"Could not open plaintext file." : L"Could not open ciphertext file.") + reason_line;
    case FileResult::CreateOutput:
      return (enc ? L"Could not create ciphertext file." : L"Could not create plaintext file.") + reason_line;
    case FileResult::ReadInput:
      return std::wstring(enc ? L"Could not read plaintext file" : L"Could not read ciphertext file") + reason +
             L"; no " + output_kind + L" file was written.";
    case FileResult::WriteOutput:
      return L"Could not write " + output_kind + L" file" + reason +
             (report.direct_output ? L"." : L"; no " + output_kind + L" file was written.");
    case FileResult::KeySetupMemory:
      return L"Not enough memory for the key setup; no " + output_kind + L" file was written.";
    case FileResult::DamagedCiphertext:
      return L"The ciphertext file is damaged or truncated: its size does not match its length header. "
             L"Nothing was written.";
    case FileResult::KeyAboveLatin1:
      return L"The key may only hold characters up to U+00FF; nothing was written.";
    case FileResult::KeyTooLong:
      return L"The key may hold at most 127 characters; nothing was written.";
    case FileResult::EmptyKey:
      return L"The key is empty; nothing was written.";
    case FileResult::SelfTestFailed:
      return L"A start-up self-test failed, so no file is encrypted or decrypted; nothing was written.";
  }
  return L"";
}

std::wstring file_warning_text(const FileReport& report) {
  std::wstring text;
  auto add = [&text](const std::wstring& line) { text += (text.empty() ? L"" : L"\n") + line; };
  if (report.warnings & kWarnEmptyKeyForWideText) {
    add(L"Warning: key text above U+00FF, so the empty key of 0 bits was used.");
  }
  if (report.warnings & kWarnTrailingBlocks) {
    add(format_text(L"Warning: %llu trailing block(s) beyond the length header's %llu bytes ignored.",
                    static_cast<unsigned long long>(report.ignored_blocks),
                    static_cast<unsigned long long>(report.length)));
  }
  if (report.warnings & kWarnPlaintextGrew) {
    add(format_text(L"Warning: the plaintext grew while read; its first %llu bytes were encrypted.",
                    static_cast<unsigned long long>(report.length)));
  }
  return text;
}

FileResult run_file_command(WindowOps& window, FileDirection direction, const std::wstring& input_name,
                            std::wstring* key_text, std::wstring* notes, EmptyKey empty_key, unsigned threads,
                            const FileProgress& progress) {
  const KeyMaterialGuard guard;
  const bool enc = direction == FileDirection::Encrypt;
  const std::wstring output_name = file_output_name(input_name, direction);
  KeyBuffer key;
  const KeyText converted = key_from_text(*key_text, &key);
  const bool empty = key_text->empty();
  wipe_text(key_text);
  FileResult refused = FileResult::Done;
  if (converted == KeyText::TooLong) refused = FileResult::KeyTooLong;
  // The format defines the key of such a text as 0 bits; files made with it
  // are decrypted, none is made.
  if (converted == KeyText::AboveLatin1 && enc) refused = FileResult::KeyAboveLatin1;
  if (empty && enc && empty_key == EmptyKey::Refused) refused = FileResult::EmptyKey;
  if (refused != FileResult::Done) {
    sorvex::wipe(key.bytes, sizeof key.bytes);
    window.set_text(Control::Status, file_status_text(direction, refused));
    return refused;
  }
  window.set_text(Control::Status, enc ? L"Reading and encrypting file .." : L"Reading and decrypting file ..");
  FileReport report;
  const int32_t bits = static_cast<int32_t>(key.bits);
  const FileResult result =
      enc ? encrypt_file(input_name, output_name, key.bytes, bits, &report, key.bytes, threads, progress)
          : decrypt_file(input_name, output_name, key.bytes, bits, &report, key.bytes, threads, progress);
  sorvex::wipe(key.bytes, sizeof key.bytes);
  if (result == FileResult::Done && converted == KeyText::AboveLatin1) report.warnings |= kWarnEmptyKeyForWideText;
  std::wstring text = file_status_text(direction, result, report);
  const std::wstring warnings = result == FileResult::Done ? file_warning_text(report) : std::wstring();
  if (notes) *notes = warnings;
  else if (!warnings.empty()) text += L"\n" + warnings;
  window.set_text(Control::Status, text);
  return result;
}

FileResult refuse_file_command(WindowOps& window, const std::wstring& failure_message) {
  window.set_text(Control::Status,
                  failure_message + L"\n" + file_status_text(FileDirection::Encrypt, FileResult::SelfTestFailed));
  return FileResult::SelfTestFailed;
}

}  // namespace bench
