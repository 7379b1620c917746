// SPDX-License-Identifier: BSD-2-Clause
#include "bench/file_format.h"

#include <cstring>

#include "common/bytes.h"

namespace bench {

uint64_t encrypted_file_size(uint64_t plain_length) {
  return kFileHeaderBytes + kFileBlockBytes * (plain_length / kFileBlockBytes + (plain_length % kFileBlockBytes != 0 ? 1 : 0));
}

void write_file_header(uint64_t plain_length, uint8_t header[kFileHeaderBytes]) {
  sorvex::store_le64(header, plain_length);
}

bool read_file_header(const uint8_t header[kFileHeaderBytes], uint64_t file_size, FileLayout* layout) {
  if (file_size < kFileHeaderBytes) return false;
  const int64_t length = static_cast<int64_t>(sorvex::load_le64(header));
  if (length < 0 || (file_size - kFileHeaderBytes) % kFileBlockBytes != 0) return false;
  const uint64_t needed = encrypted_file_size(static_cast<uint64_t>(length));
  if (needed > file_size) return false;
  layout->plain_length = static_cast<uint64_t>(length);
  layout->body_bytes = needed - kFileHeaderBytes;
  layout->ignored_blocks = (file_size - needed) / kFileBlockBytes;
  return true;
}

size_t pad_last_block(uint8_t* data, size_t length) {
  const size_t whole = (length + kFileBlockBytes - 1) / kFileBlockBytes * kFileBlockBytes;
  std::memset(data + length, 0, whole - length);
  return whole;
}

}  // namespace bench
