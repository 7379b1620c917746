// SPDX-License-Identifier: BSD-2-Clause
// Peer wrappers for SHA-1, SHA-256, MD5 and Tiger. Where a library has hash
// objects, each wrapper keeps one for the life of the program (created on
// first use), so a call costs what one whole hash costs in that library.
#define OPENSSL_SUPPRESS_DEPRECATED
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1

#include "peer_sha_tiger.h"

#include <botan/hash.h>
#include <cryptopp/md5.h>
#include <cryptopp/sha.h>
#include <cryptopp/tiger.h>
#include <gcrypt.h>
#include <mhash.h>
#include <openssl/md5.h>
#include <openssl/sha.h>
#include <tomcrypt.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace peer {

namespace {

// Crypto++, Botan and libtomcrypt write each Tiger word least significant
// byte first; turn that into the word order of peer_sha_tiger.h.
void reverse_words(uint8_t* digest24) {
  for (int i = 0; i < 3; ++i) std::reverse(digest24 + 8 * i, digest24 + 8 * i + 8);
}

template <typename Hash>
void cryptopp_hash(const uint8_t* data, size_t length, uint8_t* digest) {
  static Hash h;
  h.CalculateDigest(digest, data, length);
}

// Botan objects are kept to the end and never destroyed: Botan's allocator
// may be gone by the time function-local statics are destroyed.
void botan_hash(const char* name, Botan::HashFunction*& h, const uint8_t* data, size_t length,
                uint8_t* digest) {
  if (!h) h = Botan::HashFunction::create_or_throw(name).release();
  h->update(data, length);
  h->final(digest);
}

void gcrypt_hash(int algo, gcry_md_hd_t& h, const uint8_t* data, size_t length, uint8_t* digest) {
  if (!h) {
    gcry_check_version(nullptr);
    gcry_md_open(&h, algo, 0);
  } else {
    gcry_md_reset(h);
  }
  gcry_md_write(h, data, length);
  std::memcpy(digest, gcry_md_read(h, algo), gcry_md_get_algo_dlen(algo));
}

// libmhash and libtomcrypt both export C functions named sha256_init,
// tiger_init, ... and mhash's own algorithm table binds to whichever library
// the program loaded first, so in a program linked with both, mhash's SHA-256
// silently runs libtomcrypt's initialisation on mhash's context. mhash is
// therefore used from a private copy loaded in a namespace of its own, where
// its names resolve to itself.
struct MhashApi {
  MHASH (*init)(hashid) = nullptr;
  mutils_boolean (*update)(MHASH, const void*, mutils_word32) = nullptr;
  void (*deinit)(MHASH, void*) = nullptr;
};

const MhashApi& mhash_api() {
  static const MhashApi api = [] {
    MhashApi a;
    void* lib = dlmopen(LM_ID_NEWLM, "libmhash.so.2", RTLD_NOW | RTLD_LOCAL);
    if (lib) {
      a.init = reinterpret_cast<MHASH (*)(hashid)>(dlsym(lib, "mhash_init"));
      a.update = reinterpret_cast<mutils_boolean (*)(MHASH, const void*, mutils_word32)>(dlsym(lib, "mhash"));
      a.deinit = reinterpret_cast<void (*)(MHASH, void*)>(dlsym(lib, "mhash_deinit"));
    }
    if (!a.init || !a.update || !a.deinit) {  // fall back to the linked copy
      a.init = mhash_init;
      a.update = mhash;
      a.deinit = mhash_deinit;
    }
    return a;
  }();
  return api;
}

void mhash_hash(hashid algo, const uint8_t* data, size_t length, uint8_t* digest) {
  const MhashApi& api = mhash_api();
  MHASH td = api.init(algo);
  api.update(td, data, static_cast<mutils_word32>(length));
  api.deinit(td, digest);
}

}  // namespace

// OpenSSL's direct digest functions: its one-shot SHA256() and friends go
// through the EVP layer and cost several hundred nanoseconds more per call.
void openssl_sha1(const uint8_t* data, size_t length, uint8_t* digest20) {
  SHA_CTX c;
  SHA1_Init(&c);
  SHA1_Update(&c, data, length);
  SHA1_Final(digest20, &c);
}
void openssl_sha256(const uint8_t* data, size_t length, uint8_t* digest32) {
  SHA256_CTX c;
  SHA256_Init(&c);
  SHA256_Update(&c, data, length);
  SHA256_Final(digest32, &c);
}
void openssl_md5(const uint8_t* data, size_t length, uint8_t* digest16) {
  MD5_CTX c;
  MD5_Init(&c);
  MD5_Update(&c, data, length);
  MD5_Final(digest16, &c);
}

