// SPDX-License-Identifier: BSD-2-Clause
// File encryption and decryption with the chained cascade, in the format of
// bench/file_format.h. Files of any size are streamed in chunks of 65,536
// bytes with 64-bit offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "bench/file_format.h"
#include "bench/key_text.h"
#include "bench/window_ops.h"
#include "io/atomic_output.h"

namespace bench {

// Results of the file workers and of the file commands. 0, 1 and 2 are the
// workers' classic codes; the others report what those would hide.
enum class FileResult : int {
  Done = 0,
  OpenInput = 1,          // the input cannot be found or opened (or is not a regular file)
  CreateOutput = 2,       // the output cannot be created
  ReadInput = 3,          // a read failed, or the input ended before its length
  WriteOutput = 4,        // a write or the closing of the output failed
  KeySetupMemory = 5,     // the key setup could get no memory
  DamagedCiphertext = 6,  // the ciphertext's size does not match its length header
  KeyAboveLatin1 = 7,     // the key text holds a character above U+00FF
  KeyTooLong = 8,         // the key text holds more than 127 characters
  SelfTestFailed = 9,     // a start-up self-test failed: no file is encrypted or decrypted
  EmptyKey = 10,          // an empty key given for encryption where it is refused
};

// Warnings of a file command that succeeded.
enum FileWarning : unsigned {
  kWarnEmptyKeyForWideText = 1,  // decryption with a key text above U+00FF used the 0-bit key
  kWarnTrailingBlocks = 2,       // whole blocks beyond the length header were ignored
  kWarnPlaintextGrew = 4,        // the plaintext grew while it was read; its first L bytes were encrypted
};

// What a worker found besides its result.
struct FileReport {
  int os_error = 0;      // errno value of a failed read, write, open or create
  io::PathProblem problem = io::PathProblem::None;  // why an open or create failed, when no errno says it
  bool direct_output = false;  // the output was written directly (FIFO, device)
  unsigned warnings = 0;       // FileWarning bits
  uint64_t length = 0;         // the plaintext length L of the file
  uint64_t ignored_blocks = 0; // blocks beyond the length header
};

constexpr size_t kFileChunkBytes = 65536;

// The workers. Names are UTF-8 encoded for the file system. The input is only
// read. The output appears complete or not at all (see io::AtomicOutput): on any
// failure the name keeps the file it held before. `report`, when given,
// receives the reasons and warnings. `wipe_after_setup`, when given, is the
// key buffer (kKeyBufferBytes), wiped as soon as the key setup has used it.
//
// Decryption takes every file the format allows: a ciphertext longer than
// its header needs by whole blocks is decrypted up to the length L (a
// warning says how many blocks were ignored). Other sizes are damaged.
//
// Decryption runs on `threads` threads (0: as many as the machine has free).
// Encryption chains each block to the one before; given two threads or more,
// a second one makes the selectors ahead of the chain. The files are the same
// either way.
//
// `progress`, when given, is told the plaintext bytes done and the plaintext
// length after each group of chunks (on one thread at a time); the window's
// status texts do not change with it.
using FileProgress = std::function<void(uint64_t done, uint64_t total)>;
FileResult encrypt_file(const std::wstring& input_name, const std::wstring& output_name, const uint8_t* key,
                        int32_t key_bits, FileReport* report = nullptr, uint8_t* wipe_after_setup = nullptr,
                        unsigned threads = 0, const FileProgress& progress = nullptr);
FileResult decrypt_file(const std::wstring& input_name, const std::wstring& output_name, const uint8_t* key,
                        int32_t key_bits, FileReport* report = nullptr, uint8_t* wipe_after_setup = nullptr,
                        unsigned threads = 0, const FileProgress& progress = nullptr);

enum class FileDirection { Encrypt, Decrypt };

// The output name: the input name with "_ENC" or "_DEC" appended.
std::wstring file_output_name(const std::wstring& input_name, FileDirection direction);

// The status text of a result, with the reason of a failure on a line of its
// own after the classic text. Warnings are not part of it.
std::wstring file_status_text(FileDirection direction, FileResult result, const FileReport& report = FileReport());

// The warnings of a report, one line each; empty when there are none.
std::wstring file_warning_text(const FileReport& report);

// How a front end wants an empty key treated when encrypting.
enum class EmptyKey { Allowed, Refused };

// The file command on a given name and key text: converts the key, sets
// "Reading and encrypting file .." (or decrypting), runs the worker and sets
// the result's status text. The key text is wiped right after its
// conversion, the key buffer right after the key setup, and the process is
// not dumpable meanwhile. A refused key writes nothing. A key text above
// U+00FF decrypts with the format's 0-bit key (with a warning) but is never
// used to encrypt. Warnings follow the status text on lines of their own, or
// go to *notes when it is given. `threads` and `progress` as for
// decrypt_file.
FileResult run_file_command(WindowOps& window, FileDirection direction, const std::wstring& input_name,
                            std::wstring* key_text, std::wstring* notes = nullptr,
                            EmptyKey empty_key = EmptyKey::Allowed, unsigned threads = 0,
                            const FileProgress& progress = nullptr);

// The refusal of a file command after a failed start-up self-test: the
// failed test's message, then why nothing was written.
FileResult refuse_file_command(WindowOps& window, const std::wstring& failure_message);

}  // namespace bench
