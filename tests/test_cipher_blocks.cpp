// The many-blocks forms of the eight block ciphers against their one-block
// slot adapters: every form (the public one and each path of a family that
// this processor runs) gives the bytes of that many slot calls, in place and
// out of place, both ways, on random keys and over lengths around the vector
// widths; the published vectors, each block repeated over more than two
// vector groups and a tail, give the published result on every path; and
// SORVEX_NO_HW and SORVEX_PATHS decide the paths behind the
// public forms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/paths.h"
#include "cipher_table.h"
#include "cipher/cipher_blocks.h"
#include "common/cpu.h"
#include "common/paths.h"
#include "core/tarnix.h"
#include "hw_switch.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct CipherCase {
  const char* name;
  TARNIX_KEY_FN key;
  TARNIX_BLOCK_FN enc, dec;             // the one-block slot adapters
  CIPHER_BLOCKS_FN enc_blocks, dec_blocks;  // the public many-blocks forms
  const sorvex::PathFamily* family;     // its many-blocks paths, if any
  const sorvex::BlocksPath* paths;
};

const CipherCase kCiphers[] = {
    {"anubis", cipher_slot_anubis_key_setup, cipher_slot_anubis_encrypt, cipher_slot_anubis_decrypt,
     cipher_slot_anubis_encrypt_blocks, cipher_slot_anubis_decrypt_blocks, nullptr, nullptr},
    {"seed", cipher_slot_seed_key_setup, cipher_slot_seed_encrypt, cipher_slot_seed_decrypt,
     cipher_slot_seed_encrypt_blocks, cipher_slot_seed_decrypt_blocks, nullptr, nullptr},
    {"rc6", cipher_slot_rc6_key_setup, cipher_slot_rc6_encrypt, cipher_slot_rc6_decrypt,
     cipher_slot_rc6_encrypt_blocks, cipher_slot_rc6_decrypt_blocks, &sorvex::kRc6BlocksFamily,
     sorvex::kRc6BlocksPaths},
    {"camellia", cipher_slot_camellia_key_setup, cipher_slot_camellia_encrypt, cipher_slot_camellia_decrypt,
     cipher_slot_camellia_encrypt_blocks, cipher_slot_camellia_decrypt_blocks, nullptr, nullptr},
    {"cast256", cipher_slot_cast256_key_setup, cipher_slot_cast256_encrypt, cipher_slot_cast256_decrypt,
     cipher_slot_cast256_encrypt_blocks, cipher_slot_cast256_decrypt_blocks, &sorvex::kCast256BlocksFamily,
     sorvex::kCast256BlocksPaths},
    {"serpent", cipher_slot_serpent_key_setup, cipher_slot_serpent_encrypt, cipher_slot_serpent_decrypt,
     cipher_slot_serpent_encrypt_blocks, cipher_slot_serpent_decrypt_blocks, &sorvex::kSerpentBlocksFamily,
     sorvex::kSerpentBlocksPaths},
    {"aes", cipher_slot_aes_key_setup, cipher_slot_aes_encrypt, cipher_slot_aes_decrypt,
     cipher_slot_aes_encrypt_blocks, cipher_slot_aes_decrypt_blocks, &sorvex::kAesBlocksFamily,
     sorvex::kAesBlocksPaths},
    {"twofish", cipher_slot_twofish_key_setup, cipher_slot_twofish_encrypt, cipher_slot_twofish_decrypt,
     cipher_slot_twofish_encrypt_blocks, cipher_slot_twofish_decrypt_blocks, &sorvex::kTwofishBlocksFamily,
     sorvex::kTwofishBlocksPaths},
};

const size_t kLengths[] = {0, 1, 2, 3, 4, 7, 8, 15, 16, 17, 33, 64, 70, 100, 127};

// One form under test: a direction of the public form or of one path.
struct Form {
  std::string name;
  TARNIX_BLOCK_FN one;
  CIPHER_BLOCKS_FN many;
};

