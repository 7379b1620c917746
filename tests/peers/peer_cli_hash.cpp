// SPDX-License-Identifier: BSD-2-Clause
#include "peer_cli_hash.h"

#include <openssl/evp.h>

namespace peer {

std::string openssl_hex_digest(const std::string& name, const std::string& data) {
  EVP_MD* md = EVP_MD_fetch(nullptr, name.c_str(), nullptr);
  if (!md) return "";
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const bool ok = EVP_Digest(data.data(), data.size(), digest, &length, md, nullptr) == 1;
  EVP_MD_free(md);
  if (!ok) return "";
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 15];
  }
  return hex;
}

}  // namespace peer
