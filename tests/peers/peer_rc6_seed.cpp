#include "peer_rc6_seed.h"

#include "peer_versions.h"

#define OPENSSL_SUPPRESS_DEPRECATED  // SEED_* is the low-level API of OpenSSL 3
#include <botan/block_cipher.h>
#include <cryptopp/rc6.h>
#include <cryptopp/seed.h>
#include <gcrypt.h>
#include <openssl/seed.h>
#include <tomcrypt.h>

#include <memory>

namespace peer {
namespace {

template <class Cipher>
bool cryptopp_block(bool encrypt, const uint8_t* key, size_t key_len, const uint8_t* in, uint8_t* out) {
  try {
    if (encrypt) {
      typename Cipher::Encryption e(key, key_len);
      e.ProcessBlock(in, out);
    } else {
      typename Cipher::Decryption d(key, key_len);
      d.ProcessBlock(in, out);
    }
    return true;
  } catch (const CryptoPP::Exception&) {
    return false;
  }
}

using peer::gcrypt_ready;

}  // namespace

const char* lib_name(Rc6Lib lib) { return lib == Rc6Lib::cryptopp ? "cryptopp" : "tomcrypt"; }

const char* lib_name(SeedLib lib) {
  switch (lib) {
    case SeedLib::openssl: return "openssl";
    case SeedLib::cryptopp: return "cryptopp";
    case SeedLib::botan: return "botan";
    case SeedLib::gcrypt: return "gcrypt";
    case SeedLib::tomcrypt: return "tomcrypt";
  }
  return "?";
}

bool rc6_block(Rc6Lib lib, bool encrypt, const uint8_t* key, size_t key_len, const uint8_t* in,
               uint8_t* out) {
  if (lib == Rc6Lib::cryptopp) return cryptopp_block<CryptoPP::RC6>(encrypt, key, key_len, in, out);
  symmetric_key skey;
  if (rc6_setup(key, static_cast<int>(key_len), 20, &skey) != CRYPT_OK) return false;
  const int rc = encrypt ? rc6_ecb_encrypt(in, out, &skey) : rc6_ecb_decrypt(in, out, &skey);
  rc6_done(&skey);
  return rc == CRYPT_OK;
}

bool seed_block(SeedLib lib, bool encrypt, const uint8_t* key16, const uint8_t* in, uint8_t* out) {
  switch (lib) {
    case SeedLib::openssl: {
      SEED_KEY_SCHEDULE ks;
      SEED_set_key(key16, &ks);
      if (encrypt) SEED_encrypt(in, out, &ks);
      else SEED_decrypt(in, out, &ks);
      return true;
    }
    case SeedLib::cryptopp:
      return cryptopp_block<CryptoPP::SEED>(encrypt, key16, 16, in, out);
    case SeedLib::botan: {
      std::unique_ptr<Botan::BlockCipher> c = Botan::BlockCipher::create("SEED");
      if (!c) return false;
      c->set_key(key16, 16);
      if (encrypt) c->encrypt(in, out);
      else c->decrypt(in, out);
      return true;
    }
    case SeedLib::gcrypt: {
      if (!gcrypt_ready()) return false;
      gcry_cipher_hd_t h;
      if (gcry_cipher_open(&h, GCRY_CIPHER_SEED, GCRY_CIPHER_MODE_ECB, 0) != 0) return false;
      bool ok = gcry_cipher_setkey(h, key16, 16) == 0;
      if (ok) {
        ok = (encrypt ? gcry_cipher_encrypt(h, out, 16, in, 16) : gcry_cipher_decrypt(h, out, 16, in, 16)) == 0;
      }
      gcry_cipher_close(h);
      return ok;
    }
    case SeedLib::tomcrypt: {
      symmetric_key skey;
      if (kseed_setup(key16, 16, 0, &skey) != CRYPT_OK) return false;
      const int rc = encrypt ? kseed_ecb_encrypt(in, out, &skey) : kseed_ecb_decrypt(in, out, &skey);
      kseed_done(&skey);
      return rc == CRYPT_OK;
    }
  }
  return false;
}

}  // namespace peer
