// SPDX-License-Identifier: BSD-2-Clause
// The encrypted file format on its own: sizes, the length header and the
// sizes it allows, the padding of the last block.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "bench/file_format.h"

namespace {

TEST(BenchFileFormat, SizeIsTheHeaderAndWholeBlocks) {
  const std::pair<uint64_t, uint64_t> cases[] = {
      {0, 8}, {1, 24}, {16, 24}, {17, 40}, {65536, 65544}, {65537, 65560},
      {(1ull << 32) + 1, (1ull << 32) + 24},  // beyond 4 GiB: 64-bit arithmetic
      {0x7FFFFFFFFFFFFFFFull, 0x8000000000000008ull},
  };
  for (const auto& [plain, file] : cases) EXPECT_EQ(bench::encrypted_file_size(plain), file) << plain;
}

TEST(BenchFileFormat, HeaderIsTheLengthLittleEndian) {
  uint8_t header[bench::kFileHeaderBytes];
  bench::write_file_header(0x0102030405060708ull, header);
  const uint8_t expected[8] = {8, 7, 6, 5, 4, 3, 2, 1};
  EXPECT_EQ(std::vector<uint8_t>(header, header + 8), std::vector<uint8_t>(expected, expected + 8));
}

// The sizes a header allows: the blocks the length needs, and whole blocks
// beyond them; anything else is damaged.
TEST(BenchFileFormat, HeaderAndSizeTheFormatAllows) {
  struct Case {
    const char* what;
    uint64_t length;  // written into the header
    uint64_t file_size;
    bool allowed;
    uint64_t body_bytes, ignored_blocks;
  };
  const Case cases[] = {
      {"empty plaintext", 0, 8, true, 0, 0},
      {"one partial block", 100, 120, true, 112, 0},
      {"exact blocks", 32, 40, true, 32, 0},
      {"one block beyond", 100, 136, true, 112, 1},
      {"three blocks beyond", 100, 168, true, 112, 3},
      {"a block short", 100, 104, false, 0, 0},
      {"a byte short", 100, 119, false, 0, 0},
      {"a byte extra", 100, 121, false, 0, 0},
      {"shorter than the header", 0, 5, false, 0, 0},
      {"no bytes", 0, 0, false, 0, 0},
      {"negative length", 0x8000000000000000ull, 24, false, 0, 0},
      {"length beyond 4 GiB in one block", (1ull << 32) + 1, 24, false, 0, 0},
      {"length beyond 4 GiB", (1ull << 32) + 1, (1ull << 32) + 24, true, (1ull << 32) + 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t header[bench::kFileHeaderBytes];
    bench::write_file_header(c.length, header);
    bench::FileLayout layout{};
    ASSERT_EQ(bench::read_file_header(header, c.file_size, &layout), c.allowed);
    if (!c.allowed) continue;
    EXPECT_EQ(layout.plain_length, c.length);
    EXPECT_EQ(layout.body_bytes, c.body_bytes);
    EXPECT_EQ(layout.ignored_blocks, c.ignored_blocks);
  }
}

TEST(BenchFileFormat, LastBlockIsCompletedWithZeros) {
  for (size_t length : {0, 1, 15, 16, 17, 31, 32}) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> data(length + 16, 0xEE);
    const size_t whole = bench::pad_last_block(data.data(), length);
    EXPECT_EQ(whole, (length + 15) / 16 * 16);
    for (size_t i = 0; i < length; ++i) EXPECT_EQ(data[i], 0xEE);
    for (size_t i = length; i < whole; ++i) EXPECT_EQ(data[i], 0);
    for (size_t i = whole; i < data.size(); ++i) EXPECT_EQ(data[i], 0xEE);  // nothing past the block
  }
}

}  // namespace
