// SPDX-License-Identifier: BSD-2-Clause
#include "peer_versions.h"

#include <botan/version.h>
#include <cryptopp/config_ver.h>
#include <gcrypt.h>
#include <openssl/crypto.h>
#include <tomcrypt.h>

namespace peer {
std::string versions() {
  std::string s = OpenSSL_version(OPENSSL_VERSION);
  s += ", Crypto++ " + std::to_string(CRYPTOPP_MAJOR) + "." + std::to_string(CRYPTOPP_MINOR);
  s += ", Botan " + Botan::short_version_string();
  s += ", libgcrypt " + std::string(gcry_check_version(nullptr));
  s += ", libtomcrypt " SCRYPT;
  return s;
}

bool gcrypt_ready() {
  static const bool ready = [] {
    if (!gcry_check_version(GCRYPT_VERSION)) return false;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  return ready;
}
}  // namespace peer