std::vector<Form> forms_of(const CipherCase& c) {
  std::vector<Form> forms = {{"public-enc", c.enc, c.enc_blocks}, {"public-dec", c.dec, c.dec_blocks}};
  if (c.family != nullptr) {
    for (int i = 0; i < c.family->count; ++i) {
      if (!sorvex::cpu_has(c.family->paths[i].needs)) continue;
      const std::string p = c.family->paths[i].name;
      forms.push_back({p + "-enc", c.enc, c.paths[i].encrypt});
      forms.push_back({p + "-dec", c.dec, c.paths[i].decrypt});
    }
  }
  return forms;
}

// n slot calls, each on a copy of its block (the in-place slots change it).
Bytes one_by_one(TARNIX_BLOCK_FN one, const void* key_ctx, const Bytes& in) {
  Bytes out(in.size());
  for (size_t i = 0; i < in.size(); i += 16) {
    uint8_t block[16];
    std::memcpy(block, in.data() + i, 16);
    one(key_ctx, block, out.data() + i);
  }
  return out;
}

// Every form of every cipher against the slot adapter; returns the forms run.
size_t check_all_forms(uint32_t seed) {
  std::mt19937 rng(seed);
  size_t ran = 0;
  alignas(16) uint8_t key_ctx[TARNIX_KEY_CTX_BYTES];
  for (const CipherCase& c : kCiphers) {
    SCOPED_TRACE(c.name);
    for (int k = 0; k < 3; ++k) {
      uint8_t key[16];
      for (uint8_t& b : key) b = static_cast<uint8_t>(rng());
      std::memset(key_ctx, 0, sizeof key_ctx);
      c.key(key, key_ctx);
      for (const Form& f : forms_of(c)) {
        SCOPED_TRACE(f.name);
        ++ran;
        for (size_t n : kLengths) {
          SCOPED_TRACE("blocks " + std::to_string(n));
          Bytes in(16 * n);
          for (uint8_t& b : in) b = static_cast<uint8_t>(rng());
          const Bytes want = one_by_one(f.one, key_ctx, in);
          // Out of place, with a guard block behind the output.
          Bytes src = in, dst(16 * n + 16, 0x5C);
          f.many(key_ctx, src.data(), dst.data(), n);
          EXPECT_EQ(Bytes(dst.begin(), dst.begin() + 16 * n), want);
          EXPECT_EQ(Bytes(dst.begin() + 16 * n, dst.end()), Bytes(16, 0x5C));
          EXPECT_EQ(src, in);
          // In place.
          Bytes buf = in;
          f.many(key_ctx, buf.data(), buf.data(), n);
          EXPECT_EQ(buf, want);
        }
      }
    }
  }
  return ran;
}

TEST(CipherBlocks, EveryFormEqualsOneSlotCallPerBlock) { EXPECT_GT(check_all_forms(20261224), 0u); }

// Each published vector of a cipher with many-blocks paths, its plaintext
// repeated 37 times (two 16-lane groups and a tail), through every path this
// processor runs: every block gives the published ciphertext, and decrypting
// gives the plaintext back, in place; and each such path passes the known
// answers it runs before it may be chosen.
TEST(CipherBlocks, PublishedVectorsOnEveryPath) {
  constexpr size_t kCopies = 37;
  size_t ran = 0;
  for (const CipherCase& c : kCiphers) {
    if (c.family == nullptr) continue;
    SCOPED_TRACE(c.name);
    for (int p = 0; p < c.family->count; ++p) {
      if (sorvex::cpu_has(c.family->paths[p].needs)) {
        EXPECT_TRUE(c.family->paths[p].known_answers()) << c.family->paths[p].name;
      }
    }
    const ciphertable::CipherRow& row = ciphertable::row(c.name);
    for (const ciphertable::Vector& v : ciphertable::published(row)) {
      SCOPED_TRACE(testhex::to_hex(v.key));
      ciphertable::Ctx ctx;
      row.key_setup(0, &ctx, v.key.data(), v.key.size());
      Bytes plain, cipher;
      for (size_t i = 0; i < kCopies; ++i) {
        plain.insert(plain.end(), v.plain.begin(), v.plain.end());
        cipher.insert(cipher.end(), v.cipher.begin(), v.cipher.end());
      }
      for (int p = 0; p < c.family->count; ++p) {
        if (!sorvex::cpu_has(c.family->paths[p].needs)) continue;
        SCOPED_TRACE(c.family->paths[p].name);
        Bytes out(plain.size());
        c.paths[p].encrypt(ctx.bytes, plain.data(), out.data(), kCopies);
        EXPECT_EQ(out, cipher);
        c.paths[p].decrypt(ctx.bytes, out.data(), out.data(), kCopies);
        EXPECT_EQ(out, plain);
        ++ran;
      }
    }
  }
  EXPECT_GT(ran, 0u);
}

