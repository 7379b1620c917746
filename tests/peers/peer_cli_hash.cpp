// SPDX-License-Identifier: BSD-2-Clause
#include "peer_cli_hash.h"

#include <cstdint>
#include <cstring>

#include "peer_hashes.h"

namespace peer {

std::string openssl_hex_digest(const std::string& name, const std::string& data) {
  const struct {
    const char* name;
    Hash hash;
  } kNames[] = {{"SHA256", Hash::sha256}, {"MD5", Hash::md5}, {"SHA1", Hash::sha1}};
  for (const auto& n : kNames) {
    if (name != n.name) continue;
    for (const NamedHash& p : hash_peers(n.hash)) {
      if (std::strcmp(p.library, "openssl") != 0) continue;
      uint8_t digest[64];
      p.fn(reinterpret_cast<const uint8_t*>(data.data()), data.size(), digest);
      static const char digits[] = "0123456789abcdef";
      std::string hex;
      for (size_t i = 0; i < digest_bytes(n.hash); ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
      }
      return hex;
    }
  }
  return "";
}

}  // namespace peer
