// SPDX-License-Identifier: BSD-2-Clause
// Bulk encryption: the file under the home folder, its bytes, the progress
// texts, and the failures the commands now report.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bulk.h"
#include "bench/commands.h"
#include "bench/workloads.h"
#include "core/tarnix.h"
#include "test_bench_window.h"
#include "test_files.h"
#include "test_temp_outputs.h"

namespace {

using testfiles::Bytes;
using testfiles::read_file;

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Each test gets an empty home folder of its own.
struct Bulk : ::testing::Test {
  std::string home;
  std::string saved_home;
  void SetUp() override {
    char pattern[] = "/tmp/sorvex-home-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home = pattern;
    if (const char* h = std::getenv("HOME")) saved_home = h;
    setenv("HOME", home.c_str(), 1);
  }
  void TearDown() override {
    setenv("HOME", saved_home.c_str(), 1);
    std::system(("rm -rf '" + home + "'").c_str());
  }
  std::string bulk_file() const { return home + "/rng_tests/sorvex.bin"; }
};

// Blocks 0 and 1 as the bulk file must hold them: the bench key, 1024 bits,
// complexity 65535; counter blocks for the two cascades, zero blocks chained.
std::vector<Bytes> expected_first_blocks() {
  uint8_t key[bench::kBenchKeyBytes];
  bench::make_bench_key(key);
  TARNIX_CTX ctx{};
  EXPECT_EQ(TARNIX_key_setup(key, &ctx, 1024, 65535), 0);
  std::vector<Bytes> out;
  for (auto fn : {TARNIX_encrypt_cascade, TARNIX_encrypt_max_var_cascade}) {
    Bytes two(32);
    for (uint8_t i = 0; i < 2; ++i) {
      uint8_t block[16] = {i};
      fn(&ctx, block, two.data() + 16 * i);
    }
    out.push_back(two);
  }
  TARNIX_CBC_start(&ctx, 0);
  Bytes two(32);
  for (int i = 0; i < 2; ++i) {
    uint8_t block[16] = {};
    TARNIX_CBC_encrypt_cascade(&ctx, block, two.data() + 16 * i);
  }
  out.push_back(two);
  TARNIX_release_key(&ctx);
  return out;
}

// The bench's 64 Mbyte stream of `form` as the one-block operations make it,
// one call per block; with `step` above 1 only every step-th block is made
// (the fixed and variable forms, whose blocks stand alone), the others zero.
Bytes one_block_stream(TARNIX_FORM form, uint32_t step = 1) {
  uint8_t key[bench::kBenchKeyBytes];
  bench::make_bench_key(key);
  TARNIX_CTX ctx{};
  EXPECT_EQ(TARNIX_key_setup(key, &ctx, 1024, 65535), 0);
  TARNIX_CBC_start(&ctx, 0);
  const TARNIX_CASCADE_FN encrypt = TARNIX_form_encrypt(form);
  Bytes stream(16ull * bench::kSorvexBlocks);
  for (uint32_t i = 0; i < bench::kSorvexBlocks; i += step) {
    uint8_t block[16];
    bench::make_plaintext_block(form, i, block);
    encrypt(&ctx, block, &stream[16ull * i]);
  }
  TARNIX_release_key(&ctx);
  return stream;
}

// The files of the multi-core runs equal the one-block streams: whole in
// optimised builds, sampled under the sanitizers (where the chained stream,
// whose blocks depend on all before, is left to the first blocks' check).
void expect_one_block_stream(TARNIX_FORM form, const Bytes& file) {
#ifdef __SANITIZE_ADDRESS__
  if (form == TARNIX_FORM::Chained) return;
  constexpr uint32_t step = 4099;
  const Bytes sampled = one_block_stream(form, step);
  for (size_t i = 0; i < bench::kSorvexBlocks; i += step) {
    ASSERT_EQ(0, std::memcmp(&file[16 * i], &sampled[16 * i], 16)) << "block " << i;
  }
#else
  EXPECT_TRUE(file == one_block_stream(form)) << "the file differs from the one-block stream";
#endif
}

TEST_F(Bulk, ThreeFormsWriteTheirOwn64MbyteFileWithProgressPerMegabyte) {
  using Command = void (*)(bench::WindowOps&);
  const Command commands[] = {bench::bulk_encrypt_cascade, bench::bulk_encrypt_max_var_cascade, bench::bulk_encrypt_cbc};
  const wchar_t* names[] = {L"TARNIX_encrypt_cascade", L"TARNIX_encrypt_max_var_cascade", L"TARNIX_CBC_encrypt_cascade"};
  const std::vector<Bytes> first_blocks = expected_first_blocks();
  ASSERT_FALSE(exists(home + "/rng_tests"));
  std::vector<Bytes> files;
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(form);
    RecordingWindow window;
    window.status.push_back(L"before");
    commands[form](window);
    ASSERT_EQ(window.status.size(), 1u + 1u + 64u + 1u);
    EXPECT_EQ(window.status[1], std::wstring(L"Encrypting 64Mbyte using ") + names[form] + L"() ..");
    for (int mb = 1; mb <= 64; ++mb) {
      EXPECT_EQ(window.status[1 + static_cast<size_t>(mb)], L"QUILLON Test: " + std::to_wstring(mb * 1048576LL) + L" bytes written");
    }
    EXPECT_EQ(window.status.back(), std::wstring(L"Ready with encrypting 64Mbyte using ") + names[form] + L"().");
    // One repaint right after each progress text.
    ASSERT_EQ(window.repaints.size(), 64u);
    for (size_t mb = 0; mb < 64; ++mb) EXPECT_EQ(window.repaints[mb], mb + 3);
    struct stat st;
    ASSERT_EQ(stat(bulk_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);  // owner-only, like every new output
    files.push_back(read_file(bulk_file()));
    ASSERT_EQ(files.back().size(), 67108864u);
    EXPECT_EQ(Bytes(files.back().begin(), files.back().begin() + 32), first_blocks[form]);
    expect_one_block_stream(static_cast<TARNIX_FORM>(form), files.back());
  }
  EXPECT_NE(files[0], files[1]);
  EXPECT_NE(files[0], files[2]);
  EXPECT_NE(files[1], files[2]);
  // That a second run gives the same bytes is checked by the command-line
  // tests, whose standard-output run is compared with the bench's file.
}

// The folder and file that cannot be made, each with its own reason.
TEST_F(Bulk, UncreatableFileIsReported) {
  // The home folder is a plain file, so rng_tests cannot be made: mkdir's
  // own error is the reason.
  std::system(("rm -rf '" + home + "' && touch '" + home + "'").c_str());
  RecordingWindow window;
  bench::bulk_encrypt_cbc(window);
  ASSERT_EQ(window.status.size(), 1u);
  EXPECT_EQ(window.status[0],
            L"Could not create the folder " + std::wstring(home.begin(), home.end()) + L"/rng_tests (Not a directory).");
  EXPECT_TRUE(window.repaints.empty());

  std::system(("rm -f '" + home + "' && mkdir -p '" + home + "/rng_tests/sorvex.bin'").c_str());
  RecordingWindow folder_window;
  bench::bulk_encrypt_cbc(folder_window);
  EXPECT_EQ(folder_window.last_status(), L"Could not create the bulk output file " +
                                             std::wstring(home.begin(), home.end()) +
                                             L"/rng_tests/sorvex.bin (Is a directory).");
}

// A write failure part way leaves the previous file of the name as it was
// and no temporary file; a character device behind the name is written
// directly and kept.
TEST_F(Bulk, WriteFailureLeavesThePreviousFile) {
  const std::string target = home + "/limited.bin";
  std::ofstream(target) << "previous run";
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  limited.rlim_cur = 3 * 1048576 + 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  RecordingWindow window;
  const bool ok = bench::bulk_encrypt_to_path(window, TARNIX_FORM::Fixed, target);
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(ok);
  EXPECT_EQ(window.repaints.size(), 3u);
  EXPECT_EQ(window.last_status(), L"Could not write the bulk output file " + std::wstring(home.begin(), home.end()) +
                                      L"/limited.bin (File too large); it was not replaced.");
  const Bytes previous = read_file(target);
  EXPECT_EQ(std::string(previous.begin(), previous.end()), "previous run");
  EXPECT_TRUE(temp_outputs_in(home).empty());

  struct stat st;
  if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
  const std::string link = home + "/full";
  ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
  // Through a link of the test's own, so that a fault removes the link, not the device.
  RecordingWindow device_window;
  EXPECT_FALSE(bench::bulk_encrypt_to_path(device_window, TARNIX_FORM::Fixed, link));
  EXPECT_EQ(device_window.last_status(), L"Could not write the bulk output file " +
                                             std::wstring(link.begin(), link.end()) + L" (No space left on device).");
  EXPECT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

}  // namespace
