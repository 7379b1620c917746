#include "peer_serpent_camellia.h"

#include "peer_versions.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/camellia.h>

#include <botan/block_cipher.h>
#include <cryptopp/camellia.h>
#include <cryptopp/serpent.h>
#include <gcrypt.h>
#include <tomcrypt.h>

#include <cstring>

namespace peer {
namespace {

// Crypto++ keeps Serpent words in the NESSIE order (little-endian loads).
template <class Cipher>
class CryptoppPeer : public SerpentCamelliaPeer {
 public:
  bool set_key(const uint8_t* key, size_t key_len) override {
    if (!enc_.IsValidKeyLength(key_len)) return false;
    enc_.SetKey(key, key_len);
    dec_.SetKey(key, key_len);
    return true;
  }
  void encrypt(const uint8_t* in, uint8_t* out) override { enc_.ProcessBlock(in, out); }
  void decrypt(const uint8_t* in, uint8_t* out) override { dec_.ProcessBlock(in, out); }

 private:
  typename Cipher::Encryption enc_;
  typename Cipher::Decryption dec_;
};

// Botan names Camellia by key length, so the object follows the key.
class BotanPeer : public SerpentCamelliaPeer {
 public:
  explicit BotanPeer(bool camellia) : camellia_(camellia) {}
  bool set_key(const uint8_t* key, size_t key_len) override {
    if (!c_ || (camellia_ && key_len != len_)) {
      c_ = Botan::BlockCipher::create(camellia_ ? "Camellia-" + std::to_string(key_len * 8) : "Serpent");
      len_ = key_len;
    }
    if (!c_ || !c_->valid_keylength(key_len)) return false;
    c_->set_key(key, key_len);
    return true;
  }
  void encrypt(const uint8_t* in, uint8_t* out) override { c_->encrypt_n(in, out, 1); }
  void decrypt(const uint8_t* in, uint8_t* out) override { c_->decrypt_n(in, out, 1); }

 private:
  bool camellia_;
  size_t len_ = 0;
  std::unique_ptr<Botan::BlockCipher> c_;
};

// libgcrypt in ECB mode, one block per call; the algorithm follows the key length.
class GcryptPeer : public SerpentCamelliaPeer {
 public:
  GcryptPeer(int algo128, int algo192, int algo256) : algos_{algo128, algo192, algo256} {
    peer::gcrypt_ready();
  }
  ~GcryptPeer() override {
    if (h_) gcry_cipher_close(h_);
  }
  bool set_key(const uint8_t* key, size_t key_len) override {
    const int algo = key_len == 16 ? algos_[0] : key_len == 24 ? algos_[1] : key_len == 32 ? algos_[2] : 0;
    if (algo == 0) return false;
    if (algo != algo_) {
      if (h_) gcry_cipher_close(h_);
      h_ = nullptr;
      if (gcry_cipher_open(&h_, algo, GCRY_CIPHER_MODE_ECB, 0) != 0) return false;
      algo_ = algo;
    }
    return gcry_cipher_setkey(h_, key, key_len) == 0;
  }
  void encrypt(const uint8_t* in, uint8_t* out) override { gcry_cipher_encrypt(h_, out, 16, in, 16); }
  void decrypt(const uint8_t* in, uint8_t* out) override { gcry_cipher_decrypt(h_, out, 16, in, 16); }

 private:
  int algos_[3];
  int algo_ = 0;
  gcry_cipher_hd_t h_ = nullptr;
};

// OpenSSL's low-level Camellia (its assembly on x86-64).
class OpensslCamelliaPeer : public SerpentCamelliaPeer {
 public:
  bool set_key(const uint8_t* key, size_t key_len) override {
    return Camellia_set_key(key, static_cast<int>(key_len * 8), &key_) == 0;
  }
  void encrypt(const uint8_t* in, uint8_t* out) override { Camellia_encrypt(in, out, &key_); }
  void decrypt(const uint8_t* in, uint8_t* out) override { Camellia_decrypt(in, out, &key_); }

 private:
  CAMELLIA_KEY key_;
};

class TomcryptCamelliaPeer : public SerpentCamelliaPeer {
 public:
  bool set_key(const uint8_t* key, size_t key_len) override {
    return camellia_setup(key, static_cast<int>(key_len), 0, &key_) == CRYPT_OK;
  }
  void encrypt(const uint8_t* in, uint8_t* out) override { camellia_ecb_encrypt(in, out, &key_); }
  void decrypt(const uint8_t* in, uint8_t* out) override { camellia_ecb_decrypt(in, out, &key_); }

 private:
  symmetric_key key_;
};

}  // namespace

std::vector<std::string> serpent_peers() { return {"cryptopp", "botan", "gcrypt"}; }
std::vector<std::string> camellia_peers() { return {"openssl", "cryptopp", "botan", "gcrypt", "tomcrypt"}; }

std::unique_ptr<SerpentCamelliaPeer> make_serpent(const std::string& impl) {
  if (impl == "cryptopp") return std::make_unique<CryptoppPeer<CryptoPP::Serpent>>();
  if (impl == "botan") return std::make_unique<BotanPeer>(false);
  if (impl == "gcrypt")
    return std::make_unique<GcryptPeer>(GCRY_CIPHER_SERPENT128, GCRY_CIPHER_SERPENT192, GCRY_CIPHER_SERPENT256);
  return nullptr;
}

std::unique_ptr<SerpentCamelliaPeer> make_camellia(const std::string& impl) {
  if (impl == "openssl") return std::make_unique<OpensslCamelliaPeer>();
  if (impl == "cryptopp") return std::make_unique<CryptoppPeer<CryptoPP::Camellia>>();
  if (impl == "botan") return std::make_unique<BotanPeer>(true);
  if (impl == "gcrypt")
    return std::make_unique<GcryptPeer>(GCRY_CIPHER_CAMELLIA128, GCRY_CIPHER_CAMELLIA192, GCRY_CIPHER_CAMELLIA256);
  if (impl == "tomcrypt") return std::make_unique<TomcryptCamelliaPeer>();
  return nullptr;
}

}  // namespace peer
