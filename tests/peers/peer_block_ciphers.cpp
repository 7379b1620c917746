// SPDX-License-Identifier: BSD-2-Clause
#include "peer_block_ciphers.h"

#include "peer_versions.h"

#define OPENSSL_SUPPRESS_DEPRECATED  // Camellia_* and SEED_* are OpenSSL 3's low-level API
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
#include <openssl/camellia.h>
#include <openssl/evp.h>
#include <openssl/seed.h>
#include <tomcrypt.h>

#include <algorithm>
#include <cstring>

namespace peer {
namespace {

// OpenSSL 3 EVP in ECB mode without padding, both directions; the fetched
// cipher follows the key length. EVP_Cipher is its shortest path per block,
// EVP_EncryptUpdate its many-blocks call.
class EvpEcb {
 public:
  EvpEcb() : enc_(EVP_CIPHER_CTX_new()), dec_(EVP_CIPHER_CTX_new()) {}
  ~EvpEcb() {
    EVP_CIPHER_CTX_free(enc_);
    EVP_CIPHER_CTX_free(dec_);
    EVP_CIPHER_free(cipher_);
  }
  EvpEcb(const EvpEcb&) = delete;
  EvpEcb& operator=(const EvpEcb&) = delete;
  // `family` is OpenSSL's name without key length and mode ("AES", "CAMELLIA").
  bool set_key(const char* family, const uint8_t* key, size_t len) {
    if (len != key_len_) {
      if (len != 16 && len != 24 && len != 32) return false;
      key_len_ = 0;
      const std::string name = std::string(family) + "-" + std::to_string(len * 8) + "-ECB";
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

class OpensslAes final : public BlockCipher {
 public:
  bool set_key(const uint8_t* key, size_t len) override { return evp_.set_key("AES", key, len); }
  void encrypt(const uint8_t* in, uint8_t* out) override { evp_.encrypt(in, out); }
  void decrypt(const uint8_t* in, uint8_t* out) override { evp_.decrypt(in, out); }
  void encrypt_blocks(uint8_t* b, size_t n) override { evp_.encrypt_blocks(b, n); }
  void decrypt_blocks(uint8_t* b, size_t n) override { evp_.decrypt_blocks(b, n); }
  bool own_blocks_call() const override { return true; }

 private:
  EvpEcb evp_;
};

// OpenSSL's low-level Camellia (its assembly on x86-64) for single blocks and
// key setup; its EVP form for many blocks, keyed by set_key only.
class OpensslCamellia final : public BlockCipher {
 public:
  bool set_key(const uint8_t* key, size_t len) override {
    return set_encrypt_key(key, len) && evp_.set_key("CAMELLIA", key, len);
  }
  bool set_encrypt_key(const uint8_t* key, size_t len) override {
    return Camellia_set_key(key, static_cast<int>(len * 8), &key_) == 0;
  }
  void encrypt(const uint8_t* in, uint8_t* out) override { Camellia_encrypt(in, out, &key_); }
  void decrypt(const uint8_t* in, uint8_t* out) override { Camellia_decrypt(in, out, &key_); }
  void encrypt_blocks(uint8_t* b, size_t n) override { evp_.encrypt_blocks(b, n); }
  void decrypt_blocks(uint8_t* b, size_t n) override { evp_.decrypt_blocks(b, n); }
  bool own_blocks_call() const override { return true; }

 private:
  CAMELLIA_KEY key_;
  EvpEcb evp_;
};

class OpensslSeed final : public BlockCipher {
 public:
  bool set_key(const uint8_t* key, size_t len) override {
    if (len != 16) return false;
    SEED_set_key(key, &key_);
    return true;
  }
  void encrypt(const uint8_t* in, uint8_t* out) override { SEED_encrypt(in, out, &key_); }
  void decrypt(const uint8_t* in, uint8_t* out) override { SEED_decrypt(in, out, &key_); }

 private:
  SEED_KEY_SCHEDULE key_;
};

// Crypto++ keys encryption and decryption apart. Many blocks go through ECB
// mode over the same keyed objects (ProcessData, the ciphers' multi-block
// routines).
template <class Algo>
class Cryptopp final : public BlockCipher {
 public:
  Cryptopp() : ecb_enc_(enc_), ecb_dec_(dec_) {}
  Cryptopp(const Cryptopp&) = delete;
  Cryptopp& operator=(const Cryptopp&) = delete;
  bool set_key(const uint8_t* key, size_t len) override {
    if (!set_encrypt_key(key, len)) return false;
    dec_.SetKey(key, len);
    return true;
  }
  bool set_encrypt_key(const uint8_t* key, size_t len) override {
    if (!enc_.IsValidKeyLength(len)) return false;
    enc_.SetKey(key, len);
    return true;
  }
  void encrypt(const uint8_t* in, uint8_t* out) override { enc_.ProcessBlock(in, out); }
  void decrypt(const uint8_t* in, uint8_t* out) override { dec_.ProcessBlock(in, out); }
  void encrypt_blocks(uint8_t* b, size_t n) override { ecb_enc_.ProcessData(b, b, 16 * n); }
  void decrypt_blocks(uint8_t* b, size_t n) override { ecb_dec_.ProcessData(b, b, 16 * n); }
  bool own_blocks_call() const override { return true; }

 private:
  typename Algo::Encryption enc_;
  typename Algo::Decryption dec_;
  CryptoPP::ECB_Mode_ExternalCipher::Encryption ecb_enc_;
  CryptoPP::ECB_Mode_ExternalCipher::Decryption ecb_dec_;
};

// Botan names some ciphers by key length, so the object follows the key.
class Botan2 final : public BlockCipher {
 public:
  explicit Botan2(Cipher c) : cipher_(c) {}
  bool set_key(const uint8_t* key, size_t len) override {
    if (!impl_ || len != key_len_) {
      const std::string bits = std::to_string(len * 8);
      std::string name;
      switch (cipher_) {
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
  void encrypt(const uint8_t* in, uint8_t* out) override { impl_->encrypt(in, out); }
  void decrypt(const uint8_t* in, uint8_t* out) override { impl_->decrypt(in, out); }
  void encrypt_blocks(uint8_t* b, size_t n) override { impl_->encrypt_n(b, b, n); }
  void decrypt_blocks(uint8_t* b, size_t n) override { impl_->decrypt_n(b, b, n); }
  bool own_blocks_call() const override { return true; }

 private:
  Cipher cipher_;
  std::unique_ptr<Botan::BlockCipher> impl_;
  size_t key_len_ = 0;
};

// libgcrypt in ECB mode, over one block or the whole buffer; the algorithm follows the key length.
class Gcrypt final : public BlockCipher {
 public:
  explicit Gcrypt(Cipher c) : cipher_(c) { peer::gcrypt_ready(); }
  ~Gcrypt() override {
    if (h_ != nullptr) gcry_cipher_close(h_);
  }
  Gcrypt(const Gcrypt&) = delete;
  Gcrypt& operator=(const Gcrypt&) = delete;
  bool set_key(const uint8_t* key, size_t len) override {
    const int algo = algorithm(len);
    if (algo == 0) return false;
    if (h_ == nullptr || algo != algo_) {
      if (h_ != nullptr) gcry_cipher_close(h_);
      h_ = nullptr;
      if (gcry_cipher_open(&h_, algo, GCRY_CIPHER_MODE_ECB, 0) != 0) return false;
      algo_ = algo;
    }
    return gcry_cipher_setkey(h_, key, len) == 0;
  }
  void encrypt(const uint8_t* in, uint8_t* out) override {
    if (in == out) {
      gcry_cipher_encrypt(h_, out, 16, nullptr, 0);
    } else {
      gcry_cipher_encrypt(h_, out, 16, in, 16);
    }
  }
  void decrypt(const uint8_t* in, uint8_t* out) override {
    if (in == out) {
      gcry_cipher_decrypt(h_, out, 16, nullptr, 0);
    } else {
      gcry_cipher_decrypt(h_, out, 16, in, 16);
    }
  }
  void encrypt_blocks(uint8_t* b, size_t n) override { gcry_cipher_encrypt(h_, b, 16 * n, nullptr, 0); }
  void decrypt_blocks(uint8_t* b, size_t n) override { gcry_cipher_decrypt(h_, b, 16 * n, nullptr, 0); }
  bool own_blocks_call() const override { return true; }

 private:
  int algorithm(size_t len) const {
    const int i = len == 16 ? 0 : len == 24 ? 1 : len == 32 ? 2 : -1;
    if (i < 0) return 0;
    static const int kAes[3] = {GCRY_CIPHER_AES128, GCRY_CIPHER_AES192, GCRY_CIPHER_AES256};
    static const int kSerpent[3] = {GCRY_CIPHER_SERPENT128, GCRY_CIPHER_SERPENT192, GCRY_CIPHER_SERPENT256};
    static const int kCamellia[3] = {GCRY_CIPHER_CAMELLIA128, GCRY_CIPHER_CAMELLIA192, GCRY_CIPHER_CAMELLIA256};
    switch (cipher_) {
      case Cipher::aes: return kAes[i];
      case Cipher::serpent: return kSerpent[i];
      case Cipher::camellia: return kCamellia[i];
      case Cipher::twofish: return i == 0 ? GCRY_CIPHER_TWOFISH128 : 0;
      case Cipher::seed: return i == 0 ? GCRY_CIPHER_SEED : 0;
      default: return 0;
    }
  }

  Cipher cipher_;
  gcry_cipher_hd_t h_ = nullptr;
  int algo_ = 0;
};

// libtomcrypt by its per-cipher functions; Rounds 0 is the cipher's default.
template <int (*Setup)(const unsigned char*, int, int, symmetric_key*), decltype(&rijndael_ecb_encrypt) Enc,
          decltype(&rijndael_ecb_decrypt) Dec, int Rounds = 0>
class Tomcrypt final : public BlockCipher {
 public:
  bool set_key(const uint8_t* key, size_t len) override {
    return Setup(key, static_cast<int>(len), Rounds, &skey_) == CRYPT_OK;
  }
  void encrypt(const uint8_t* in, uint8_t* out) override { Enc(in, out, &skey_); }
  void decrypt(const uint8_t* in, uint8_t* out) override { Dec(in, out, &skey_); }

 private:
  symmetric_key skey_{};
};

std::unique_ptr<BlockCipher> make_tomcrypt(Cipher cipher) {
  switch (cipher) {
    case Cipher::aes: return std::make_unique<Tomcrypt<rijndael_setup, rijndael_ecb_encrypt, rijndael_ecb_decrypt>>();
    case Cipher::twofish: return std::make_unique<Tomcrypt<twofish_setup, twofish_ecb_encrypt, twofish_ecb_decrypt>>();
    case Cipher::camellia:
      return std::make_unique<Tomcrypt<camellia_setup, camellia_ecb_encrypt, camellia_ecb_decrypt>>();
    case Cipher::rc6: return std::make_unique<Tomcrypt<rc6_setup, rc6_ecb_encrypt, rc6_ecb_decrypt, 20>>();
    case Cipher::seed: return std::make_unique<Tomcrypt<kseed_setup, kseed_ecb_encrypt, kseed_ecb_decrypt>>();
    default: return nullptr;
  }
}

std::unique_ptr<BlockCipher> make_cryptopp(Cipher cipher) {
  switch (cipher) {
    case Cipher::aes: return std::make_unique<Cryptopp<CryptoPP::AES>>();
    case Cipher::twofish: return std::make_unique<Cryptopp<CryptoPP::Twofish>>();
    case Cipher::serpent: return std::make_unique<Cryptopp<CryptoPP::Serpent>>();
    case Cipher::camellia: return std::make_unique<Cryptopp<CryptoPP::Camellia>>();
    case Cipher::rc6: return std::make_unique<Cryptopp<CryptoPP::RC6>>();
    case Cipher::seed: return std::make_unique<Cryptopp<CryptoPP::SEED>>();
    case Cipher::cast256: return std::make_unique<Cryptopp<CryptoPP::CAST256>>();
    default: return nullptr;
  }
}

}  // namespace

std::vector<std::string> block_cipher_libs(Cipher cipher) {
  switch (cipher) {
    case Cipher::aes:
    case Cipher::camellia:
    case Cipher::seed: return {"openssl", "cryptopp", "botan", "gcrypt", "tomcrypt"};
    case Cipher::twofish: return {"cryptopp", "botan", "gcrypt", "tomcrypt"};
    case Cipher::serpent: return {"cryptopp", "botan", "gcrypt"};
    case Cipher::rc6: return {"cryptopp", "tomcrypt"};
    case Cipher::cast256: return {"cryptopp", "botan"};
    case Cipher::anubis_tweaked: return {"tomcrypt-tweaked"};
  }
  return {};
}

std::unique_ptr<BlockCipher> make_block_cipher(const std::string& lib, Cipher cipher) {
  const std::vector<std::string> libs = block_cipher_libs(cipher);
  if (std::find(libs.begin(), libs.end(), lib) == libs.end()) return nullptr;
  if (lib == "openssl") {
    if (cipher == Cipher::aes) return std::make_unique<OpensslAes>();
    if (cipher == Cipher::camellia) return std::make_unique<OpensslCamellia>();
    return std::make_unique<OpensslSeed>();
  }
  if (lib == "cryptopp") return make_cryptopp(cipher);
  if (lib == "botan") return std::make_unique<Botan2>(cipher);
  if (lib == "gcrypt") return std::make_unique<Gcrypt>(cipher);
  if (lib == "tomcrypt") return make_tomcrypt(cipher);
  return std::make_unique<Tomcrypt<anubis_setup, anubis_ecb_encrypt, anubis_ecb_decrypt>>();
}

bool anubis_tweaked_self_test() { return anubis_test() == CRYPT_OK; }

}  // namespace peer
