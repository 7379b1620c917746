// SPDX-License-Identifier: BSD-2-Clause
// Known-answer test of the Sorvex cipher: fixed, variable and chained cascades
// in both directions, under three keys and four complexities. The key schedule
// runs every primitive through its slot, so a fault in any of them, in a
// slot's in-place behaviour or in the schedule changes these answers.
#include <cstring>

#include "core/tarnix.h"

namespace {

struct KnownAnswer {
  uint8_t key[16];
  uint8_t plain[16];
  uint8_t fixed[16];    // TARNIX_encrypt_cascade
  uint8_t max_var[16];  // TARNIX_encrypt_max_var_cascade
};

// Test i keys with key i, 128 bits, complexity 1024 * i (0 is clamped to 256).
// The answers were recorded from this implementation once every primitive
// passed its published vectors and peer comparisons, and the cipher matched
// the sample vectors of an independent implementation.
constexpr KnownAnswer kAnswers[3] = {
    {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f},
     {0},
     {0xe1, 0xa8, 0x79, 0x28, 0xb1, 0xcf, 0x85, 0xe3, 0xe3, 0x1a, 0x04, 0x2a, 0x3b, 0x9f, 0x81, 0xb6},
     {0x45, 0x69, 0x05, 0xaa, 0x01, 0xe0, 0xbc, 0x93, 0xdf, 0x77, 0x2a, 0x4d, 0x7a, 0x19, 0x7f, 0x98}},
    {{0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x69, 0x78, 0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0},
     {0},
     {0x73, 0x72, 0x8f, 0xeb, 0x2d, 0xe4, 0xb7, 0xc5, 0xfe, 0xe2, 0x9d, 0x9c, 0x04, 0x57, 0x82, 0xf1},
     {0x2a, 0x3f, 0x34, 0x7a, 0x6f, 0x7b, 0x77, 0xe2, 0x7a, 0xb1, 0xf2, 0x54, 0x86, 0x18, 0xfa, 0xcc}},
    {{'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A'},
     {'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A'},
     {0x2a, 0x7f, 0x81, 0x57, 0x10, 0x46, 0x06, 0x45, 0x2f, 0x63, 0xfb, 0x80, 0xa0, 0x73, 0x3e, 0x43},
     {0x19, 0x6b, 0xa8, 0xe1, 0x88, 0x3a, 0xce, 0x6a, 0x45, 0x4f, 0xd6, 0x61, 0xd1, 0x92, 0xd2, 0x80}},
};

// Chained cascade under key 2 at complexity 3072, primed with 127, on the
// three plaintexts in turn.
constexpr uint32_t kChainedComplexity = 3072;
constexpr uint64_t kChainedStart = 127;
constexpr uint8_t kChained[3][16] = {
    {0x06, 0xa7, 0x12, 0x40, 0x60, 0xc4, 0xff, 0xc0, 0x0f, 0x8e, 0xcf, 0x43, 0xf9, 0xb2, 0xc5, 0x22},
    {0x79, 0xdd, 0xba, 0x95, 0x04, 0xfa, 0xe4, 0xff, 0x9f, 0x2c, 0x1c, 0x21, 0xe6, 0x7e, 0x7f, 0xf6},
    {0x2f, 0x64, 0x54, 0xcf, 0x76, 0xa1, 0x55, 0xd7, 0x18, 0x02, 0x1f, 0x8b, 0xec, 0x79, 0x33, 0x0c},
};

using BlockOp = void (*)(TARNIX_CTX*, uint8_t*, uint8_t*);

bool same(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, 16) == 0; }

// Applies op to a copy of `in` and compares the result with `expected`.
bool check(TARNIX_CTX* ctx, BlockOp op, const uint8_t* in, const uint8_t* expected) {
  uint8_t work[16], result[16];
  std::memcpy(work, in, 16);
  op(ctx, work, result);
  return same(result, expected);
}

bool run_ecb(BlockOp encrypt, BlockOp decrypt, bool use_max_var, sorvex::SelfTestTamper tamper) {
  for (uint32_t i = 0; i < 3; ++i) {
    const KnownAnswer& ka = kAnswers[i];
    const uint8_t* expected = use_max_var ? ka.max_var : ka.fixed;
    TARNIX_CTX ctx{};
    if (TARNIX_key_setup(ka.key, &ctx, 128, 1024 * i) != 0) return false;
    if (tamper) tamper(&ctx);
    uint8_t work[16], cipher[16], back[16];
    std::memcpy(work, ka.plain, 16);
    encrypt(&ctx, work, cipher);
    bool ok = same(cipher, expected);
    if (ok) {
      decrypt(&ctx, cipher, back);
      ok = same(back, ka.plain);
    }
    TARNIX_release_key(&ctx);
    if (!ok) return false;
  }
  // Decryption under a freshly keyed context.
  for (uint32_t i = 0; i < 3; ++i) {
    const KnownAnswer& ka = kAnswers[i];
    TARNIX_CTX ctx{};
    if (TARNIX_key_setup(ka.key, &ctx, 128, 1024 * i) != 0) return false;
    if (tamper) tamper(&ctx);
    const bool ok = check(&ctx, decrypt, use_max_var ? ka.max_var : ka.fixed, ka.plain);
    TARNIX_release_key(&ctx);
    if (!ok) return false;
  }
  return true;
}

bool run_chained(sorvex::SelfTestTamper tamper) {
  TARNIX_CTX ctx{};
  if (TARNIX_key_setup(kAnswers[2].key, &ctx, 128, kChainedComplexity) != 0) return false;
  if (tamper) tamper(&ctx);
  const uint8_t* plain[3] = {kAnswers[0].plain, kAnswers[1].plain, kAnswers[2].plain};
  uint8_t cipher[3][16];
  bool ok = true;
  TARNIX_CBC_start(&ctx, kChainedStart);
  for (int i = 0; i < 3 && ok; ++i) {
    uint8_t work[16];
    std::memcpy(work, plain[i], 16);
    TARNIX_CBC_encrypt_cascade(&ctx, work, cipher[i]);
    ok = same(cipher[i], kChained[i]);
  }
  TARNIX_CBC_start(&ctx, kChainedStart);
  for (int i = 0; i < 3 && ok; ++i) {
    uint8_t back[16];
    TARNIX_CBC_decrypt_cascade(&ctx, cipher[i], back);
    ok = same(back, plain[i]);
  }
  TARNIX_release_key(&ctx);
  return ok;
}

}  // namespace

bool TARNIX_self_test() { return TARNIX_self_test_with(nullptr); }

bool TARNIX_self_test_with(sorvex::SelfTestTamper tamper) {
  return run_ecb(TARNIX_encrypt_cascade, TARNIX_decrypt_cascade, false, tamper) &&
         run_ecb(TARNIX_encrypt_max_var_cascade, TARNIX_decrypt_max_var_cascade, true, tamper) &&
         run_chained(tamper);
}
