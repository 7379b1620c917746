// SPDX-License-Identifier: BSD-2-Clause
// The Sorvex cipher against sample rows computed by an independent
// implementation: context fields after key setup, the keys handed to the
// ciphers, and the outputs of all three forms.
#include <gtest/gtest.h>

#include <cstring>

#include "core_test_support.h"
#include "hash/sha_md5.h"

using coretest::from_hex;
using coretest::to_hex;

namespace {

std::vector<coretest::Row> sample_rows() {
  return coretest::read_table(std::string(SORVEX_VECTORS_DIR) + "/sorvex-sample.tsv");
}

int initial_index(const void* fn, const void* const* table, int n) {
  for (int i = 0; i < n; ++i) if (table[i] == fn) return i;
  return -1;
}

std::string blocks_hex(const std::vector<std::vector<uint8_t>>& blocks) {
  std::string s;
  for (const auto& b : blocks) s += to_hex(b.data(), b.size());
  return s;
}

std::vector<std::vector<uint8_t>> split_blocks(const std::string& hex) {
  std::vector<uint8_t> all = from_hex(hex);
  std::vector<std::vector<uint8_t>> out;
  for (size_t i = 0; i + 16 <= all.size(); i += 16) out.emplace_back(all.begin() + i, all.begin() + i + 16);
  return out;
}

using BlockOp = void (*)(TARNIX_CTX*, uint8_t*, uint8_t*);

std::string run_blocks(TARNIX_CTX* ctx, BlockOp op, const std::vector<std::vector<uint8_t>>& plain) {
  std::vector<std::vector<uint8_t>> out;
  for (auto block : plain) {
    uint8_t result[16];
    op(ctx, block.data(), result);
    out.emplace_back(result, result + 16);
  }
  return blocks_hex(out);
}

class SampleVectors : public ::testing::TestWithParam<coretest::Row> {};

TEST_P(SampleVectors, KeySetupFieldsAndKeysMatch) {
  const coretest::Row& row = GetParam();
  const std::vector<uint8_t> key = from_hex(row.at("key"));
  const uint32_t key_bits = static_cast<uint32_t>(std::stoul(row.at("key_bits")));
  const uint32_t complexity = static_cast<uint32_t>(std::stoul(row.at("complexity")));

  coretest::recorded_keys().clear();
  const sorvex::TarnixSlots slots = coretest::recording_slots();
  sorvex::TarnixKeyStats stats{};
  TARNIX_CTX ctx{};
  ASSERT_EQ(sorvex::tarnix_key_setup_with_slots(key.data(), &ctx, key_bits, complexity, slots, &stats), 0);

  std::string hash_order, cipher_order;
  for (int i = 0; i < 5; ++i) {
    hash_order += std::to_string(initial_index(reinterpret_cast<const void*>(ctx.hash_slot[i]),
                                               reinterpret_cast<const void* const*>(slots.hash), 5));
  }
  int master_slot = -1;
  for (int i = 0; i < 8; ++i) {
    cipher_order += std::to_string(initial_index(reinterpret_cast<const void*>(ctx.encrypt_slot[i]),
                                                 reinterpret_cast<const void* const*>(slots.encrypt), 8));
    EXPECT_EQ(initial_index(reinterpret_cast<const void*>(ctx.key_slot[i]), reinterpret_cast<const void* const*>(slots.key), 8),
              initial_index(reinterpret_cast<const void*>(ctx.decrypt_slot[i]), reinterpret_cast<const void* const*>(slots.decrypt), 8));
    if (ctx.key_slot[i] == ctx.master_key_fn) master_slot = i;
  }
  auto digits = [](const std::string& s) { std::string d; for (char c : s) if (c >= '0' && c <= '9') d += c; return d; };
  EXPECT_EQ(hash_order, digits(row.at("hash_order")));
  EXPECT_EQ(cipher_order, digits(row.at("cipher_order")));
  EXPECT_EQ(std::to_string(master_slot), row.at("master_slot"));
  EXPECT_EQ(ctx.master_encrypt_fn, ctx.encrypt_slot[master_slot]);

  const auto& calls = coretest::recorded_keys();
  ASSERT_GE(calls.size(), 130u);
  const size_t n = calls.size();
  EXPECT_EQ(to_hex(calls[n - 130].key.data(), 16), row.at("master_key"));
  EXPECT_EQ(std::to_string(calls[n - 130].cipher), row.at("master_cipher"));
  std::vector<uint8_t> arena_keys;
  for (size_t i = n - 129; i < n - 1; ++i) arena_keys.insert(arena_keys.end(), calls[i].key.begin(), calls[i].key.end());
  uint8_t digest[32];
  SHA256_CTX sha;
  sha256_init(&sha);
  sha256_update(&sha, arena_keys.data(), static_cast<uint32_t>(arena_keys.size()));
  sha256_final(&sha, digest);
  EXPECT_EQ(to_hex(digest, 32), row.at("arena_keys_sha256"));
  EXPECT_EQ(to_hex(calls[n - 1].key.data(), 16), row.at("final_key"));

  EXPECT_EQ(to_hex(ctx.selector, 16), row.at("selector"));
  EXPECT_EQ(to_hex(ctx.selector_in, 16), row.at("selector_in"));
  EXPECT_EQ(to_hex(ctx.selector_seed, 16), row.at("selector_seed"));
  EXPECT_EQ(to_hex(ctx.initial_chain, 16), row.at("initial_chain"));

  EXPECT_EQ(std::to_string(stats.passes), row.at("passes"));
  EXPECT_EQ(std::to_string(stats.cx_steps), row.at("cx_steps"));
  EXPECT_EQ(std::to_string(stats.mix_steps), row.at("mix_steps"));
  EXPECT_EQ(std::to_string(stats.unwritten_reads), row.at("scratch_unwritten_reads"));
  TARNIX_release_key(&ctx);
}

TEST_P(SampleVectors, AllThreeFormsMatch) {
  const coretest::Row& row = GetParam();
  const std::vector<uint8_t> key = from_hex(row.at("key"));
  TARNIX_CTX ctx{};
  ASSERT_EQ(TARNIX_key_setup(key.data(), &ctx, static_cast<uint32_t>(std::stoul(row.at("key_bits"))),
                             static_cast<uint32_t>(std::stoul(row.at("complexity")))),
            0);
  const auto ecb_plain = split_blocks(row.at("ecb_plain"));
  const auto cbc_plain = split_blocks(row.at("cbc_plain"));
  EXPECT_EQ(run_blocks(&ctx, TARNIX_encrypt_cascade, ecb_plain), row.at("fixed"));
  EXPECT_EQ(run_blocks(&ctx, TARNIX_encrypt_max_var_cascade, ecb_plain), row.at("max_var"));
  TARNIX_CBC_start(&ctx, 0);
  EXPECT_EQ(run_blocks(&ctx, TARNIX_CBC_encrypt_cascade, cbc_plain), row.at("cbc_start0"));
  TARNIX_CBC_start(&ctx, 127);
  EXPECT_EQ(run_blocks(&ctx, TARNIX_CBC_encrypt_cascade, cbc_plain), row.at("cbc_start127"));
  if (row.at("cbc_startmax") != "-") {
    TARNIX_CBC_start(&ctx, ~uint64_t{0});
    EXPECT_EQ(run_blocks(&ctx, TARNIX_CBC_encrypt_cascade, cbc_plain), row.at("cbc_startmax"));
  }
  EXPECT_EQ(run_blocks(&ctx, TARNIX_encrypt_cascade, {ecb_plain[0]}), row.at("fixed_after_cbc"));
  TARNIX_release_key(&ctx);
}

INSTANTIATE_TEST_SUITE_P(Rows, SampleVectors, ::testing::ValuesIn(sample_rows()),
                         [](const ::testing::TestParamInfo<coretest::Row>& row_info) { return "case" + row_info.param.at("case"); });

}  // namespace
