// SPDX-License-Identifier: BSD-2-Clause
// The bulk-encryption commands: 64 Mbyte (or any length, or no end) of fixed
// plaintext through one form of the cascade, written as ciphertext for
// randomness testers. The plaintext block i is bulk_plaintext_block's.
#pragma once

#include <cstdint>
#include <string>

#include "bench/window_ops.h"
#include "bench/workloads.h"

namespace bench {

constexpr uint32_t kBulkBufferBytes = 1048576;     // one write per megabyte
constexpr int64_t kBulkFileBytes = 67108864;

// How much of the stream a bulk run writes, on how many threads. The default
// is the bench's own run: 64 Mbyte, a progress text per megabyte.
struct BulkOptions {
  uint64_t bytes = kBulkFileBytes;       // the first `bytes` bytes of the stream
  bool endless = false;                  // no end: until the output refuses more
  unsigned threads = 0;                  // 0: one per core; any count gives the same bytes
  uint64_t progress_bytes = kBulkBufferBytes;  // a progress text each time this many more are written
};

// The bench's bulk output file: rng_tests/sorvex.bin in the user's home folder.
std::string bulk_output_path();

// The bench's bulk command: creates the rng_tests folder when it is missing
// and replaces the bulk output file once the new one is complete (see
// AtomicOutput; a FIFO or device there is written directly). Sets the start
// text, one progress text per megabyte (each painted at once) and the end
// text. On failure the status line says what failed, the previous file stays
// as it was, and the result is false.
bool bulk_encrypt_command(WindowOps& window, TARNIX_FORM form, const BulkOptions& options = {});

// The same bytes into a file of the caller's choosing (its folder must exist).
bool bulk_encrypt_to_path(WindowOps& window, TARNIX_FORM form, const std::string& path,
                          const BulkOptions& options = {});

// The same bytes into an open descriptor, such as standard output feeding a
// randomness tester; `name` says in texts where the bytes went.
bool bulk_encrypt_to_fd(WindowOps& window, TARNIX_FORM form, int fd, const std::wstring& name,
                        const BulkOptions& options = {});

}  // namespace bench
