// SPDX-License-Identifier: BSD-2-Clause
// Tools for the primitives: hashing files and streams by name, and single
// block operations of the eight block ciphers with every key length each
// takes. Results are lowercase hexadecimal in the byte orders of the
// primitives' self-tests; errors are plain texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cli {

// sha1, sha256, md5, ripemd128, ripemd160, ripemd256, ripemd320, tiger128,
// tiger160, tiger (192 bits), haval160, haval256 (3 passes), whirlpool.
const std::vector<std::string>& hash_names();

// The help text of the hash tool after its usage line, naming every hash
// function it has.
const std::string& hash_tool_help();

class Hasher {
 public:
  virtual ~Hasher() = default;
  virtual void update(const uint8_t* data, size_t length) = 0;
  // Finishes the hash; call once.
  virtual std::string hex_digest() = 0;
};

// Null for an unknown name.
std::unique_ptr<Hasher> make_hasher(const std::string& name);

// Hashes everything readable from `fd`. False with the errno value in *error
// when a read fails.
bool hash_fd(Hasher& hasher, int fd, int* error);

// aes, twofish, serpent, camellia, rc6, seed, anubis, cast256.
const std::vector<std::string>& cipher_names();

// "16, 24 or 32" and so on: the key lengths in bytes that a cipher takes.
std::string cipher_key_lengths(const std::string& name);

// The help text of the cipher tool after its usage line, with every cipher's
// key lengths.
const std::string& cipher_tool_help();

struct CipherToolResult {
  bool ok = false;
  std::vector<std::string> blocks;  // one hex result per input block
  std::string error;                // set when !ok
};

// Encrypts or decrypts each 16-byte block (32 hex digits) under the key.
CipherToolResult run_cipher_tool(const std::string& name, bool encrypt, const std::string& key_hex,
                                 const std::vector<std::string>& blocks_hex);

}  // namespace cli
