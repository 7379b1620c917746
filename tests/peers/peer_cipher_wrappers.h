// SPDX-License-Identifier: BSD-2-Clause
// Internal to the peer wrappers: every peer library's block cipher as one
// concrete class, and the one list of which class serves which library and
// cipher. peer_block_ciphers.cpp puts them behind peer::BlockCipher's virtual
// calls; peer_slots.cpp calls them directly, so that a timed slot call costs
// no more than the library's own call. Includes the peer libraries' headers:
// never include it next to this project's headers.
//
// A wrapper has
//   bool set_key(key, len)            keys both directions of the one-block calls
//   void encrypt(in, out), decrypt    one block; `in` and `out` may be the same
// and may have
//   bool set_encrypt_key(key, len)    the encryption direction only (else set_key)
//   bool set_blocks_key(key, len)     keys a many-blocks call kept apart
//   kOwnBlocks, encrypt_blocks(b, n), decrypt_blocks(b, n)
//                                     the library's own call over n blocks in place
#pragma once

#define OPENSSL_SUPPRESS_DEPRECATED 1  // AES_*, Camellia_*, SEED_*: OpenSSL 3's low-level API

#include <botan/block_cipher.h>
#include <cryptopp/aes.h>
#include <cryptopp/camellia.h>
#include <cryptopp/cast.h>
#include <cryptopp/modes.h>
#include <cryptopp/rc6.h>
#include <cryptopp/seed.h>
#include <cryptopp/serpent.h>
#include <cryptopp/twofish.h>
#include <gcrypt.h>
#include <openssl/aes.h>
#include <openssl/camellia.h>
#include <openssl/evp.h>
#include <openssl/seed.h>
#include <tomcrypt.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "peer_block_ciphers.h"
#include "peer_versions.h"

namespace peer {
namespace wrap {

// OpenSSL 3 EVP in ECB mode without padding, both directions; the fetched
// cipher follows the key length. EVP_Cipher is its shortest path per block,
// EVP_EncryptUpdate its many-blocks call.
template <const char* Family>  // OpenSSL's name without key length and mode ("AES")
class OpensslEvp {
 public:
  static constexpr bool kOwnBlocks = true;
  OpensslEvp() : enc_(EVP_CIPHER_CTX_new()), dec_(EVP_CIPHER_CTX_new()) {}
  ~OpensslEvp() {
    EVP_CIPHER_CTX_free(enc_);
    EVP_CIPHER_CTX_free(dec_);
    EVP_CIPHER_free(cipher_);
  }
  OpensslEvp(const OpensslEvp&) = delete;
  OpensslEvp& operator=(const OpensslEvp&) = delete;
  bool set_key(const uint8_t* key, size_t len) {
    if (len != key_len_) {
      if (len != 16 && len != 24 && len != 32) return false;
      key_len_ = 0;
      const std::string name = std::string(Family) + "-" + std::to_string(len * 8) + "-ECB";
      EVP_CIPHER_free(cipher_);
      cipher_ = EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr);
      if (cipher_ == nullptr) return false;
      if (EVP_EncryptInit_ex2(enc_, cipher_, key, nullptr, nullptr) != 1 ||
          EVP_DecryptInit_ex2(dec_, cipher_, key, nullptr, nullptr) != 1)
        return false;
      EVP_CIPHER_CTX_set_padding(enc_, 0);
      EVP_CIPHER_CTX_set_padding(dec_, 0);
      key_len_ = len;
      return true;
    }
    // Same cipher: re-key only.
    return EVP_EncryptInit_ex2(enc_, nullptr, key, nullptr, nullptr) == 1 &&
           EVP_DecryptInit_ex2(dec_, nullptr, key, nullptr, nullptr) == 1;
  }
  void encrypt(const uint8_t* in, uint8_t* out) { EVP_Cipher(enc_, out, in, 16); }
  void decrypt(const uint8_t* in, uint8_t* out) { EVP_Cipher(dec_, out, in, 16); }
  void encrypt_blocks(uint8_t* b, size_t n) {
    int len = 0;
    EVP_EncryptUpdate(enc_, b, &len, b, static_cast<int>(16 * n));
  }
  void decrypt_blocks(uint8_t* b, size_t n) {
    int len = 0;
    EVP_DecryptUpdate(dec_, b, &len, b, static_cast<int>(16 * n));
  }

