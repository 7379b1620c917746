// SPDX-License-Identifier: BSD-2-Clause
// Peer implementations of SHA-1, SHA-256, MD5 and Tiger: one whole hash of a
// message per call. SHA-1, SHA-256 and MD5 digests are in their standard byte
// order. Tiger digests are given as the words a, b, c of the final state, each
// most significant byte first (the empty message begins 24 f0 13 0c), whatever
// order the library itself uses.
#pragma once

#include <cstddef>
#include <cstdint>

namespace peer {

using HashFn = void (*)(const uint8_t* data, size_t length, uint8_t* digest);

void openssl_sha1(const uint8_t* data, size_t length, uint8_t* digest20);
void openssl_sha256(const uint8_t* data, size_t length, uint8_t* digest32);
void openssl_md5(const uint8_t* data, size_t length, uint8_t* digest16);

void cryptopp_sha1(const uint8_t* data, size_t length, uint8_t* digest20);
void cryptopp_sha256(const uint8_t* data, size_t length, uint8_t* digest32);
void cryptopp_md5(const uint8_t* data, size_t length, uint8_t* digest16);
void cryptopp_tiger(const uint8_t* data, size_t length, uint8_t* digest24);

void botan_sha1(const uint8_t* data, size_t length, uint8_t* digest20);
void botan_sha256(const uint8_t* data, size_t length, uint8_t* digest32);
void botan_md5(const uint8_t* data, size_t length, uint8_t* digest16);
void botan_tiger(const uint8_t* data, size_t length, uint8_t* digest24);

void gcrypt_sha1(const uint8_t* data, size_t length, uint8_t* digest20);
void gcrypt_sha256(const uint8_t* data, size_t length, uint8_t* digest32);
void gcrypt_md5(const uint8_t* data, size_t length, uint8_t* digest16);
void gcrypt_tiger(const uint8_t* data, size_t length, uint8_t* digest24);

void tomcrypt_sha1(const uint8_t* data, size_t length, uint8_t* digest20);
void tomcrypt_sha256(const uint8_t* data, size_t length, uint8_t* digest32);
void tomcrypt_md5(const uint8_t* data, size_t length, uint8_t* digest16);
void tomcrypt_tiger(const uint8_t* data, size_t length, uint8_t* digest24);

void mhash_sha1(const uint8_t* data, size_t length, uint8_t* digest20);
void mhash_sha256(const uint8_t* data, size_t length, uint8_t* digest32);
void mhash_md5(const uint8_t* data, size_t length, uint8_t* digest16);
void mhash_tiger(const uint8_t* data, size_t length, uint8_t* digest24);

struct NamedHash {
  const char* library;  // "openssl", "cryptopp", "botan", "gcrypt", "tomcrypt", "mhash"
  HashFn fn;
};

// Every peer that has the function, fastest-known first.
extern const NamedHash kSha1Peers[6];
extern const NamedHash kSha256Peers[6];
extern const NamedHash kMd5Peers[6];
extern const NamedHash kTigerPeers[5];

}  // namespace peer
