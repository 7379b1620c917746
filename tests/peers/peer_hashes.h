// SPDX-License-Identifier: BSD-2-Clause
// The hash functions of the peer libraries behind one table, for the
// differential tests and the benchmarks: one whole hash of a message per
// call, through a plain function. Never includes this project's headers.
//
// Digests are in each function's usual byte order. Tiger's are the words a,
// b, c of the final state, each most significant byte first (the empty
// message begins 24 f0 13 0c), whatever order the library itself uses. HAVAL
// is the three-pass variant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace peer {

enum class Hash { sha1, sha256, md5, tiger, haval160, haval256, whirlpool, ripemd128, ripemd160, ripemd256, ripemd320 };

constexpr size_t digest_bytes(Hash h) {
  switch (h) {
    case Hash::sha1: return 20;
    case Hash::sha256: return 32;
    case Hash::md5: return 16;
    case Hash::tiger: return 24;
    case Hash::haval160: return 20;
    case Hash::haval256: return 32;
    case Hash::whirlpool: return 64;
    case Hash::ripemd128: return 16;
    case Hash::ripemd160: return 20;
    case Hash::ripemd256: return 32;
    case Hash::ripemd320: return 40;
  }
  return 0;
}

using HashFn = void (*)(const uint8_t* data, size_t length, uint8_t* digest);

struct NamedHash {
  const char* library;  // "openssl", "cryptopp", "botan", "gcrypt", "tomcrypt", "mhash"
  HashFn fn;
};

// Every library that has the function, in a fixed order. `data` may be null
// when `length` is 0.
std::vector<NamedHash> hash_peers(Hash h);

}  // namespace peer
