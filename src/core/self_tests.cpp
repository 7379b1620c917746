// SPDX-License-Identifier: BSD-2-Clause
#include "core/self_tests.h"

#include <cstring>

#include "cipher/aes.h"
#include "cipher/anubis.h"
#include "cipher/camellia.h"
#include "cipher/cast256.h"
#include "cipher/rc6.h"
#include "cipher/seed.h"
#include "cipher/serpent.h"
#include "cipher/twofish.h"
#include "core/tarnix.h"
#include "hash/haval.h"
#include "hash/ripemd.h"
#include "hash/sha_md5.h"
#include "hash/tiger.h"
#include "hash/whirlpool.h"

namespace sorvex {

#define SORVEX_SELF_TEST(name, fn, failure) {name, fn, fn##_with, failure}

// The full 192-bit Tiger test keeps its historical failure message
// "Tiger 256 test failed"; its name is the digest it checks.
constexpr SelfTestEntry kSelfTests[] = {
    SORVEX_SELF_TEST("SHA-1", sha1_self_test, "SHA-1 test failed"),
    SORVEX_SELF_TEST("SHA-256", sha256_self_test, "SHA-256 test failed"),
    SORVEX_SELF_TEST("RIPEMD-128", ripemd128_self_test, "RIPEMD-128 test failed"),
    SORVEX_SELF_TEST("RIPEMD-160", ripemd160_self_test, "RIPEMD-160 test failed"),
    SORVEX_SELF_TEST("RIPEMD-256", ripemd256_self_test, "RIPEMD-256 test failed"),
    SORVEX_SELF_TEST("RIPEMD-320", ripemd320_self_test, "RIPEMD-320 test failed"),
    SORVEX_SELF_TEST("MD5", md5_self_test, "MD5 test failed"),
    SORVEX_SELF_TEST("Tiger 128", tiger128_self_test, "Tiger 128 test failed"),
    SORVEX_SELF_TEST("Tiger 160", tiger160_self_test, "Tiger 160 test failed"),
    SORVEX_SELF_TEST("Tiger 192", tiger192_self_test, "Tiger 256 test failed"),
    SORVEX_SELF_TEST("HAVAL 160", haval160_self_test, "HAVAL 160 test failed"),
    SORVEX_SELF_TEST("HAVAL 256", haval256_self_test, "HAVAL 256 test failed"),
    SORVEX_SELF_TEST("Whirlpool (512bit)", whirlpool_self_test, "Whirlpool (512bit) test failed"),
    SORVEX_SELF_TEST("Twofish", twofish_self_test, "Twofish test failed"),
    SORVEX_SELF_TEST("AES Rijndael", aes_self_test, "AES Rijndael test failed"),
    SORVEX_SELF_TEST("Serpent", serpent_self_test, "Serpent test failed"),
    SORVEX_SELF_TEST("CAST-256", cast256_self_test, "CAST-256 test failed"),
    SORVEX_SELF_TEST("Camellia", camellia_self_test, "Camellia test failed"),
    SORVEX_SELF_TEST("RC6", rc6_self_test, "RC6 test failed"),
    SORVEX_SELF_TEST("SEED", seed_self_test, "SEED test failed"),
    SORVEX_SELF_TEST("Anubis", anubis_self_test, "Anubis test failed"),
    SORVEX_SELF_TEST("Sorvex", TARNIX_self_test, "Sorvex test failed"),
};
constexpr int kSelfTestCount = sizeof kSelfTests / sizeof kSelfTests[0];

#undef SORVEX_SELF_TEST

const SelfTestEntry* find_self_test(const char* name) {
  for (const SelfTestEntry& e : kSelfTests) {
    if (std::strcmp(e.name, name) == 0) return &e;
  }
  return nullptr;
}

}  // namespace sorvex
