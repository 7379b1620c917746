// SPDX-License-Identifier: BSD-2-Clause
#include "peer_haval_whirlpool_ripemd.h"

#include "peer_versions.h"

// The OpenSSL one-shot RIPEMD160() and WHIRLPOOL() functions are deprecated
// in 3.0 but still exported; they avoid the EVP dispatch cost in timings.
#define OPENSSL_SUPPRESS_DEPRECATED 1

#include <botan/hash.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/whrlpool.h>
#include <gcrypt.h>
#include <mhash.h>
#include <openssl/ripemd.h>
#include <openssl/whrlpool.h>
#include <tomcrypt.h>

#include <cstring>
#include <memory>

namespace peer {
namespace hwr {
namespace {

bool mhash_run(hashid id, const uint8_t* data, size_t len, uint8_t* out) {
  MHASH td = mhash_init(id);
  if (td == MHASH_FAILED) return false;
  mhash(td, data, mutils_word32(len));
  mhash_deinit(td, out);
  return true;
}

// One gcrypt handle per algorithm, reset between messages, so a timing does
// not include gcry_md_open.
bool gcrypt_run(int algo, const uint8_t* data, size_t len, uint8_t* out) {
  peer::gcrypt_ready();
  static thread_local gcry_md_hd_t rmd = nullptr, wp = nullptr;
  gcry_md_hd_t& h = algo == GCRY_MD_RMD160 ? rmd : wp;
  if (h == nullptr && gcry_md_open(&h, algo, 0) != 0) return false;
  gcry_md_reset(h);
  gcry_md_write(h, data, len);
  const unsigned char* d = gcry_md_read(h, algo);
  std::memcpy(out, d, gcry_md_get_algo_dlen(algo));
  return true;
}

// One Botan object per algorithm; final() resets it for the next message, so
// a timing does not include the object's creation.
bool botan_run(bool whirlpool, const uint8_t* data, size_t len, uint8_t* out) {
  static thread_local std::unique_ptr<Botan::HashFunction> rmd, wp;
  std::unique_ptr<Botan::HashFunction>& h = whirlpool ? wp : rmd;
  if (!h) h = Botan::HashFunction::create(whirlpool ? "Whirlpool" : "RIPEMD-160");
  if (!h) return false;
  h->update(data, len);
  h->final(out);
  return true;
}

template <typename H>
bool cryptopp_run(const uint8_t* data, size_t len, uint8_t* out) {
  H().CalculateDigest(out, data, len);
  return true;
}

bool tomcrypt_run(int bits, const uint8_t* data, size_t len, uint8_t* out) {
  hash_state md;
  switch (bits) {
    case 128: rmd128_init(&md); rmd128_process(&md, data, len); rmd128_done(&md, out); return true;
    case 160: rmd160_init(&md); rmd160_process(&md, data, len); rmd160_done(&md, out); return true;
    case 256: rmd256_init(&md); rmd256_process(&md, data, len); rmd256_done(&md, out); return true;
    case 320: rmd320_init(&md); rmd320_process(&md, data, len); rmd320_done(&md, out); return true;
    case 512:
      whirlpool_init(&md);
      whirlpool_process(&md, data, len);
      whirlpool_done(&md, out);
      return true;
    default: return false;
  }
}

// Some libraries refuse a null pointer even with a length of 0.
const uint8_t* non_null(const uint8_t* data) {
  static const uint8_t kNothing = 0;
  return data != nullptr ? data : &kNothing;
}

}  // namespace

const char* lib_name(Lib lib) {
  switch (lib) {
    case Lib::openssl: return "openssl";
    case Lib::cryptopp: return "cryptopp";
    case Lib::botan: return "botan";
    case Lib::gcrypt: return "gcrypt";
    case Lib::mhash: return "mhash";
    case Lib::tomcrypt: return "tomcrypt";
  }
  return "?";
}

bool haval3(Lib lib, int bits, const uint8_t* data, size_t len, uint8_t* out) {
  data = non_null(data);
  // mhash's HAVAL runs three passes; none of the other libraries has HAVAL.
  if (lib != Lib::mhash) return false;
  if (bits == 256) return mhash_run(MHASH_HAVAL256, data, len, out);
  if (bits == 160) return mhash_run(MHASH_HAVAL160, data, len, out);
  return false;
}

bool whirlpool(Lib lib, const uint8_t* data, size_t len, uint8_t* out64) {
  data = non_null(data);
  switch (lib) {
    case Lib::openssl: WHIRLPOOL(data, len, out64); return true;
    case Lib::cryptopp: return cryptopp_run<CryptoPP::Whirlpool>(data, len, out64);
    case Lib::botan: return botan_run(true, data, len, out64);
    case Lib::gcrypt: return gcrypt_run(GCRY_MD_WHIRLPOOL, data, len, out64);
    case Lib::mhash: return mhash_run(MHASH_WHIRLPOOL, data, len, out64);
    case Lib::tomcrypt: return tomcrypt_run(512, data, len, out64);
  }
  return false;
}

bool ripemd(Lib lib, int bits, const uint8_t* data, size_t len, uint8_t* out) {
  data = non_null(data);
  switch (lib) {
    case Lib::openssl:
      if (bits != 160) return false;
      RIPEMD160(data, len, out);
      return true;
    case Lib::cryptopp:
      switch (bits) {
        case 128: return cryptopp_run<CryptoPP::RIPEMD128>(data, len, out);
        case 160: return cryptopp_run<CryptoPP::RIPEMD160>(data, len, out);
        case 256: return cryptopp_run<CryptoPP::RIPEMD256>(data, len, out);
        case 320: return cryptopp_run<CryptoPP::RIPEMD320>(data, len, out);
        default: return false;
      }
    case Lib::botan:
      return bits == 160 && botan_run(false, data, len, out);
    case Lib::gcrypt:
      return bits == 160 && gcrypt_run(GCRY_MD_RMD160, data, len, out);
    case Lib::mhash:
      switch (bits) {
        case 128: return mhash_run(MHASH_RIPEMD128, data, len, out);
        case 160: return mhash_run(MHASH_RIPEMD160, data, len, out);
        case 256: return mhash_run(MHASH_RIPEMD256, data, len, out);
        case 320: return mhash_run(MHASH_RIPEMD320, data, len, out);
        default: return false;
      }
    case Lib::tomcrypt:
      return bits != 512 && tomcrypt_run(bits, data, len, out);
  }
  return false;
}

std::vector<Lib> haval3_libs() { return {Lib::mhash}; }

std::vector<Lib> whirlpool_libs() {
  return {Lib::openssl, Lib::cryptopp, Lib::botan, Lib::gcrypt, Lib::mhash, Lib::tomcrypt};
}

std::vector<Lib> ripemd_libs(int bits) {
  if (bits == 160)
    return {Lib::openssl, Lib::cryptopp, Lib::botan, Lib::gcrypt, Lib::mhash, Lib::tomcrypt};
  return {Lib::cryptopp, Lib::mhash, Lib::tomcrypt};
}

}  // namespace hwr
}  // namespace peer
