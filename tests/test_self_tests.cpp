// SPDX-License-Identifier: BSD-2-Clause
// The one list of self-tests against the tables of the ciphers and the hash
// functions: every primitive's self-tests are in the list once, and a
// primitive broken for one run fails its own self-tests and no other.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cipher_table.h"
#include "core/self_tests.h"
#include "core/tarnix.h"
#include "hash_table.h"

namespace {

struct Primitive {
  std::string name;
  std::vector<const sorvex::SelfTestEntry*> self_tests;
  sorvex::SelfTestTamper breaks;
};

// The cascade's encryption slots run their ciphers' decryption instead.
void break_tarnix(void* state) {
  auto* ctx = static_cast<TARNIX_CTX*>(state);
  for (int i = 0; i < 8; ++i) ctx->encrypt_slot[i] = ctx->decrypt_slot[i];
}

std::vector<Primitive> primitives() {
  std::vector<Primitive> out;
  for (const hashtable::HashRow& r : hashtable::rows()) out.push_back({r.name, r.self_tests, r.breaks});
  for (const ciphertable::CipherRow& r : ciphertable::rows()) out.push_back({r.name, {r.self_test}, r.breaks});
  out.push_back({"sorvex", {sorvex::find_self_test("Sorvex")}, break_tarnix});
  return out;
}

bool run_quietly(const sorvex::SelfTestEntry& e, sorvex::SelfTestTamper tamper) {
  testing::internal::CaptureStdout();
  const bool passed = e.run_with(tamper);
  testing::internal::GetCapturedStdout();
  return passed;
}

TEST(SelfTestList, EveryPrimitiveHasItsOwnEntries) {
  std::map<const sorvex::SelfTestEntry*, std::string> owner;
  for (const Primitive& p : primitives()) {
    ASSERT_FALSE(p.self_tests.empty()) << p.name;
    for (const sorvex::SelfTestEntry* e : p.self_tests) {
      ASSERT_NE(e, nullptr) << p.name;
      EXPECT_TRUE(owner.emplace(e, p.name).second) << e->name << " claimed by " << owner[e] << " and " << p.name;
    }
  }
  EXPECT_EQ(owner.size(), static_cast<size_t>(sorvex::kSelfTestCount));
}

TEST(SelfTestList, EachBrokenPrimitiveFailsItsOwnSelfTestsAndNoOther) {
  for (int i = 0; i < sorvex::kSelfTestCount; ++i) {
    EXPECT_TRUE(sorvex::kSelfTests[i].run()) << sorvex::kSelfTests[i].name;
    EXPECT_TRUE(run_quietly(sorvex::kSelfTests[i], nullptr)) << sorvex::kSelfTests[i].name;
  }
  for (const Primitive& p : primitives()) {
    SCOPED_TRACE(p.name);
    for (int i = 0; i < sorvex::kSelfTestCount; ++i) {
      const sorvex::SelfTestEntry& e = sorvex::kSelfTests[i];
      bool own = false;
      for (const sorvex::SelfTestEntry* t : p.self_tests) own = own || t == &e;
      EXPECT_EQ(run_quietly(e, own ? p.breaks : nullptr), !own) << e.name;
    }
  }
}

}  // namespace
