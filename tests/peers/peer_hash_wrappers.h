// SPDX-License-Identifier: BSD-2-Clause
// Internal to the peer wrappers: every peer library's hash function as one
// plain function, and the one table of them. peer_hashes.cpp serves the table
// to the tests and benchmarks; peer_slots.cpp makes key schedule slots of its
// entries, each calling its function directly. Includes the peer libraries'
// headers: never include it next to this project's headers.
//
// Where a library has hash objects, each thread keeps one per function,
// created on first use and reset between messages, so a call costs what one
// whole hash costs in that library.
#pragma once

#define OPENSSL_SUPPRESS_DEPRECATED 1  // SHA1_*, RIPEMD160_*, WHIRLPOOL_*: skip the EVP dispatch
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1

#include <botan/hash.h>
#include <cryptopp/md5.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/sha.h>
#include <cryptopp/tiger.h>
#include <cryptopp/whrlpool.h>
#include <dlfcn.h>
#include <gcrypt.h>
#include <mhash.h>
#include <openssl/md5.h>
#include <openssl/ripemd.h>
#include <openssl/sha.h>
#include <openssl/whrlpool.h>
#include <tomcrypt.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "peer_hashes.h"
#include "peer_versions.h"

namespace peer {
namespace wrap {

// Some libraries refuse a null pointer even with a length of 0.
inline const uint8_t* non_null(const uint8_t* data) {
  static const uint8_t kNothing = 0;
  return data != nullptr ? data : &kNothing;
}

// Crypto++, Botan and libtomcrypt write each Tiger word least significant
// byte first; turn that into the word order of peer_hashes.h.
inline void reverse_tiger_words(uint8_t* digest24) {
  for (int i = 0; i < 24; i += 8) std::reverse(digest24 + i, digest24 + i + 8);
}

// OpenSSL's direct digest functions: its one-shot SHA256() and friends go
// through the EVP layer and cost several hundred nanoseconds more per call.
template <class Ctx, int (*Init)(Ctx*), int (*Update)(Ctx*, const void*, size_t), int (*Final)(unsigned char*, Ctx*)>
void openssl_hash(const uint8_t* data, size_t length, uint8_t* digest) {
  Ctx c;
  Init(&c);
  Update(&c, non_null(data), length);
  Final(digest, &c);
}

template <class H, bool Tiger = false>
void cryptopp_hash(const uint8_t* data, size_t length, uint8_t* digest) {
  thread_local H h;
  h.CalculateDigest(digest, non_null(data), length);
  if (Tiger) reverse_tiger_words(digest);
}

template <const char* Name, bool Tiger = false>
void botan_hash(const uint8_t* data, size_t length, uint8_t* digest) {
  thread_local std::unique_ptr<Botan::HashFunction> h = Botan::HashFunction::create_or_throw(Name);
  h->update(non_null(data), length);
  h->final(digest);
  if (Tiger) reverse_tiger_words(digest);
}

inline constexpr char kBotanSha1[] = "SHA-1";
inline constexpr char kBotanSha256[] = "SHA-256";
inline constexpr char kBotanMd5[] = "MD5";
inline constexpr char kBotanTiger[] = "Tiger(24,3)";
inline constexpr char kBotanWhirlpool[] = "Whirlpool";
inline constexpr char kBotanRipemd160[] = "RIPEMD-160";

template <int Algo>
void gcrypt_hash(const uint8_t* data, size_t length, uint8_t* digest) {
  struct Handle {
    gcry_md_hd_t h = nullptr;
    Handle() {
      gcrypt_ready();
      gcry_md_open(&h, Algo, 0);
    }
    ~Handle() { gcry_md_close(h); }
  };
  thread_local Handle handle;
  gcry_md_reset(handle.h);
  gcry_md_write(handle.h, non_null(data), length);
  std::memcpy(digest, gcry_md_read(handle.h, Algo), gcry_md_get_algo_dlen(Algo));
}

// SHA-256 has a one-shot call in libgcrypt that needs no handle.
inline void gcrypt_sha256(const uint8_t* data, size_t length, uint8_t* digest) {
  gcrypt_ready();
  gcry_md_hash_buffer(GCRY_MD_SHA256, digest, non_null(data), length);
}

using TomInit = int (*)(hash_state*);
using TomProcess = int (*)(hash_state*, const unsigned char*, unsigned long);
using TomDone = int (*)(hash_state*, unsigned char*);

template <TomInit Init, TomProcess Process, TomDone Done, bool Tiger = false>
void tomcrypt_hash(const uint8_t* data, size_t length, uint8_t* digest) {
  hash_state md;
  Init(&md);
  Process(&md, non_null(data), length);
  Done(&md, digest);
  if (Tiger) reverse_tiger_words(digest);
}

// libmhash exports C functions named sha256_init, tiger_init, haval_init, ...
// as libtomcrypt and this project do, and its algorithm table binds to
// whichever definition the program loaded first, so in a program linked with
// the others mhash can run someone else's initialisation on its context.
// mhash is therefore used from a private copy loaded in a namespace of its
// own, where its names resolve to itself. mhash allocates its context in
// every mhash_init: that is its own cost.
struct MhashApi {
  MHASH (*init)(hashid) = nullptr;
  mutils_boolean (*update)(MHASH, const void*, mutils_word32) = nullptr;
  void (*deinit)(MHASH, void*) = nullptr;
};

inline const MhashApi& mhash_api() {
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

template <hashid Id>
void mhash_hash(const uint8_t* data, size_t length, uint8_t* digest) {
  const MhashApi& api = mhash_api();
  MHASH td = api.init(Id);
  api.update(td, non_null(data), static_cast<mutils_word32>(length));
  api.deinit(td, digest);
}

struct HashPeer {
  Hash hash;
  const char* library;
  HashFn fn;
  bool slot;  // offered as a key schedule slot (where the schedule has the function)
};

// Every peer hash function, by function and within one in a fixed order.
// mhash's SHA-256, Tiger and Whirlpool are not offered as slots: the slot
// table was chosen by measurements without them.
inline constexpr HashPeer kHashPeers[] = {
    {Hash::sha1, "openssl", openssl_hash<SHA_CTX, SHA1_Init, SHA1_Update, SHA1_Final>, true},
    {Hash::sha1, "cryptopp", cryptopp_hash<CryptoPP::SHA1>, true},
    {Hash::sha1, "botan", botan_hash<kBotanSha1>, true},
    {Hash::sha1, "gcrypt", gcrypt_hash<GCRY_MD_SHA1>, true},
    {Hash::sha1, "tomcrypt", tomcrypt_hash<sha1_init, sha1_process, sha1_done>, true},
    {Hash::sha1, "mhash", mhash_hash<MHASH_SHA1>, true},
    {Hash::sha256, "openssl", openssl_hash<SHA256_CTX, SHA256_Init, SHA256_Update, SHA256_Final>, true},
    {Hash::sha256, "cryptopp", cryptopp_hash<CryptoPP::SHA256>, true},
    {Hash::sha256, "botan", botan_hash<kBotanSha256>, true},
    {Hash::sha256, "gcrypt", gcrypt_sha256, true},
    {Hash::sha256, "tomcrypt", tomcrypt_hash<sha256_init, sha256_process, sha256_done>, true},
    {Hash::sha256, "mhash", mhash_hash<MHASH_SHA256>, false},
    {Hash::md5, "openssl", openssl_hash<MD5_CTX, MD5_Init, MD5_Update, MD5_Final>, true},
    {Hash::md5, "cryptopp", cryptopp_hash<CryptoPP::Weak::MD5>, true},
    {Hash::md5, "botan", botan_hash<kBotanMd5>, true},
    {Hash::md5, "gcrypt", gcrypt_hash<GCRY_MD_MD5>, true},
    {Hash::md5, "tomcrypt", tomcrypt_hash<md5_init, md5_process, md5_done>, true},
    {Hash::md5, "mhash", mhash_hash<MHASH_MD5>, true},
    {Hash::tiger, "cryptopp", cryptopp_hash<CryptoPP::Tiger, true>, true},
    {Hash::tiger, "botan", botan_hash<kBotanTiger, true>, true},
    // GCRY_MD_TIGER is the original Tiger with the words most significant byte
    // first (GCRY_MD_TIGER1 is the same hash in the reversed order).
    {Hash::tiger, "gcrypt", gcrypt_hash<GCRY_MD_TIGER>, true},
    {Hash::tiger, "tomcrypt", tomcrypt_hash<tiger_init, tiger_process, tiger_done, true>, true},
    {Hash::tiger, "mhash", mhash_hash<MHASH_TIGER192>, false},
    // mhash's HAVAL runs three passes; none of the other libraries has HAVAL.
    {Hash::haval160, "mhash", mhash_hash<MHASH_HAVAL160>, true},
    {Hash::haval256, "mhash", mhash_hash<MHASH_HAVAL256>, true},
    {Hash::whirlpool, "openssl", openssl_hash<WHIRLPOOL_CTX, WHIRLPOOL_Init, WHIRLPOOL_Update, WHIRLPOOL_Final>, true},
    {Hash::whirlpool, "cryptopp", cryptopp_hash<CryptoPP::Whirlpool>, true},
    {Hash::whirlpool, "botan", botan_hash<kBotanWhirlpool>, true},
    {Hash::whirlpool, "gcrypt", gcrypt_hash<GCRY_MD_WHIRLPOOL>, true},
    {Hash::whirlpool, "mhash", mhash_hash<MHASH_WHIRLPOOL>, false},
    {Hash::whirlpool, "tomcrypt", tomcrypt_hash<whirlpool_init, whirlpool_process, whirlpool_done>, true},
    {Hash::ripemd128, "cryptopp", cryptopp_hash<CryptoPP::RIPEMD128>, true},
    {Hash::ripemd128, "mhash", mhash_hash<MHASH_RIPEMD128>, true},
    {Hash::ripemd128, "tomcrypt", tomcrypt_hash<rmd128_init, rmd128_process, rmd128_done>, true},
    {Hash::ripemd160, "openssl", openssl_hash<RIPEMD160_CTX, RIPEMD160_Init, RIPEMD160_Update, RIPEMD160_Final>, true},
    {Hash::ripemd160, "cryptopp", cryptopp_hash<CryptoPP::RIPEMD160>, true},
    {Hash::ripemd160, "botan", botan_hash<kBotanRipemd160>, true},
    {Hash::ripemd160, "gcrypt", gcrypt_hash<GCRY_MD_RMD160>, true},
    {Hash::ripemd160, "mhash", mhash_hash<MHASH_RIPEMD160>, true},
    {Hash::ripemd160, "tomcrypt", tomcrypt_hash<rmd160_init, rmd160_process, rmd160_done>, true},
    {Hash::ripemd256, "cryptopp", cryptopp_hash<CryptoPP::RIPEMD256>, true},
    {Hash::ripemd256, "mhash", mhash_hash<MHASH_RIPEMD256>, true},
    {Hash::ripemd256, "tomcrypt", tomcrypt_hash<rmd256_init, rmd256_process, rmd256_done>, true},
    {Hash::ripemd320, "cryptopp", cryptopp_hash<CryptoPP::RIPEMD320>, true},
    {Hash::ripemd320, "mhash", mhash_hash<MHASH_RIPEMD320>, true},
    {Hash::ripemd320, "tomcrypt", tomcrypt_hash<rmd320_init, rmd320_process, rmd320_done>, true},
};

}  // namespace wrap
}  // namespace peer
