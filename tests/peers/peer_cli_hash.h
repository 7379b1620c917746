// SPDX-License-Identifier: BSD-2-Clause
// OpenSSL digests for checking the command line's hash tool.
#pragma once

#include <string>

namespace peer {
// Lowercase hex digest of `data` with OpenSSL's function `name` ("SHA256",
// "MD5", "SHA1", from the peers' hash table); empty for any other name.
std::string openssl_hex_digest(const std::string& name, const std::string& data);
}  // namespace peer
