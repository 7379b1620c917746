// SPDX-License-Identifier: BSD-2-Clause
// The block ciphers of the peer libraries behind one interface, for the
// differential tests and the benchmarks. Never includes this project's headers.
//
// Byte orders are each cipher's published ones: FIPS 197, the Twofish
// submission, the NESSIE vectors (Serpent), RFC 3713 (Camellia), the RC6
// submission, RFC 4269 (SEED) and RFC 2612 (CAST-256: every 32-bit word of
// key and block most significant byte first). The only installed Anubis is
// libtomcrypt's tweaked second version (a different S-box): it serves as a
// cost stand-in and as a "must differ" check, never as a known answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace peer {

enum class Cipher { aes, twofish, serpent, camellia, rc6, seed, cast256, anubis_tweaked };

// One keyed block cipher of a peer library.
class BlockCipher {
 public:
  virtual ~BlockCipher() = default;
  // Keys both directions (where the library keys them apart, both are keyed;
  // libgcrypt derives its decryption keys on the first decryption).
  // Returns false when the library refuses the key length.
  virtual bool set_key(const uint8_t* key, size_t key_len) = 0;
  // Keys the encryption direction only (what one key setup costs).
  virtual bool set_encrypt_key(const uint8_t* key, size_t key_len) { return set_key(key, key_len); }
  // One block; `in` and `out` may be the same.
  virtual void encrypt(const uint8_t* in, uint8_t* out) = 0;
  virtual void decrypt(const uint8_t* in, uint8_t* out) = 0;
  void encrypt(uint8_t* block) { encrypt(block, block); }
  void decrypt(uint8_t* block) { decrypt(block, block); }
  // `n` consecutive blocks in place, keyed by set_key. Where the library has
  // a many-blocks call of its own (own_blocks_call), that call: OpenSSL's EVP
  // in ECB mode (Camellia included, whose single blocks use the low-level
  // API), Crypto++'s ECB ProcessData, Botan's encrypt_n, libgcrypt's ECB over
  // the whole buffer. Elsewhere one block at a time.
  virtual void encrypt_blocks(uint8_t* blocks, size_t n) {
    for (size_t i = 0; i < n; ++i) encrypt(blocks + 16 * i);
  }
  virtual void decrypt_blocks(uint8_t* blocks, size_t n) {
    for (size_t i = 0; i < n; ++i) decrypt(blocks + 16 * i);
  }
  virtual bool own_blocks_call() const { return false; }
};

// Libraries that have the cipher, of "openssl", "cryptopp", "botan", "gcrypt",
// "tomcrypt"; "tomcrypt-tweaked" for the Anubis stand-in.
std::vector<std::string> block_cipher_libs(Cipher cipher);
// Null when `lib` is unknown or lacks the cipher.
std::unique_ptr<BlockCipher> make_block_cipher(const std::string& lib, Cipher cipher);

// libtomcrypt's own known-answer test of its (tweaked) Anubis.
bool anubis_tweaked_self_test();

}  // namespace peer
