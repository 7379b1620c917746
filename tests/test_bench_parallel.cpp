// SPDX-License-Identifier: BSD-2-Clause
// The bench's multi-core runs of the cipher against the one-block operations:
// bulk streams from any block number (the counter's carry past 2^32 blocks),
// file chunks in both directions, and every thread count.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench/file_crypt.h"
#include "bench/parallel_blocks.h"
#include "bench/workloads.h"
#include "core/tarnix.h"

namespace {

using Bytes = std::vector<uint8_t>;


constexpr uint64_t k2to32 = 1ull << 32;
const unsigned kThreadCounts[] = {1, 2, 5, 0};

// A keyed context at the key schedule's lowest complexity (fast to set up).
struct Keyed {
  TARNIX_CTX ctx{};
  Keyed() {
    uint8_t key[bench::kBenchKeyBytes];
    bench::make_bench_key(key);
    EXPECT_EQ(TARNIX_key_setup(key, &ctx, 1024, 256), 0);
  }
  ~Keyed() { TARNIX_release_key(&ctx); }
};

void expect_same_chained_state(const TARNIX_CTX& a, const TARNIX_CTX& b) {
  EXPECT_EQ(a.block_counter, b.block_counter);
  EXPECT_EQ(0, std::memcmp(a.chain, b.chain, 16));
  EXPECT_EQ(0, std::memcmp(a.selector_in, b.selector_in, 16));
  EXPECT_EQ(0, std::memcmp(a.selector, b.selector, 16));
}

TEST(BulkStream, CounterBlocksCarryTheUpperHalfIntoBytesFourToSeven) {
  struct Case {
    uint64_t i;
    Bytes block;
  };
  const Case cases[] = {
      {0, Bytes(16, 0)},
      {0xFFFFFFFFull, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {k2to32, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {k2to32 + 0x0102, {0x02, 0x01, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {0xFFFFFFFFFFFFFFFFull, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    uint8_t block[16];
    bench::bulk_plaintext_block(TARNIX_FORM::Fixed, c.i, block);
    EXPECT_EQ(Bytes(block, block + 16), c.block) << c.i;
    bench::bulk_plaintext_block(TARNIX_FORM::Chained, c.i, block);
    EXPECT_EQ(Bytes(block, block + 16), Bytes(16, 0)) << c.i;
  }
  // Below 2^32 the blocks are those of the bench's 64 Mbyte run.
  for (uint32_t i : {0u, 1u, 4194303u, 0xFFFFFFFFu}) {
    uint8_t ours[16], bench_block[16];
    bench::bulk_plaintext_block(TARNIX_FORM::Variable, i, ours);
    bench::make_plaintext_block(TARNIX_FORM::Variable, i, bench_block);
    EXPECT_EQ(0, std::memcmp(ours, bench_block, 16)) << i;
  }
}

// A range of each stream around block 2^32, on every thread count, equals
// the one-block operation on the same plaintext blocks; the chained stream's
// counter (and so its selector input) carries there too.
TEST(BulkStream, RangesAcrossTwoToTheThirtySecondEqualOneBlockCalls) {
  Keyed keyed;
  const uint64_t first = k2to32 - 300;
  const size_t blocks = 700;
  for (TARNIX_FORM form : {TARNIX_FORM::Fixed, TARNIX_FORM::Variable, TARNIX_FORM::Chained}) {
    const TARNIX_CASCADE_FN one = TARNIX_form_encrypt(form);
    for (unsigned threads : kThreadCounts) {
      SCOPED_TRACE(testing::Message() << "form " << static_cast<int>(form) << ", threads " << threads);
      TARNIX_CBC_start(&keyed.ctx, first);
      TARNIX_CTX single = keyed.ctx;
      Bytes expected(16 * blocks), out(16 * blocks);
      for (size_t j = 0; j < blocks; ++j) {
        uint8_t block[16];
        bench::bulk_plaintext_block(form, first + j, block);
        one(&single, block, &expected[16 * j]);
      }
      bench::bulk_encrypt_blocks(&keyed.ctx, form, first, out.data(), blocks, threads);
      EXPECT_EQ(out, expected);
      expect_same_chained_state(keyed.ctx, single);
    }
  }
}

// File chunks of every size the workers pass, on every thread count.
TEST(FileChunks, EqualOneBlockCallsAndLeaveTheSameState) {
  Keyed keyed;
  // 1023 to 3073 blocks: around the encrypter's stretches of 1024 blocks, whose
  // plans a second thread makes ahead; 262209 blocks: more than one parallel
  // loop of the decrypter (256 units of 1024 blocks), which the encryption
  // skips.
  for (size_t blocks : {0, 1, 63, 64, 65, 300, 1023, 1024, 1025, 3073, 4096, 8233, 262209}) {
    for (bool encrypt : {true, false}) {
      if (encrypt && blocks > 100000) continue;
      TARNIX_CBC_start(&keyed.ctx, 5);
      TARNIX_CTX single = keyed.ctx;
      Bytes input(16 * blocks);
      for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<uint8_t>(i * 7 + blocks);
      Bytes expected(input.size());
      for (size_t j = 0; j < blocks; ++j) {
        uint8_t in[16];
        std::memcpy(in, &input[16 * j], 16);
        (encrypt ? TARNIX_CBC_encrypt_cascade : TARNIX_CBC_decrypt_cascade)(&single, in, &expected[16 * j]);
      }
      for (unsigned threads : kThreadCounts) {
        SCOPED_TRACE(testing::Message() << blocks << " blocks, " << (encrypt ? "encrypt" : "decrypt") << ", threads "
                                        << threads);
        TARNIX_CBC_start(&keyed.ctx, 5);
        Bytes chunk = input;
        if (encrypt) bench::encrypt_chunk(&keyed.ctx, chunk.data(), blocks, threads);
        else bench::decrypt_chunk(&keyed.ctx, chunk.data(), blocks, threads);
        EXPECT_EQ(chunk, expected);
        expect_same_chained_state(keyed.ctx, single);
      }
    }
  }
}

// The commands' reads and writes beside a pass (a file decryption's, or a bulk
// stream's of every form) run exactly once, whatever the pass, and their
// result comes back; the pass itself is not changed.
TEST(ParallelPasses, WorkAlongsideAPassRunsOnceAndReportsItsResult) {
  using Alongside = std::function<bool()>;
  struct Case {
    const char* name;
    std::function<void(TARNIX_CTX*, uint8_t*, size_t, unsigned)> plain;
    std::function<bool(TARNIX_CTX*, uint8_t*, size_t, unsigned, const Alongside&)> beside;
  };
  const auto bulk_case = [](const char* name, TARNIX_FORM form) {
    return Case{name,
                [form](TARNIX_CTX* c, uint8_t* p, size_t n, unsigned t) { bench::bulk_encrypt_blocks(c, form, 7, p, n, t); },
                [form](TARNIX_CTX* c, uint8_t* p, size_t n, unsigned t, const Alongside& a) {
                  return bench::bulk_encrypt_blocks_alongside(c, form, 7, p, n, t, a);
                }};
  };
  const Case cases[] = {
      {"decrypt", bench::decrypt_chunk, bench::decrypt_chunk_alongside},
      bulk_case("bulk fixed", TARNIX_FORM::Fixed),
      bulk_case("bulk variable", TARNIX_FORM::Variable),
      bulk_case("bulk chained", TARNIX_FORM::Chained),
  };
  Keyed keyed;
  for (const Case& c : cases) {
    for (size_t blocks : {0, 300}) {
      for (bool result : {true, false}) {
        for (unsigned threads : kThreadCounts) {
          SCOPED_TRACE(testing::Message() << c.name << ", " << blocks << " blocks, threads " << threads << ", result "
                                          << result);
          TARNIX_CBC_start(&keyed.ctx, 9);
          TARNIX_CTX plain_run = keyed.ctx;
          Bytes chunk(16 * blocks);
          for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i * 5 + 1);
          Bytes expected = chunk;
          c.plain(&plain_run, expected.data(), blocks, threads);
          std::atomic<int> calls{0};
          EXPECT_EQ(c.beside(&keyed.ctx, chunk.data(), blocks, threads,
                             [&] {
                               ++calls;
                               return result;
                             }),
                    result);
          EXPECT_EQ(calls.load(), 1);
          EXPECT_EQ(chunk, expected);
          expect_same_chained_state(keyed.ctx, plain_run);
        }
      }
    }
  }
}

TEST(FileChunks, FilesAreTheSameOnEveryThreadCount) {
  char pattern[] = "/tmp/sorvex-parallel-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::wstring plain(dir.begin(), dir.end());
  // Two groups of 64 chunks (the encrypter's groups, and the decrypter's
  // many-thread passes, so that one is written beside the next pass), and a
  // last block completed with zeros.
  Bytes data(65 * bench::kFileChunkBytes + 100);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 251);
  std::ofstream(dir + "/p", std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                     static_cast<std::streamsize>(data.size()));
  bench::KeyBuffer key;
  ASSERT_EQ(bench::key_from_text(L"threads", &key), bench::KeyText::Ok);
  const auto bits = static_cast<int32_t>(key.bits);
  const auto contents = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  ASSERT_EQ(bench::encrypt_file(plain + L"/p", plain + L"/p_ONE", key.bytes, bits, nullptr, nullptr, 1),
            bench::FileResult::Done);
  const Bytes ciphertext = contents(dir + "/p_ONE");
  ASSERT_EQ(ciphertext.size(), bench::encrypted_file_size(data.size()));
  for (unsigned threads : kThreadCounts) {
    ASSERT_EQ(bench::encrypt_file(plain + L"/p", plain + L"/p_ENC", key.bytes, bits, nullptr, nullptr, threads),
              bench::FileResult::Done);
    EXPECT_TRUE(contents(dir + "/p_ENC") == ciphertext) << threads;
    ASSERT_EQ(bench::decrypt_file(plain + L"/p_ENC", plain + L"/p_DEC", key.bytes, bits, nullptr, nullptr, threads),
              bench::FileResult::Done);
    EXPECT_TRUE(contents(dir + "/p_DEC") == data) << threads;
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace

// The default thread count is the one policy's: OMP_NUM_THREADS when set,
// else the CPUs of the affinity mask (what taskset sets), whatever else runs
// on the machine. Each case runs in a child process, so that neither the mask
// nor the environment of the test process changes.
TEST(DefaultThreads, FollowTheAffinityMaskAndOmpNumThreads) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  int first = -1, second = -1;
  for (int c = 0; c < CPU_SETSIZE && second < 0; ++c) {
    if (!CPU_ISSET(c, &all)) continue;
    (first < 0 ? first : second) = c;
  }
  const struct {
    int cpus;          // CPUs of the mask: 1, or 2 when the machine has them
    const char* omp;   // OMP_NUM_THREADS, null for unset
    unsigned request;  // --threads
    unsigned expected;
  } cases[] = {
      {1, nullptr, 0, 1}, {2, nullptr, 0, 2}, {1, "3", 0, 3},   {2, "1", 0, 1},
      {1, "3", 2, 2},     {1, "junk", 0, 1},  {1, "99", 0, 4},  {1, nullptr, 50, 4},
  };
  for (const auto& c : cases) {
    if (c.cpus == 2 && second < 0) continue;
    SCOPED_TRACE(std::to_string(c.cpus) + " CPUs, OMP_NUM_THREADS " + (c.omp ? c.omp : "unset") + ", request " +
                 std::to_string(c.request));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      cpu_set_t mask;
      CPU_ZERO(&mask);
      CPU_SET(first, &mask);
      if (c.cpus == 2) CPU_SET(second, &mask);
      if (sched_setaffinity(0, sizeof mask, &mask) != 0) _exit(100);
      if (c.omp) setenv("OMP_NUM_THREADS", c.omp, 1);
      else unsetenv("OMP_NUM_THREADS");
      _exit(static_cast<int>(std::min(bench::worker_threads(c.request), 99u)));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(static_cast<unsigned>(WEXITSTATUS(status)), c.expected);
  }
}
