// SPDX-License-Identifier: BSD-2-Clause
// RIPEMD-128/160/256/320 particulars: the self-tests, each path's own check of
// the designers' vectors, the RIPEMD-320 slot on empty input and a null
// output. (Vectors, split updates and peers on every path, and the slot's
// buffers: the hash table in test_hashes.cpp.)
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hash/ripemd.h"
#include "hash/ripemd_impl.h"
#include "path_params.h"
#include "test_hex.h"

namespace {

using testhex::to_hex;

class RipemdPath : public pathtest::OnPath<sorvex::kRipemdFamily> {
 protected:
  static const sorvex::RipemdPath& impl() { return sorvex::kRipemdPaths[path()]; }
};

SORVEX_PATH_SUITE(RipemdPath, sorvex::kRipemdFamily);

TEST(Ripemd, SelfTestsPass) {
  EXPECT_TRUE(ripemd128_self_test());
  EXPECT_TRUE(ripemd160_self_test());
  EXPECT_TRUE(ripemd256_self_test());
  EXPECT_TRUE(ripemd320_self_test());
}

TEST_P(RipemdPath, DesignersVectorsOfAllFourSizes) { EXPECT_TRUE(sorvex::ripemd_known_answers(impl())); }

TEST(Ripemd, SlotAdapterOnEmptyInputAndNullOutput) {
  uint8_t out[64];
  std::memset(out, 0xCC, sizeof out);
  EXPECT_EQ(hash_slot_ripemd320(nullptr, 0, out), 40);
  EXPECT_EQ(to_hex(out, 40),
            "22d65d5661536cdc75c1fdf5c6de7b41b9f27325ebc61e8557177d705a0ec880151c3a32a00899b8");
  for (int i = 40; i < 64; ++i) EXPECT_EQ(out[i], 0xCC) << "byte " << i << " written";
  const uint8_t msg[3] = {'a', 'b', 'c'};
  EXPECT_EQ(hash_slot_ripemd320(msg, 3, nullptr), 40);
}

}  // namespace
