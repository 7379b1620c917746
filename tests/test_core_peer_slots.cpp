// SPDX-License-Identifier: BSD-2-Clause
// The key schedule and all three forms run on peer libraries' primitives (our
// Anubis in its slot, since no peer has the original S-box) must reproduce the
// independent sample rows: a differential test of twelve slot adapters, their
// byte orders, digest lengths and in-place or separate-output behaviour.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "peer_tarnix_slots.h"

using coretest::from_hex;
using coretest::to_hex;

namespace {

std::string run_blocks(TARNIX_CTX* ctx, void (*op)(TARNIX_CTX*, uint8_t*, uint8_t*), const std::string& plain_hex) {
  const std::vector<uint8_t> plain = from_hex(plain_hex);
  std::string out;
  for (size_t i = 0; i + 16 <= plain.size(); i += 16) {
    uint8_t in[16], result[16];
    std::copy(plain.begin() + i, plain.begin() + i + 16, in);
    op(ctx, in, result);
    out += to_hex(result, 16);
  }
  return out;
}

class PeerSlots : public ::testing::TestWithParam<coretest::Row> {};

TEST_P(PeerSlots, ScheduleAndFormsMatchSampleRow) {
  const coretest::Row& row = GetParam();
  const std::vector<uint8_t> key = from_hex(row.at("key"));
  const sorvex::TarnixSlots slots = peer_tarnix_slots(peer::fastest_slot_table(), true);
  const sorvex::TarnixSlots& ours = sorvex::tarnix_default_slots();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(slots.hash[i] && slots.hash[i] != ours.hash[i]) << "hash slot " << i;
  for (int i = 1; i < 8; ++i) {
    ASSERT_TRUE(slots.key[i] && slots.encrypt[i] && slots.decrypt[i] && slots.key[i] != ours.key[i] &&
                slots.encrypt[i] != ours.encrypt[i] && slots.decrypt[i] != ours.decrypt[i])
        << "cipher slot " << i;
  }
  sorvex::TarnixKeyStats stats{};
  TARNIX_CTX ctx{};
  ASSERT_EQ(sorvex::tarnix_key_setup_with_slots(key.data(), &ctx, static_cast<uint32_t>(std::stoul(row.at("key_bits"))),
                                                static_cast<uint32_t>(std::stoul(row.at("complexity"))), slots, &stats),
            0);
  // A wrong digest length or in-place behaviour changes the loop counts and
  // the slot order long before the selector.
  std::map<std::string, std::string> got;
  got["passes"] = std::to_string(stats.passes);
  got["cx_steps"] = std::to_string(stats.cx_steps);
  got["mix_steps"] = std::to_string(stats.mix_steps);
  got["scratch_unwritten_reads"] = std::to_string(stats.unwritten_reads);
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) if (ctx.hash_slot[i] == slots.hash[j]) got["hash_order"] += std::to_string(j);
  }
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) if (ctx.encrypt_slot[i] == slots.encrypt[j]) got["cipher_order"] += std::to_string(j);
    if (ctx.master_encrypt_fn == ctx.encrypt_slot[i]) got["master_slot"] = std::to_string(i);
  }
  got["selector"] = to_hex(ctx.selector, 16);
  got["selector_in"] = to_hex(ctx.selector_in, 16);
  got["selector_seed"] = to_hex(ctx.selector_seed, 16);
  got["initial_chain"] = to_hex(ctx.initial_chain, 16);

  got["fixed"] = run_blocks(&ctx, TARNIX_encrypt_cascade, row.at("ecb_plain"));
  // The decrypt slots on the arena cells undo the fixed form.
  EXPECT_EQ(run_blocks(&ctx, TARNIX_decrypt_cascade, got["fixed"]), row.at("ecb_plain"));
  got["max_var"] = run_blocks(&ctx, TARNIX_encrypt_max_var_cascade, row.at("ecb_plain"));
  TARNIX_CBC_start(&ctx, 0);
  got["cbc_start0"] = run_blocks(&ctx, TARNIX_CBC_encrypt_cascade, row.at("cbc_plain"));
  TARNIX_CBC_start(&ctx, 127);
  got["cbc_start127"] = run_blocks(&ctx, TARNIX_CBC_encrypt_cascade, row.at("cbc_plain"));
  got["cbc_startmax"] = "-";
  if (row.at("cbc_startmax") != "-") {
    TARNIX_CBC_start(&ctx, ~uint64_t{0});
    got["cbc_startmax"] = run_blocks(&ctx, TARNIX_CBC_encrypt_cascade, row.at("cbc_plain"));
  }
  got["fixed_after_cbc"] = run_blocks(&ctx, TARNIX_encrypt_cascade, row.at("ecb_plain").substr(0, 32));

  for (const auto& [field, value] : got) {
    std::string expected = row.at(field);
    if (field == "hash_order" || field == "cipher_order") {
      expected.erase(std::remove_if(expected.begin(), expected.end(), [](char c) { return c < '0' || c > '9'; }),
                     expected.end());
    }
    EXPECT_EQ(value, expected) << field;
  }
  TARNIX_release_key(&ctx);
}

INSTANTIATE_TEST_SUITE_P(Rows, PeerSlots,
                         ::testing::ValuesIn(coretest::read_table(std::string(SORVEX_VECTORS_DIR) + "/sorvex-sample.tsv")),
                         [](const ::testing::TestParamInfo<coretest::Row>& row_info) { return "case" + row_info.param.at("case"); });

}  // namespace
