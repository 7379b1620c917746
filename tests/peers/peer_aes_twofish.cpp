#include "peer_aes_twofish.h"

#include "peer_versions.h"

#include <botan/block_cipher.h>
#include <cryptopp/aes.h>
#include <cryptopp/twofish.h>
#include <gcrypt.h>
#include <openssl/evp.h>
#include <tomcrypt.h>

#include <cstring>

namespace peer {
namespace {

// OpenSSL 3 EVP in ECB mode; EVP_Cipher is its shortest path per block.
class OpensslAes final : public BlockCipher {
 public:
  OpensslAes() : enc_(EVP_CIPHER_CTX_new()), dec_(EVP_CIPHER_CTX_new()) {}
  ~OpensslAes() override {
    EVP_CIPHER_CTX_free(enc_);
    EVP_CIPHER_CTX_free(dec_);
    EVP_CIPHER_free(cipher_);
  }
  bool set_key(const uint8_t* key, size_t len) override {
    if (len != key_len_) {
      const char* name = len == 16 ? "AES-128-ECB" : len == 24 ? "AES-192-ECB" : len == 32 ? "AES-256-ECB" : nullptr;
      if (name == nullptr) return false;
      EVP_CIPHER_free(cipher_);
      cipher_ = EVP_CIPHER_fetch(nullptr, name, nullptr);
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
  void encrypt(uint8_t* block) override { EVP_Cipher(enc_, block, block, 16); }
  void decrypt(uint8_t* block) override { EVP_Cipher(dec_, block, block, 16); }

 private:
  EVP_CIPHER_CTX* enc_;
  EVP_CIPHER_CTX* dec_;
  EVP_CIPHER* cipher_ = nullptr;
  size_t key_len_ = 0;
};

template <class Algo>
class Cryptopp final : public BlockCipher {
 public:
  bool set_key(const uint8_t* key, size_t len) override {
    if (!enc_.IsValidKeyLength(len)) return false;
    enc_.SetKey(key, len);
    dec_.SetKey(key, len);
    return true;
  }
  void encrypt(uint8_t* block) override { enc_.ProcessBlock(block); }
  void decrypt(uint8_t* block) override { dec_.ProcessBlock(block); }

 private:
  typename Algo::Encryption enc_;
  typename Algo::Decryption dec_;
};

class Botan2 final : public BlockCipher {
 public:
  explicit Botan2(Cipher c) : cipher_(c) {}
  bool set_key(const uint8_t* key, size_t len) override {
    if (!impl_ || len != key_len_) {
      std::string name = "Twofish";
      if (cipher_ == Cipher::aes) {
        if (len != 16 && len != 24 && len != 32) return false;
        name = "AES-" + std::to_string(len * 8);
      }
      impl_ = Botan::BlockCipher::create(name);
      if (!impl_ || !impl_->valid_keylength(len)) return false;
      key_len_ = len;
    }
    impl_->set_key(key, len);
    return true;
  }
  void encrypt(uint8_t* block) override { impl_->encrypt(block); }
  void decrypt(uint8_t* block) override { impl_->decrypt(block); }

 private:
  Cipher cipher_;
  std::unique_ptr<Botan::BlockCipher> impl_;
  size_t key_len_ = 0;
};

class Gcrypt final : public BlockCipher {
 public:
  explicit Gcrypt(Cipher c) : cipher_(c) {
    peer::gcrypt_ready();
  }
  ~Gcrypt() override {
    if (h_ != nullptr) gcry_cipher_close(h_);
  }
  bool set_key(const uint8_t* key, size_t len) override {
    if (h_ == nullptr || len != key_len_) {
      int algo = 0;
      if (cipher_ == Cipher::aes) {
        algo = len == 16 ? GCRY_CIPHER_AES128 : len == 24 ? GCRY_CIPHER_AES192 : len == 32 ? GCRY_CIPHER_AES256 : 0;
      } else if (len == 16) {
        algo = GCRY_CIPHER_TWOFISH128;
      }
      if (algo == 0) return false;
      if (h_ != nullptr) gcry_cipher_close(h_);
      h_ = nullptr;
      if (gcry_cipher_open(&h_, algo, GCRY_CIPHER_MODE_ECB, 0) != 0) return false;
      key_len_ = len;
    }
    return gcry_cipher_setkey(h_, key, len) == 0;
  }
  void encrypt(uint8_t* block) override { gcry_cipher_encrypt(h_, block, 16, nullptr, 0); }
  void decrypt(uint8_t* block) override { gcry_cipher_decrypt(h_, block, 16, nullptr, 0); }

 private:
  Cipher cipher_;
  gcry_cipher_hd_t h_ = nullptr;
  size_t key_len_ = 0;
};

class Tomcrypt final : public BlockCipher {
 public:
  explicit Tomcrypt(Cipher c) : cipher_(c) {}
  bool set_key(const uint8_t* key, size_t len) override {
    const int n = static_cast<int>(len);
    return (cipher_ == Cipher::aes ? rijndael_setup(key, n, 0, &skey_) : twofish_setup(key, n, 0, &skey_)) == CRYPT_OK;
  }
  void encrypt(uint8_t* block) override {
    if (cipher_ == Cipher::aes) {
      rijndael_ecb_encrypt(block, block, &skey_);
    } else {
      twofish_ecb_encrypt(block, block, &skey_);
    }
  }
  void decrypt(uint8_t* block) override {
    if (cipher_ == Cipher::aes) {
      rijndael_ecb_decrypt(block, block, &skey_);
    } else {
      twofish_ecb_decrypt(block, block, &skey_);
    }
  }

 private:
  Cipher cipher_;
  symmetric_key skey_{};
};

}  // namespace

std::vector<std::string> block_cipher_libs(Cipher cipher) {
  if (cipher == Cipher::twofish) return {"cryptopp", "botan", "gcrypt", "tomcrypt"};
  return {"openssl", "cryptopp", "botan", "gcrypt", "tomcrypt"};
}

std::unique_ptr<BlockCipher> make_block_cipher(const std::string& lib, Cipher cipher) {
  if (lib == "openssl") {
    if (cipher == Cipher::aes) return std::make_unique<OpensslAes>();
    return nullptr;  // OpenSSL has no Twofish
  }
  if (lib == "cryptopp") {
    if (cipher == Cipher::aes) return std::make_unique<Cryptopp<CryptoPP::AES>>();
    return std::make_unique<Cryptopp<CryptoPP::Twofish>>();
  }
  if (lib == "botan") return std::make_unique<Botan2>(cipher);
  if (lib == "gcrypt") return std::make_unique<Gcrypt>(cipher);
  if (lib == "tomcrypt") return std::make_unique<Tomcrypt>(cipher);
  return nullptr;
}

}  // namespace peer
