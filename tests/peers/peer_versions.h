// SPDX-License-Identifier: BSD-2-Clause
// Wrappers around the peer libraries (OpenSSL, Crypto++, Botan, libgcrypt,
// mhash, libtomcrypt). Peer wrappers live in their own translation units and
// never include this project's headers, because the peers declare types and C
// functions with the same names as ours (SHA256_CTX, sha256_init, ...).
#pragma once

#include <string>

namespace peer {
// "OpenSSL 3.0.x, Crypto++ 8.7, ..." for reports.
std::string versions();

// Initialises libgcrypt once (version check, no secure memory); every gcrypt
// wrapper calls it before its first use. False when the library is unusable.
bool gcrypt_ready();
}  // namespace peer