void cryptopp_sha1(const uint8_t* data, size_t length, uint8_t* digest20) {
  cryptopp_hash<CryptoPP::SHA1>(data, length, digest20);
}
void cryptopp_sha256(const uint8_t* data, size_t length, uint8_t* digest32) {
  cryptopp_hash<CryptoPP::SHA256>(data, length, digest32);
}
void cryptopp_md5(const uint8_t* data, size_t length, uint8_t* digest16) {
  cryptopp_hash<CryptoPP::Weak::MD5>(data, length, digest16);
}
void cryptopp_tiger(const uint8_t* data, size_t length, uint8_t* digest24) {
  cryptopp_hash<CryptoPP::Tiger>(data, length, digest24);
  reverse_words(digest24);
}

void botan_sha1(const uint8_t* data, size_t length, uint8_t* digest20) {
  static Botan::HashFunction* h = nullptr;
  botan_hash("SHA-1", h, data, length, digest20);
}
void botan_sha256(const uint8_t* data, size_t length, uint8_t* digest32) {
  static Botan::HashFunction* h = nullptr;
  botan_hash("SHA-256", h, data, length, digest32);
}
void botan_md5(const uint8_t* data, size_t length, uint8_t* digest16) {
  static Botan::HashFunction* h = nullptr;
  botan_hash("MD5", h, data, length, digest16);
}
void botan_tiger(const uint8_t* data, size_t length, uint8_t* digest24) {
  static Botan::HashFunction* h = nullptr;
  botan_hash("Tiger(24,3)", h, data, length, digest24);
  reverse_words(digest24);
}

void gcrypt_sha1(const uint8_t* data, size_t length, uint8_t* digest20) {
  static gcry_md_hd_t h;
  gcrypt_hash(GCRY_MD_SHA1, h, data, length, digest20);
}
void gcrypt_sha256(const uint8_t* data, size_t length, uint8_t* digest32) {
  static gcry_md_hd_t h;
  gcrypt_hash(GCRY_MD_SHA256, h, data, length, digest32);
}
void gcrypt_md5(const uint8_t* data, size_t length, uint8_t* digest16) {
  static gcry_md_hd_t h;
  gcrypt_hash(GCRY_MD_MD5, h, data, length, digest16);
}
// GCRY_MD_TIGER is the original Tiger with the words most significant byte
// first (GCRY_MD_TIGER1 is the same hash in the reversed order).
void gcrypt_tiger(const uint8_t* data, size_t length, uint8_t* digest24) {
  static gcry_md_hd_t h;
  gcrypt_hash(GCRY_MD_TIGER, h, data, length, digest24);
}

void tomcrypt_sha1(const uint8_t* data, size_t length, uint8_t* digest20) {
  hash_state md;
  sha1_init(&md);
  sha1_process(&md, data, length);
  sha1_done(&md, digest20);
}
void tomcrypt_sha256(const uint8_t* data, size_t length, uint8_t* digest32) {
  hash_state md;
  sha256_init(&md);
  sha256_process(&md, data, length);
  sha256_done(&md, digest32);
}
void tomcrypt_md5(const uint8_t* data, size_t length, uint8_t* digest16) {
  hash_state md;
  md5_init(&md);
  md5_process(&md, data, length);
  md5_done(&md, digest16);
}
void tomcrypt_tiger(const uint8_t* data, size_t length, uint8_t* digest24) {
  hash_state md;
  tiger_init(&md);
  tiger_process(&md, data, length);
  tiger_done(&md, digest24);
  reverse_words(digest24);
}

void mhash_sha1(const uint8_t* data, size_t length, uint8_t* digest20) {
  mhash_hash(MHASH_SHA1, data, length, digest20);
}
void mhash_sha256(const uint8_t* data, size_t length, uint8_t* digest32) {
  mhash_hash(MHASH_SHA256, data, length, digest32);
}
void mhash_md5(const uint8_t* data, size_t length, uint8_t* digest16) {
  mhash_hash(MHASH_MD5, data, length, digest16);
}
void mhash_tiger(const uint8_t* data, size_t length, uint8_t* digest24) {
  mhash_hash(MHASH_TIGER192, data, length, digest24);
}

const NamedHash kSha1Peers[6] = {{"openssl", openssl_sha1}, {"cryptopp", cryptopp_sha1},
                                 {"botan", botan_sha1},     {"gcrypt", gcrypt_sha1},
                                 {"tomcrypt", tomcrypt_sha1}, {"mhash", mhash_sha1}};
const NamedHash kSha256Peers[6] = {{"openssl", openssl_sha256}, {"cryptopp", cryptopp_sha256},
                                   {"botan", botan_sha256},     {"gcrypt", gcrypt_sha256},
                                   {"tomcrypt", tomcrypt_sha256}, {"mhash", mhash_sha256}};
const NamedHash kMd5Peers[6] = {{"openssl", openssl_md5}, {"cryptopp", cryptopp_md5},
                                {"botan", botan_md5},     {"gcrypt", gcrypt_md5},
                                {"tomcrypt", tomcrypt_md5}, {"mhash", mhash_md5}};
const NamedHash kTigerPeers[5] = {{"cryptopp", cryptopp_tiger}, {"botan", botan_tiger},
                                  {"gcrypt", gcrypt_tiger},     {"tomcrypt", tomcrypt_tiger},
                                  {"mhash", mhash_tiger}};

}  // namespace peer
