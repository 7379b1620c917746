// SPDX-License-Identifier: BSD-2-Clause
// HAVAL, Whirlpool and RIPEMD-128/160/256/320 from the peer libraries, for
// differential tests and speed comparisons. Byte strings in, digest bytes out,
// in each function's usual byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace peer {
namespace hwr {

enum class Lib { openssl, cryptopp, botan, gcrypt, mhash, tomcrypt };

// "openssl", "cryptopp", ... as used in benchmark names.
const char* lib_name(Lib lib);

// Each returns false (and writes nothing) when the library lacks the function.
// HAVAL is the three-pass variant; bits is 160 or 256.
bool haval3(Lib lib, int bits, const uint8_t* data, size_t len, uint8_t* out);
bool whirlpool(Lib lib, const uint8_t* data, size_t len, uint8_t* out64);
// bits is 128, 160, 256 or 320.
bool ripemd(Lib lib, int bits, const uint8_t* data, size_t len, uint8_t* out);

// The libraries that have each function.
std::vector<Lib> haval3_libs();
std::vector<Lib> whirlpool_libs();
std::vector<Lib> ripemd_libs(int bits);

}  // namespace hwr
}  // namespace peer
