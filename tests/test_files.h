// SPDX-License-Identifier: BSD-2-Clause
// Whole files of the file-command suites as bytes, and the SHA-256 in
// hexadecimal that the sample table's file_sha256 column holds.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hash/sha_md5.h"
#include "test_hex.h"

namespace testfiles {

using Bytes = std::vector<uint8_t>;

// The file's bytes; empty when it cannot be read.
inline Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const Bytes& data) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline std::string sha256_hex(const Bytes& data) {
  SHA256_CTX sha;
  uint8_t digest[32];
  sha256_init(&sha);
  sha256_update(&sha, data.data(), static_cast<uint32_t>(data.size()));
  sha256_final(&sha, digest);
  return testhex::to_hex(digest, 32);
}

}  // namespace testfiles
