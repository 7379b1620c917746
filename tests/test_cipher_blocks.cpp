// SPDX-License-Identifier: BSD-2-Clause
// The many-blocks forms of the eight block ciphers against their one-block
// slot adapters: every form (the public one and each path of a family that
// this processor runs) gives the bytes of that many slot calls, in place and
// out of place, both ways, on random keys and over lengths around the vector
// widths; the published vectors, those under one key concatenated and the
// run repeated over more than two vector groups and a tail, give the
// published result on every path; and
// SORVEX_NO_HW and SORVEX_PATHS decide the paths behind the
// public forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/paths.h"
#include "cipher/camellia_rounds.h"
#include "cipher_table.h"
#include "cipher/cipher_blocks.h"
#include "common/cpu.h"
#include "common/paths.h"
#include "core/tarnix.h"
#include "hw_switch.h"

namespace {

using Bytes = std::vector<uint8_t>;

using ciphertable::CipherRow;

// Around the widths of the paths: 3- and 6-block groups, 16-block groups,
// 64-block groups.
const size_t kLengths[] = {0, 1, 2, 3, 4, 6, 7, 8, 12, 15, 16, 17, 33, 48, 63, 64, 65, 70, 100, 127, 129};

// One form under test: a direction of the public form or of one path.
struct Form {
  std::string name;
  TARNIX_BLOCK_FN one;
  CIPHER_BLOCKS_FN many;
};

std::vector<Form> forms_of(const CipherRow& c) {
  std::vector<Form> forms = {{"public-enc", c.slot_encrypt, c.encrypt_blocks},
                             {"public-dec", c.slot_decrypt, c.decrypt_blocks}};
  if (c.blocks_family != nullptr) {
    for (int i = 0; i < c.blocks_family->count; ++i) {
      if (!sorvex::cpu_has(c.blocks_family->paths[i].needs)) continue;
      const std::string p = c.blocks_family->paths[i].name;
      forms.push_back({p + "-enc", c.slot_encrypt, c.blocks_paths[i].encrypt});
      forms.push_back({p + "-dec", c.slot_decrypt, c.blocks_paths[i].decrypt});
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
  for (const CipherRow& c : ciphertable::rows()) {
    SCOPED_TRACE(c.name);
    for (int k = 0; k < 3; ++k) {
      uint8_t key[16];
      for (uint8_t& b : key) b = static_cast<uint8_t>(rng());
      std::memset(key_ctx, 0, sizeof key_ctx);
      c.slot_key(key, key_ctx);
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

// Each cipher's published vectors through every many-blocks path this
// processor runs: the vectors under one key concatenated, the run repeated to
// more than two 16-lane groups and a tail, give the published ciphertexts
// block by block, and decrypting gives the plaintexts back, in place; and
// each such path passes the known answers it runs before it may be chosen.
TEST(CipherBlocks, PublishedVectorsOnEveryPath) {
  constexpr size_t kMinBlocks = 37;
  size_t ran = 0;
  for (const CipherRow& c : ciphertable::rows()) {
    if (c.blocks_family == nullptr) continue;
    SCOPED_TRACE(c.name);
    const sorvex::PathFamily& family = *c.blocks_family;
    for (int p = 0; p < family.count; ++p) {
      if (sorvex::cpu_has(family.paths[p].needs)) {
        EXPECT_TRUE(family.paths[p].known_answers()) << family.paths[p].name;
      }
    }
    // The vectors grouped by key, in the order of their first appearance.
    std::vector<std::pair<Bytes, std::pair<Bytes, Bytes>>> runs;
    for (const ciphertable::Vector& v : ciphertable::published(c)) {
      // Camellia's many-blocks forms take 128-bit key tables only.
      if (std::string(c.name) == "camellia" && v.key.size() != 16) continue;
      auto same_key = [&v](const auto& r) { return r.first == v.key; };
      auto it = std::find_if(runs.begin(), runs.end(), same_key);
      if (it == runs.end()) it = runs.insert(runs.end(), {v.key, {}});
      it->second.first.insert(it->second.first.end(), v.plain.begin(), v.plain.end());
      it->second.second.insert(it->second.second.end(), v.cipher.begin(), v.cipher.end());
    }
    for (const auto& [key, texts] : runs) {
      SCOPED_TRACE(testhex::to_hex(key));
      ciphertable::Ctx ctx;
      c.key_setup(0, &ctx, key.data(), key.size());
      Bytes plain, cipher;
      while (plain.size() < 16 * kMinBlocks) {
        plain.insert(plain.end(), texts.first.begin(), texts.first.end());
        cipher.insert(cipher.end(), texts.second.begin(), texts.second.end());
      }
      const size_t blocks = plain.size() / 16;
      for (int p = 0; p < family.count; ++p) {
        if (!sorvex::cpu_has(family.paths[p].needs)) continue;
        SCOPED_TRACE(family.paths[p].name);
        Bytes out(plain.size());
        c.blocks_paths[p].encrypt(ctx.bytes, plain.data(), out.data(), blocks);
        EXPECT_EQ(out, cipher);
        c.blocks_paths[p].decrypt(ctx.bytes, out.data(), out.data(), blocks);
        EXPECT_EQ(out, plain);
        ++ran;
      }
    }
  }
  EXPECT_GT(ran, 0u);
}

// Each published vector with a 128-bit key through every form of its cipher,
// the public one too, among random blocks: its plaintext at positions that
// fall in different lanes, in whole 16- and 64-block groups and in the tail
// of a 100-block buffer; those positions give the published ciphertext, and
// decryption gives all the plaintexts back.
TEST(CipherBlocks, PublishedVectorsAmongRandomBlocks) {
  constexpr size_t kBlocks = 100;
  const size_t kAt[] = {0, 1, 15, 16, 31, 63, 64, 77, 99};
  std::mt19937 rng(4269);
  alignas(16) uint8_t key_ctx[TARNIX_KEY_CTX_BYTES];
  for (const CipherRow& c : ciphertable::rows()) {
    SCOPED_TRACE(c.name);
    size_t ran = 0;
    for (const ciphertable::Vector& v : ciphertable::published(c)) {
      if (v.key.size() != 16) continue;
      std::memset(key_ctx, 0, sizeof key_ctx);
      ASSERT_EQ(c.slot_key(v.key.data(), key_ctx), 0);
      std::vector<std::pair<CIPHER_BLOCKS_FN, CIPHER_BLOCKS_FN>> pairs = {{c.encrypt_blocks, c.decrypt_blocks}};
      std::vector<std::string> names = {"public"};
      if (c.blocks_family != nullptr) {
        for (int i = 0; i < c.blocks_family->count; ++i) {
          if (!sorvex::cpu_has(c.blocks_family->paths[i].needs)) continue;
          pairs.push_back({c.blocks_paths[i].encrypt, c.blocks_paths[i].decrypt});
          names.push_back(c.blocks_family->paths[i].name);
        }
      }
      for (size_t f = 0; f < pairs.size(); ++f) {
        SCOPED_TRACE(names[f]);
        Bytes plain(16 * kBlocks);
        for (uint8_t& b : plain) b = static_cast<uint8_t>(rng());
        for (size_t at : kAt) std::memcpy(plain.data() + 16 * at, v.plain.data(), 16);
        Bytes buf(plain.size());
        pairs[f].first(key_ctx, plain.data(), buf.data(), kBlocks);
        for (size_t at : kAt) EXPECT_EQ(Bytes(buf.begin() + 16 * at, buf.begin() + 16 * at + 16), v.cipher) << at;
        pairs[f].second(key_ctx, buf.data(), buf.data(), kBlocks);
        EXPECT_EQ(buf, plain);
        ++ran;
      }
    }
    EXPECT_GT(ran, 0u) << "no published vector with a 128-bit key";
  }
}

#if defined(__x86_64__)
// SEED's paths that compute S1 and S2 instead of reading tables (gfni by
// GF2P8AFFINEINVQB, aesni and vaes by AESENCLAST between nibble lookups):
// every entry against the SS tables, whose bytes hold them under the masks
// FC, F3, CF, 3F (SS0 byte 0 | byte 1 is S1, SS1 byte 0 | byte 3 is S2).
TEST(CipherBlocks, SeedComputedSboxesEqualTheTables) {
  using sorvex::CpuFeature;
  struct Case {
    const char* name;
    CpuFeature needs;
    void (*sboxes)(uint8_t s1[256], uint8_t s2[256]);
  };
  const Case cases[] = {{"gfni", CpuFeature::avx512_vbmi_gfni, sorvex::seed_sboxes_gfni},
                        {"aesni", CpuFeature::avx2_aes, sorvex::seed_sboxes_aesni},
                        {"vaes", CpuFeature::avx2_vaes, sorvex::seed_sboxes_vaes}};
  const uint32_t(&ss)[4][256] = sorvex::seed_ss_tables();
  int ran = 0;
  for (const Case& c : cases) {
    if (!sorvex::cpu_has(c.needs)) continue;
    SCOPED_TRACE(c.name);
    ++ran;
    uint8_t s1[256], s2[256];
    c.sboxes(s1, s2);
    for (int x = 0; x < 256; ++x) {
      EXPECT_EQ(s1[x], ((ss[0][x] & 0xFF) | ((ss[0][x] >> 8) & 0xFF))) << "S1 " << x;
      EXPECT_EQ(s2[x], ((ss[1][x] & 0xFF) | (ss[1][x] >> 24))) << "S2 " << x;
    }
  }
  if (ran == 0) GTEST_SKIP() << "no path that computes the S-boxes";
}

// Camellia's S-boxes through one of the AES instructions (the aesni and vaes
// paths run AESENCLAST in the rounds on the left half, AESDECLAST in those on
// the right half).
template <void (*Fill)(uint8_t[4][256], bool), bool Aesdeclast>
void camellia_sboxes_through(uint8_t s[4][256]) {
  Fill(s, Aesdeclast);
}

// Camellia's paths that compute SBOX1 to SBOX4 from inversion in GF(2^8),
// every entry against SBOX1's table: SBOX2, SBOX3 rotate its output, SBOX4
// its input.
TEST(CipherBlocks, CamelliaComputedSboxesEqualTheTable) {
  using sorvex::CpuFeature;
  struct Case {
    const char* name;
    CpuFeature needs;
    void (*fill)(uint8_t s[4][256]);
  };
  const Case cases[] = {
      {"gfni", CpuFeature::avx512_vbmi_gfni, sorvex::camellia_sboxes_gfni},
      {"aesni AESENCLAST", CpuFeature::avx2_aes, camellia_sboxes_through<sorvex::camellia_sboxes_aesni, false>},
      {"aesni AESDECLAST", CpuFeature::avx2_aes, camellia_sboxes_through<sorvex::camellia_sboxes_aesni, true>},
      {"vaes AESENCLAST", CpuFeature::avx2_vaes, camellia_sboxes_through<sorvex::camellia_sboxes_vaes, false>},
      {"vaes AESDECLAST", CpuFeature::avx2_vaes, camellia_sboxes_through<sorvex::camellia_sboxes_vaes, true>},
  };
  const uint8_t* sbox1 = sorvex::camellia_rounds::kCamelliaSbox1;
  auto rotl = [](int v, int n) { return static_cast<uint8_t>(((v << n) | (v >> (8 - n))) & 0xFF); };
  int ran = 0;
  for (const Case& c : cases) {
    if (!sorvex::cpu_has(c.needs)) continue;
    SCOPED_TRACE(c.name);
    ++ran;
    uint8_t s[4][256];
    std::memset(s, 0, sizeof s);
    c.fill(s);
    for (int x = 0; x < 256; ++x) {
      EXPECT_EQ(s[0][x], sbox1[x]) << "SBOX1 " << x;
      EXPECT_EQ(s[1][x], rotl(sbox1[x], 1)) << "SBOX2 " << x;
      EXPECT_EQ(s[2][x], rotl(sbox1[x], 7)) << "SBOX3 " << x;
      EXPECT_EQ(s[3][x], sbox1[rotl(x, 1)]) << "SBOX4 " << x;
    }
  }
  if (ran == 0) GTEST_SKIP() << "no path that computes the S-boxes";
}
#endif

// A run of this executable under the settings the parent gives; checks the
// choice of each many-blocks family and the public forms under it.
TEST(CipherBlocksChild, PublicFormsFollowTheSettings) {
  const char* want = std::getenv("SORVEX_TEST_BLOCKS_WANT");
  if (want == nullptr) GTEST_SKIP() << "started by CipherBlocks.SettingsReachTheBlocksPaths";
  for (const CipherRow& c : ciphertable::rows()) {
    if (c.blocks_family == nullptr) continue;
    const std::string name = sorvex::primitive_name(c.blocks_family->id);
    const sorvex::PathChoice& choice = sorvex::path_choice(*c.blocks_family);
    // SORVEX_TEST_BLOCKS_WANT lists "primitive=path," for every family.
    const std::string list = std::string(",") + want;
    const size_t at = list.find("," + name + "=");
    ASSERT_NE(at, std::string::npos) << name;
    const size_t from = at + name.size() + 2;
    EXPECT_STREQ(c.blocks_family->paths[choice.chosen].name, list.substr(from, list.find(',', from) - from).c_str())
        << name;
    EXPECT_EQ(choice.problem, sorvex::PathProblem::none) << name;
  }
  check_all_forms(7);
}

std::string each_family(int (*pick)(const sorvex::PathFamily&)) {
  std::string s;
  for (const CipherRow& c : ciphertable::rows()) {
    if (c.blocks_family == nullptr) continue;
    const sorvex::PathFamily& f = *c.blocks_family;
    s += std::string(sorvex::primitive_name(f.id)) + "=" + f.paths[pick(f)].name + ",";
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