// A run of this executable under the settings the parent gives; checks the
// choice of each many-blocks family and the public forms under it.
TEST(CipherBlocksChild, PublicFormsFollowTheSettings) {
  const char* want = std::getenv("SORVEX_TEST_BLOCKS_WANT");
  if (want == nullptr) GTEST_SKIP() << "started by CipherBlocks.SettingsReachTheBlocksPaths";
  for (const CipherCase& c : kCiphers) {
    if (c.family == nullptr) continue;
    const std::string name = sorvex::primitive_name(c.family->id);
    const sorvex::PathChoice& choice = sorvex::path_choice(*c.family);
    // SORVEX_TEST_BLOCKS_WANT lists "primitive=path," for every family.
    const std::string list = std::string(",") + want;
    const size_t at = list.find("," + name + "=");
    ASSERT_NE(at, std::string::npos) << name;
    const size_t from = at + name.size() + 2;
    EXPECT_STREQ(c.family->paths[choice.chosen].name, list.substr(from, list.find(',', from) - from).c_str())
        << name;
    EXPECT_EQ(choice.problem, sorvex::PathProblem::none) << name;
  }
  check_all_forms(7);
}

std::string each_family(int (*pick)(const sorvex::PathFamily&)) {
  std::string s;
  for (const CipherCase& c : kCiphers) {
    if (c.family == nullptr) continue;
    s += std::string(sorvex::primitive_name(c.family->id)) + "=" + c.family->paths[pick(*c.family)].name + ",";
  }
  return s;
}

int fastest_supported(const sorvex::PathFamily& f) {
  int last = 0;
  for (int i = 0; i < f.count; ++i) {
    if (sorvex::cpu_has(f.paths[i].needs)) last = i;
  }
  return last;
}

TEST(CipherBlocks, SettingsReachTheBlocksPaths) {
  const std::string portable = each_family([](const sorvex::PathFamily&) { return 0; });
  const std::string last = each_family(fastest_supported);
  const std::string last_pins = last.substr(0, last.size() - 1);
  const std::vector<hwswitch::Env> runs = {
      {{"SORVEX_NO_HW", "1"}, {"-SORVEX_PATHS", ""}, {"SORVEX_TEST_BLOCKS_WANT", portable}},
      {{"-SORVEX_NO_HW", ""}, {"SORVEX_PATHS", last_pins}, {"SORVEX_TEST_BLOCKS_WANT", last}},
      {{"-SORVEX_NO_HW", ""},
       {"SORVEX_PATHS", portable.substr(0, portable.size() - 1)},
       {"SORVEX_TEST_BLOCKS_WANT", portable}},
  };
  for (const hwswitch::Env& env : runs) {
    SCOPED_TRACE(env[2].second);
    const hwswitch::ChildRun r = hwswitch::run_self("CipherBlocksChild.PublicFormsFollowTheSettings", env);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("[  PASSED  ] 1 test."), std::string::npos) << r.output;
  }
}

}  // namespace