 private:
  EVP_CIPHER_CTX* enc_;
  EVP_CIPHER_CTX* dec_;
  EVP_CIPHER* cipher_ = nullptr;
  size_t key_len_ = 0;
};

inline constexpr char kEvpAes[] = "AES";
inline constexpr char kEvpCamellia[] = "CAMELLIA";
using OpensslAes = OpensslEvp<kEvpAes>;

// OpenSSL's low-level AES, which skips the EVP dispatch (a key schedule slot only).
class OpensslAesLowLevel {
 public:
  bool set_key(const uint8_t* key, size_t len) {
    const int bits = static_cast<int>(len * 8);
    return AES_set_encrypt_key(key, bits, &enc_) == 0 && AES_set_decrypt_key(key, bits, &dec_) == 0;
  }
  bool set_encrypt_key(const uint8_t* key, size_t len) {
    return AES_set_encrypt_key(key, static_cast<int>(len * 8), &enc_) == 0;
  }
  void encrypt(const uint8_t* in, uint8_t* out) { AES_encrypt(in, out, &enc_); }
  void decrypt(const uint8_t* in, uint8_t* out) { AES_decrypt(in, out, &dec_); }

 private:
  AES_KEY enc_, dec_;
};

// OpenSSL's low-level Camellia (its assembly on x86-64) for single blocks and
// key setup; its EVP form for many blocks.
class OpensslCamellia {
 public:
  static constexpr bool kOwnBlocks = true;
  bool set_key(const uint8_t* key, size_t len) {
    return Camellia_set_key(key, static_cast<int>(len * 8), &key_) == 0;
  }
  bool set_blocks_key(const uint8_t* key, size_t len) { return evp_.set_key(key, len); }
  void encrypt(const uint8_t* in, uint8_t* out) { Camellia_encrypt(in, out, &key_); }
  void decrypt(const uint8_t* in, uint8_t* out) { Camellia_decrypt(in, out, &key_); }
  void encrypt_blocks(uint8_t* b, size_t n) { evp_.encrypt_blocks(b, n); }
  void decrypt_blocks(uint8_t* b, size_t n) { evp_.decrypt_blocks(b, n); }

 private:
  CAMELLIA_KEY key_;
  OpensslEvp<kEvpCamellia> evp_;
};

class OpensslSeed {
 public:
  bool set_key(const uint8_t* key, size_t len) {
    if (len != 16) return false;
    SEED_set_key(key, &key_);
    return true;
  }
  void encrypt(const uint8_t* in, uint8_t* out) { SEED_encrypt(in, out, &key_); }
  void decrypt(const uint8_t* in, uint8_t* out) { SEED_decrypt(in, out, &key_); }

 private:
  SEED_KEY_SCHEDULE key_;
};

// Crypto++ keys encryption and decryption apart. Many blocks go through ECB
// mode over the same keyed objects (ProcessData, the ciphers' multi-block
// routines).
template <class Algo>
class Cryptopp {
 public:
  static constexpr bool kOwnBlocks = true;
  Cryptopp() : ecb_enc_(enc_), ecb_dec_(dec_) {}
  Cryptopp(const Cryptopp&) = delete;
  Cryptopp& operator=(const Cryptopp&) = delete;
  bool set_key(const uint8_t* key, size_t len) {
    if (!set_encrypt_key(key, len)) return false;
    dec_.SetKey(key, len);
    return true;
  }
  bool set_encrypt_key(const uint8_t* key, size_t len) {
    if (!enc_.IsValidKeyLength(len)) return false;
    enc_.SetKey(key, len);
    return true;
  }
  void encrypt(const uint8_t* in, uint8_t* out) { enc_.ProcessBlock(in, out); }
  void decrypt(const uint8_t* in, uint8_t* out) { dec_.ProcessBlock(in, out); }
  void encrypt_blocks(uint8_t* b, size_t n) { ecb_enc_.ProcessData(b, b, 16 * n); }
  void decrypt_blocks(uint8_t* b, size_t n) { ecb_dec_.ProcessData(b, b, 16 * n); }

 private:
  typename Algo::Encryption enc_;
  typename Algo::Decryption dec_;
  CryptoPP::ECB_Mode_ExternalCipher::Encryption ecb_enc_;
  CryptoPP::ECB_Mode_ExternalCipher::Decryption ecb_dec_;
};

// Botan names some ciphers by key length, so the object follows the key.
template <Cipher C>
class Botan2 {
 public:
  static constexpr bool kOwnBlocks = true;
  bool set_key(const uint8_t* key, size_t len) {
    if (!impl_ || len != key_len_) {
      const std::string bits = std::to_string(len * 8);
      std::string name;
      switch (C) {
        case Cipher::aes: name = "AES-" + bits; break;
        case Cipher::camellia: name = "Camellia-" + bits; break;
        case Cipher::twofish: name = "Twofish"; break;
        case Cipher::serpent: name = "Serpent"; break;
        case Cipher::seed: name = "SEED"; break;
        case Cipher::cast256: name = "CAST-256"; break;
        default: return false;
      }
      impl_ = Botan::BlockCipher::create(name);
      if (!impl_ || !impl_->valid_keylength(len)) {
        impl_.reset();
        return false;
      }
      key_len_ = len;
    }
    impl_->set_key(key, len);
    return true;
  }
  void encrypt(const uint8_t* in, uint8_t* out) { impl_->encrypt(in, out); }
  void decrypt(const uint8_t* in, uint8_t* out) { impl_->decrypt(in, out); }
  void encrypt_blocks(uint8_t* b, size_t n) { impl_->encrypt_n(b, b, n); }
  void decrypt_blocks(uint8_t* b, size_t n) { impl_->decrypt_n(b, b, n); }

