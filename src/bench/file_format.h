// SPDX-License-Identifier: BSD-2-Clause
// The encrypted file format of the file commands.
//
// An encrypted file is an 8-byte little-endian signed plaintext length L,
// then the plaintext as 16-byte blocks, the last one completed with zero
// bytes, each encrypted in order with TARNIX_CBC_encrypt_cascade on one
// context keyed at complexity kFileComplexity and primed with block counter 0.
// Its size is always 8 + 16 * ceil(L / 16) bytes.
//
// These are plain functions on bytes and sizes, with no I/O.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench {

constexpr size_t kFileHeaderBytes = 8;
constexpr size_t kFileBlockBytes = 16;
// The key schedule's complexity for files.
constexpr uint32_t kFileComplexity = 65535;

// 8 + 16 * ceil(L / 16): the size of the encrypted file of an L-byte plaintext.
uint64_t encrypted_file_size(uint64_t plain_length);

// The header of an L-byte plaintext: L as 8 little-endian bytes.
void write_file_header(uint64_t plain_length, uint8_t header[kFileHeaderBytes]);

// What the header and the size of an encrypted file say.
struct FileLayout {
  uint64_t plain_length;    // L
  uint64_t body_bytes;      // the blocks that hold the plaintext: 16 * ceil(L / 16)
  uint64_t ignored_blocks;  // whole blocks beyond them, not part of the plaintext
};

// True, with *layout filled, when a file of `file_size` bytes whose first 8
// bytes are `header` is one the format allows: L not negative, a body of
// whole blocks, at least as many as L needs. Whole blocks beyond them are
// allowed and counted. False for a damaged or truncated file (a file shorter
// than its header is one too: pass any header with such a size).
bool read_file_header(const uint8_t header[kFileHeaderBytes], uint64_t file_size, FileLayout* layout);

// Completes the last block of `length` plaintext bytes at `data` with zero
// bytes and returns the number of bytes in whole blocks. `data` has room for
// them (up to 15 bytes past `length`).
size_t pad_last_block(uint8_t* data, size_t length);

}  // namespace bench