 private:
  std::unique_ptr<Botan::BlockCipher> impl_;
  size_t key_len_ = 0;
};

// libgcrypt's algorithm for a cipher and key length, or 0.
constexpr int gcrypt_algorithm(Cipher c, size_t len) {
  const int i = len == 16 ? 0 : len == 24 ? 1 : len == 32 ? 2 : -1;
  if (i < 0) return 0;
  constexpr int kAes[3] = {GCRY_CIPHER_AES128, GCRY_CIPHER_AES192, GCRY_CIPHER_AES256};
  constexpr int kSerpent[3] = {GCRY_CIPHER_SERPENT128, GCRY_CIPHER_SERPENT192, GCRY_CIPHER_SERPENT256};
  constexpr int kCamellia[3] = {GCRY_CIPHER_CAMELLIA128, GCRY_CIPHER_CAMELLIA192, GCRY_CIPHER_CAMELLIA256};
  switch (c) {
    case Cipher::aes: return kAes[i];
    case Cipher::serpent: return kSerpent[i];
    case Cipher::camellia: return kCamellia[i];
    case Cipher::twofish: return i == 0 ? GCRY_CIPHER_TWOFISH128 : 0;
    case Cipher::seed: return i == 0 ? GCRY_CIPHER_SEED : 0;
    default: return 0;
  }
}

// libgcrypt in ECB mode, over one block or the whole buffer; the algorithm
// follows the key length.
template <Cipher C>
class Gcrypt {
 public:
  static constexpr bool kOwnBlocks = true;
  Gcrypt() { gcrypt_ready(); }
  ~Gcrypt() {
    if (h_ != nullptr) gcry_cipher_close(h_);
  }
  Gcrypt(const Gcrypt&) = delete;
  Gcrypt& operator=(const Gcrypt&) = delete;
  bool set_key(const uint8_t* key, size_t len) {
    const int algo = gcrypt_algorithm(C, len);
    if (algo == 0) return false;
    if (h_ == nullptr || algo != algo_) {
      if (h_ != nullptr) gcry_cipher_close(h_);
      h_ = nullptr;
      if (gcry_cipher_open(&h_, algo, GCRY_CIPHER_MODE_ECB, 0) != 0) return false;
      algo_ = algo;
    }
    return gcry_cipher_setkey(h_, key, len) == 0;
  }
  void encrypt(const uint8_t* in, uint8_t* out) {
    if (in == out) {
      gcry_cipher_encrypt(h_, out, 16, nullptr, 0);
    } else {
      gcry_cipher_encrypt(h_, out, 16, in, 16);
    }
  }
  void decrypt(const uint8_t* in, uint8_t* out) {
    if (in == out) {
      gcry_cipher_decrypt(h_, out, 16, nullptr, 0);
    } else {
      gcry_cipher_decrypt(h_, out, 16, in, 16);
    }
  }
  void encrypt_blocks(uint8_t* b, size_t n) { gcry_cipher_encrypt(h_, b, 16 * n, nullptr, 0); }
  void decrypt_blocks(uint8_t* b, size_t n) { gcry_cipher_decrypt(h_, b, 16 * n, nullptr, 0); }

 private:
  gcry_cipher_hd_t h_ = nullptr;
  int algo_ = 0;
};

// libtomcrypt by its per-cipher functions; Rounds 0 is the cipher's default.
using TomSetup = int (*)(const unsigned char*, int, int, symmetric_key*);
using TomCrypt = decltype(&rijndael_ecb_encrypt);

template <TomSetup Setup, TomCrypt Enc, TomCrypt Dec>
class Tomcrypt {
 public:
  bool set_key(const uint8_t* key, size_t len) { return Setup(key, static_cast<int>(len), 0, &skey_) == CRYPT_OK; }
  void encrypt(const uint8_t* in, uint8_t* out) { Enc(in, out, &skey_); }
  void decrypt(const uint8_t* in, uint8_t* out) { Dec(in, out, &skey_); }

 private:
  symmetric_key skey_{};
};

template <class W>
struct Tag {
  using type = W;
};

// Calls `f(cipher, library, Tag<wrapper>{})` for every wrapper, by cipher and
// within a cipher in the order the benchmarks list the libraries.
// "openssl-lowlevel" is a key schedule slot only; "tomcrypt-tweaked" is
// libtomcrypt's tweaked Anubis.
template <class F>
void for_each_cipher_wrapper(F&& f) {
  using CryptoPP::AES, CryptoPP::Camellia, CryptoPP::CAST256, CryptoPP::RC6, CryptoPP::SEED, CryptoPP::Serpent,
      CryptoPP::Twofish;
  f(Cipher::aes, "openssl", Tag<OpensslAes>{});
  f(Cipher::aes, "openssl-lowlevel", Tag<OpensslAesLowLevel>{});
  f(Cipher::aes, "cryptopp", Tag<Cryptopp<AES>>{});
  f(Cipher::aes, "botan", Tag<Botan2<Cipher::aes>>{});
  f(Cipher::aes, "gcrypt", Tag<Gcrypt<Cipher::aes>>{});
  f(Cipher::aes, "tomcrypt", Tag<Tomcrypt<rijndael_setup, rijndael_ecb_encrypt, rijndael_ecb_decrypt>>{});
  f(Cipher::twofish, "cryptopp", Tag<Cryptopp<Twofish>>{});
  f(Cipher::twofish, "botan", Tag<Botan2<Cipher::twofish>>{});
  f(Cipher::twofish, "gcrypt", Tag<Gcrypt<Cipher::twofish>>{});
  f(Cipher::twofish, "tomcrypt", Tag<Tomcrypt<twofish_setup, twofish_ecb_encrypt, twofish_ecb_decrypt>>{});
  f(Cipher::serpent, "cryptopp", Tag<Cryptopp<Serpent>>{});
  f(Cipher::serpent, "botan", Tag<Botan2<Cipher::serpent>>{});
  f(Cipher::serpent, "gcrypt", Tag<Gcrypt<Cipher::serpent>>{});
  f(Cipher::camellia, "openssl", Tag<OpensslCamellia>{});
  f(Cipher::camellia, "cryptopp", Tag<Cryptopp<Camellia>>{});
  f(Cipher::camellia, "botan", Tag<Botan2<Cipher::camellia>>{});
  f(Cipher::camellia, "gcrypt", Tag<Gcrypt<Cipher::camellia>>{});
  f(Cipher::camellia, "tomcrypt", Tag<Tomcrypt<camellia_setup, camellia_ecb_encrypt, camellia_ecb_decrypt>>{});
  f(Cipher::rc6, "cryptopp", Tag<Cryptopp<RC6>>{});
  f(Cipher::rc6, "tomcrypt", Tag<Tomcrypt<rc6_setup, rc6_ecb_encrypt, rc6_ecb_decrypt>>{});
  f(Cipher::seed, "openssl", Tag<OpensslSeed>{});
  f(Cipher::seed, "cryptopp", Tag<Cryptopp<SEED>>{});
  f(Cipher::seed, "botan", Tag<Botan2<Cipher::seed>>{});
  f(Cipher::seed, "gcrypt", Tag<Gcrypt<Cipher::seed>>{});
  f(Cipher::seed, "tomcrypt", Tag<Tomcrypt<kseed_setup, kseed_ecb_encrypt, kseed_ecb_decrypt>>{});
  f(Cipher::cast256, "cryptopp", Tag<Cryptopp<CAST256>>{});
  f(Cipher::cast256, "botan", Tag<Botan2<Cipher::cast256>>{});
  f(Cipher::anubis_tweaked, "tomcrypt-tweaked", Tag<Tomcrypt<anubis_setup, anubis_ecb_encrypt, anubis_ecb_decrypt>>{});
}

// Whether a wrapper has the optional members of the list above.
template <class W, class = void>
struct HasEncryptKey : std::false_type {};
template <class W>
struct HasEncryptKey<W, std::void_t<decltype(std::declval<W&>().set_encrypt_key(nullptr, 0))>> : std::true_type {};
template <class W, class = void>
struct HasBlocksKey : std::false_type {};
template <class W>
struct HasBlocksKey<W, std::void_t<decltype(std::declval<W&>().set_blocks_key(nullptr, 0))>> : std::true_type {};
template <class W, class = void>
struct HasOwnBlocks : std::false_type {};
template <class W>
struct HasOwnBlocks<W, std::void_t<decltype(W::kOwnBlocks)>> : std::bool_constant<W::kOwnBlocks> {};

}  // namespace wrap
}  // namespace peer
