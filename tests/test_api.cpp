// SPDX-License-Identifier: BSD-2-Clause
// The C API of libsorvex, through the shared library: buffers of blocks on
// several threads against the one-block operations, the file format against
// the sample files of an independent implementation, descriptors against
// files, refusals and argument checks, and the analyses against the
// analysis code they wrap.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analysis/stream.h"
#include "analysis/stream_text.h"
#include "core_test_support.h"
#include "evaluation/battery.h"
#include "evaluation/evaluation.h"
#include "evaluation/output.h"
#include "hash/sha_md5.h"
#include "sorvex/sorvex.h"
#include "test_files.h"
#include "test_temp_outputs.h"

namespace {

using testfiles::Bytes;
using testfiles::read_file;
using testfiles::sha256_hex;
using testfiles::write_file;

// The seed alone fixes the result: the C++ standard lays down the output of std::mt19937, so a
// failing test sees the same bytes on every run and platform. The low 8 bits of each 32-bit draw
// are kept.
Bytes random_bytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// Owns a keyed context for the length of a test. The destructor frees it even when an ASSERT
// leaves the test early.
struct Ctx {
  sorvex_ctx* ctx = sorvex_ctx_new();
  // The length goes to the library in bits, so a 24-byte key is passed as 192. EXPECT is used
  // because the ASSERT macros return from the function, which a constructor does not allow.
  Ctx(const Bytes& key, uint32_t complexity = 256) {
    EXPECT_EQ(sorvex_key_setup(ctx, key.data(), static_cast<uint32_t>(8 * key.size()), complexity), SORVEX_OK);
  }
  ~Ctx() { sorvex_ctx_free(ctx); }
};

// The one-block operations over every block, in order, from a fresh stream.
Bytes one_by_one(sorvex_ctx* ctx, sorvex_form form, uint64_t start, const Bytes& in, bool encrypt) {
  // Gives the reference output that the buffer calls are held against. The input must be whole
  // blocks: size / 16 rounds down, so a shorter tail would stay zero in the result.
  Bytes out(in.size());
  // Restarting the chain here lets one context serve several runs in turn. Among the calls below,
  // the CBC pair is the one that depends on it, yet it is done for all the forms.
  sorvex_cbc_start(ctx, start);
  for (size_t b = 0; b < in.size() / 16; ++b) {
    uint8_t block[16];
    // The call gets a copy, so the caller's bytes stay as they were whatever the operation does
    // with its input block.
    std::memcpy(block, in.data() + 16 * b, 16);
    // Starts as an error so that a form without a case below fails the check after the switch
    // instead of passing with a block of zeros.
    int status = SORVEX_ERR_ARGUMENT;
    switch (form) {
      case SORVEX_FORM_CASCADE:
        status = encrypt ? sorvex_encrypt_cascade(ctx, block, &out[16 * b]) : sorvex_decrypt_cascade(ctx, block, &out[16 * b]);
        break;
      case SORVEX_FORM_VAR:
        status = encrypt ? sorvex_encrypt_max_var_cascade(ctx, block, &out[16 * b])
                         : sorvex_decrypt_max_var_cascade(ctx, block, &out[16 * b]);
        break;
      case SORVEX_FORM_CBC:
        status = encrypt ? sorvex_cbc_encrypt_cascade(ctx, block, &out[16 * b])
                         : sorvex_cbc_decrypt_cascade(ctx, block, &out[16 * b]);
        break;
    }
    EXPECT_EQ(status, SORVEX_OK);
  }
  return out;
}

// The parameter is the form, so the test body below runs once for each value listed in the
// instantiation.
class Buffers : public ::testing::TestWithParam<sorvex_form> {};

// 3000 blocks: several spans of a thread, and a tail that is no whole batch.
TEST_P(Buffers, EqualTheOneBlockOperationsOnAnyThreadCountAndKeepTheInput) {
  const sorvex_form form = GetParam();
  Ctx c(random_bytes(24, 7));
  const Bytes plain = random_bytes(16 * 3000, 8);
  // A start other than 0 shows that the buffer calls really use it. Decryption must be given the
  // same value to get the plaintext back.
  const uint64_t start = 5;
  const Bytes want = one_by_one(c.ctx, form, start, plain, true);
  // The output must not depend on how the blocks are shared out. 0 is also a thread count the
  // calls accept, and it has to give the same bytes.
  for (unsigned threads : {1u, 3u, 0u}) {
    Bytes out(plain.size());
    // Copied before the call, because comparing the input with itself afterwards would prove
    // nothing. The buffer calls keep their input, unlike the many-blocks forms tested further
    // down.
    const Bytes kept = plain;
    ASSERT_EQ(sorvex_encrypt(c.ctx, form, start, plain.data(), out.data(), plain.size() / 16, threads), SORVEX_OK);
    EXPECT_EQ(out, want) << threads << " threads";
    EXPECT_EQ(plain, kept) << "the input was changed";
    Bytes back(out.size());
    ASSERT_EQ(sorvex_decrypt(c.ctx, form, start, out.data(), back.data(), out.size() / 16, threads), SORVEX_OK);
    EXPECT_EQ(back, plain) << threads << " threads";
    // In place.
    ASSERT_EQ(sorvex_decrypt(c.ctx, form, start, out.data(), out.data(), out.size() / 16, threads), SORVEX_OK);
    EXPECT_EQ(out, plain);
  }
  // Decrypts the reference with the one-block operations too, so both directions of the yardstick
  // are known to undo each other.
  EXPECT_EQ(one_by_one(c.ctx, form, start, want, false), plain);
}

INSTANTIATE_TEST_SUITE_P(Forms, Buffers, ::testing::Values(SORVEX_FORM_CASCADE, SORVEX_FORM_VAR, SORVEX_FORM_CBC));

// The chained output is computed once block by block, then reached again in three ways: in one
// call, in two ranges, and from plans made beforehand. All must give the same 1600 bytes.
TEST(CipherApi, ManyBlockAndRangeFormsMatchTheOneBlockForms) {
  Ctx c(random_bytes(16, 3));
  const Bytes plain = random_bytes(16 * 100, 4);
  const Bytes cbc = one_by_one(c.ctx, SORVEX_FORM_CBC, 0, plain, true);
  // A working copy, since the calls below overwrite their input. It is filled again from plain
  // before each further encryption.
  Bytes in = plain, out(plain.size());
  ASSERT_EQ(sorvex_cbc_start(c.ctx, 0), SORVEX_OK);
  ASSERT_EQ(sorvex_cbc_encrypt_cascade_blocks(c.ctx, in.data(), out.data(), 100), SORVEX_OK);
  EXPECT_EQ(out, cbc);
  EXPECT_EQ(in, Bytes(in.size(), 0xAA)) << "the many-blocks forms wipe their input";

  // Two ranges on a read-only context, the second from the first's state.
  sorvex_cbc_state state;
  // The state lies outside the context, so the context is not changed by the chaining. The caller
  // holds the state and hands it from range to range.
  ASSERT_EQ(sorvex_cbc_initial_state(c.ctx, 0, &state), SORVEX_OK);
  in = plain;
  ASSERT_EQ(sorvex_cbc_encrypt_cascade_range(c.ctx, &state, in.data(), out.data(), 40), SORVEX_OK);
  // The first range took 40 blocks, which is 40 * 16 = 640 bytes, so the second starts at that
  // offset. Passing the same state carries on the chain; a fresh one would break the match from
  // block 40 on.
  ASSERT_EQ(sorvex_cbc_encrypt_cascade_range(c.ctx, &state, in.data() + 640, out.data() + 640, 60), SORVEX_OK);
  EXPECT_EQ(out, cbc);
  // Starting at 0, the two ranges move the counter on by 40 and then 60.
  EXPECT_EQ(state.block_counter, 100u);

  // Plans, then the planned blocks.
  std::vector<sorvex_cbc_plan> plans(100);
  ASSERT_EQ(sorvex_cbc_initial_state(c.ctx, 0, &state), SORVEX_OK);
  // Planning is given no plaintext, so it can run ahead of the data. The plans do depend on the
  // counter in the state, and must be used for the same blocks in the same order.
  ASSERT_EQ(sorvex_cbc_plan_range(c.ctx, &state, plans.data(), 100), SORVEX_OK);
  sorvex_cbc_state chain;
  // The encryption needs a chain state of its own at the same start, because the other one has
  // already been handed to the planning call.
  ASSERT_EQ(sorvex_cbc_initial_state(c.ctx, 0, &chain), SORVEX_OK);
  in = plain;
  ASSERT_EQ(sorvex_cbc_encrypt_planned(c.ctx, &chain, plans.data(), in.data(), out.data(), 100), SORVEX_OK);
  EXPECT_EQ(out, cbc);

  // The unchained many-blocks forms.
  in = plain;
  ASSERT_EQ(sorvex_encrypt_max_var_cascade_blocks(c.ctx, in.data(), out.data(), 100), SORVEX_OK);
  EXPECT_EQ(out, one_by_one(c.ctx, SORVEX_FORM_VAR, 0, plain, true));
  in = out;
  // Decrypts into a separate buffer from a copy of the ciphertext, as the input of a many-blocks
  // call does not survive it.
  Bytes back(plain.size());
  ASSERT_EQ(sorvex_decrypt_max_var_cascade_blocks(c.ctx, in.data(), back.data(), 100), SORVEX_OK);
  EXPECT_EQ(back, plain);
}

// The order matters: the first checks need a context without a key, the failed setups must leave
// it that way, and the later ones need the 0-bit key so that a refusal cannot come from a missing
// key.
TEST(CipherApi, RefusesWhatItCannotDo) {
  uint8_t a[16] = {}, b[16] = {};
  sorvex_ctx* ctx = sorvex_ctx_new();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(sorvex_is_keyed(ctx), 0);
  EXPECT_EQ(sorvex_encrypt_cascade(ctx, a, b), SORVEX_ERR_NOT_KEYED);
  EXPECT_EQ(sorvex_cbc_start(ctx, 0), SORVEX_ERR_NOT_KEYED);
  EXPECT_EQ(sorvex_encrypt(ctx, SORVEX_FORM_CBC, 0, a, b, 1, 1), SORVEX_ERR_NOT_KEYED);
  EXPECT_EQ(sorvex_encrypt_cascade(nullptr, a, b), SORVEX_ERR_ARGUMENT);
  EXPECT_EQ(sorvex_key_setup(nullptr, a, 128, 256), SORVEX_ERR_ARGUMENT);
  EXPECT_EQ(sorvex_key_setup(ctx, nullptr, 128, 256), SORVEX_ERR_ARGUMENT);
  std::vector<uint8_t> long_key(600, 1);
  // The limit itself is already refused, so the longest key lies below it. The next check shows
  // that the failed setup leaves the context without a key.
  EXPECT_EQ(sorvex_key_setup(ctx, long_key.data(), SORVEX_KEY_BITS_LIMIT, 256), SORVEX_ERR_KEY_TOO_LONG);
  EXPECT_EQ(sorvex_is_keyed(ctx), 0);
  // A null key pointer is accepted here because no bits are to be read; with 128 bits it was
  // refused above.
  ASSERT_EQ(sorvex_key_setup(ctx, nullptr, 0, 256), SORVEX_OK);  // the 0-bit key
  EXPECT_EQ(sorvex_is_keyed(ctx), 1);
  uint8_t buffer[64] = {};
  // Two blocks are 32 bytes: the input covers bytes 0 to 31 and the output 16 to 47, so they share
  // bytes 16 to 31. Writing the first output block would destroy the second input block.
  EXPECT_EQ(sorvex_encrypt(ctx, SORVEX_FORM_CASCADE, 0, buffer, buffer + 16, 2, 1), SORVEX_ERR_ARGUMENT)
      << "partly overlapping buffers";
  EXPECT_EQ(sorvex_encrypt(ctx, 7, 0, a, b, 1, 1), SORVEX_ERR_ARGUMENT);
  EXPECT_EQ(sorvex_encrypt(ctx, SORVEX_FORM_CASCADE, 0, nullptr, b, 1, 1), SORVEX_ERR_ARGUMENT);
  // With no blocks there is nothing to read or write, so null buffers are no error.
  EXPECT_EQ(sorvex_encrypt(ctx, SORVEX_FORM_CASCADE, 0, nullptr, nullptr, 0, 1), SORVEX_OK);
  sorvex_release_key(ctx);
  EXPECT_EQ(sorvex_is_keyed(ctx), 0);
  sorvex_ctx_free(ctx);
  // Freeing null must do nothing, as with free(), so that clean-up code needs no check.
  sorvex_ctx_free(nullptr);
  EXPECT_EQ(sorvex_self_test(), 1);
}

// ---- the file format

std::string temp_dir() {
  // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the X
  // characters in place. The returned string is a copy that outlives it.
  char name[] = "/tmp/sorvex-api-XXXXXX";
  EXPECT_NE(mkdtemp(name), nullptr);
  return name;
}

// The UTF-8 text of "0061 00E9 ..." code points.
std::string utf8_of_codepoints(const std::string& list) {
  // Reads hexadecimal words split by spaces; an empty list gives an empty text. Code points up to
  // FFFF are covered, in one, two or three bytes. For example 00E9 becomes C3 A9, and 20AC becomes
  // E2 82 AC.
  std::istringstream in(list);
  std::string word, text;
  while (in >> word) {
    const unsigned c = static_cast<unsigned>(std::stoul(word, nullptr, 16));
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

TEST(FileApi, FilesAndDescriptorsMatchTheSampleFilesAndDecryptBack) {
  const std::string dir = temp_dir();
  int rows = 0;
  for (const coretest::Row& row : coretest::read_table(std::string(SORVEX_VECTORS_DIR) + "/files-sample.tsv")) {
    const size_t length = std::stoul(row.at("plain_len"));
    // Leaves out inputs above 1 MiB and rows that give no code points for the key. The count of
    // rows at the end guards against leaving out too much.
    if (length > (1u << 20) || row.at("key_codepoints") == "-") continue;
    SCOPED_TRACE("row " + row.at("case"));
    Bytes plain(length);
    // The hashes in the table hold for this exact pattern, so it must not be changed. As 251 and
    // 16 share no factor, equal plaintext blocks come back only after 251 blocks.
    for (size_t i = 0; i < length; ++i) plain[i] = static_cast<uint8_t>(i % 251);
    const std::string key = utf8_of_codepoints(row.at("key_codepoints"));
    const std::string input = dir + "/plain";
    write_file(input, plain);
    sorvex_file_report report;
    // Without an output name the result goes next to the input, with _ENC added. The flag admits
    // rows whose key is empty, which would otherwise be refused.
    ASSERT_EQ(sorvex_encrypt_file(input.c_str(), nullptr, key.data(), key.size(), SORVEX_FILE_ALLOW_EMPTY_KEY, 2,
                                  &report),
              SORVEX_FILE_DONE)
        << report.message;
    EXPECT_STREQ(report.message, "Ready with encrypting a file using the Sorvex cipher.");
    const Bytes file = read_file(input + "_ENC");
    EXPECT_EQ(file.size(), sorvex_encrypted_file_size(length));
    // Comparing a hash of the whole file works because the same key and plaintext give the same
    // ciphertext on every run.
    EXPECT_EQ(sha256_hex(file), row.at("file_sha256"));

    // The same through descriptors, from a pipe's way of reading (no length known).
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const std::string piped = dir + "/piped";
    const int out = open(piped.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(out, 0);
    // This thread fills the pipe before anything reads from it, so a longer input would block in
    // write forever. Longer rows skip this part and just close the pipe.
    if (length < 60000) {  // fits the pipe
      ASSERT_EQ(write(pipe_fds[1], plain.data(), plain.size()), static_cast<ssize_t>(plain.size()));
      // The reader sees the end of its input only when the write end is closed, so this must come
      // before the call.
      close(pipe_fds[1]);
      EXPECT_EQ(sorvex_encrypt_fd(pipe_fds[0], out, key.data(), key.size(), SORVEX_FILE_ALLOW_EMPTY_KEY, 1, &report),
                SORVEX_FILE_DONE);
      EXPECT_EQ(read_file(piped), file);
    } else {
      close(pipe_fds[1]);
    }
    close(pipe_fds[0]);
    close(out);

    // Back from the file by descriptors, and by name into a chosen output.
    const int in = open((input + "_ENC").c_str(), O_RDONLY);
    const std::string back = dir + "/back";
    const int back_fd = open(back.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(sorvex_decrypt_fd(in, back_fd, key.data(), key.size(), 0, 3, &report), SORVEX_FILE_DONE)
        << report.message;
    close(in);
    close(back_fd);
    EXPECT_EQ(read_file(back), plain);
    const std::string named = dir + "/named";
    EXPECT_EQ(sorvex_decrypt_file((input + "_ENC").c_str(), named.c_str(), key.data(), key.size(), 0, 0, &report),
              SORVEX_FILE_DONE);
    EXPECT_EQ(read_file(named), plain);
    EXPECT_EQ(report.length, length);
    ++rows;
  }
  // Keeps the test from passing without having checked anything, should the table be short or most
  // rows be skipped.
  EXPECT_GE(rows, 3);
  // Must be checked before the directory is removed, as afterwards there would be nothing left to
  // find.
  EXPECT_TRUE(temp_outputs_in(dir).empty());
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

TEST(FileApi, RefusalsCarryTheCommandsTextsAndWriteNothing) {
  const std::string dir = temp_dir();
  const std::string input = dir + "/plain";
  write_file(input, Bytes(100, 1));
  // One refused call: the key and flags to pass, the direction, and the result and message
  // expected.
  struct Case {
    const char* what;
    std::string key;
    unsigned flags;
    bool encrypt;
    int result;
    const char* text;  // the start of the message
  };
  // The input is 100 bytes of value 1. Read as a ciphertext, the 8 bytes of length leave 92, which
  // is not a multiple of 16. The key E2 82 AC is one character, U+20AC, above the FF at which
  // Latin-1 ends.
  const Case cases[] = {
      {"empty key", "", 0, true, SORVEX_FILE_EMPTY_KEY, "The key is empty; nothing was written."},
      {"above Latin-1", "\xe2\x82\xac", 0, true, SORVEX_FILE_KEY_ABOVE_LATIN1, "The key may only hold characters"},
      {"too long", std::string(128, 'k'), 0, true, SORVEX_FILE_KEY_TOO_LONG, "The key may hold at most 127"},
      {"not UTF-8", "\xff", 0, true, SORVEX_FILE_KEY_NOT_UTF8, ""},
      {"unknown flag", "k", 8, true, SORVEX_FILE_ARGUMENT, "unknown flags"},
      {"not a ciphertext", "k", 0, false, SORVEX_FILE_DAMAGED_CIPHERTEXT, "The ciphertext file is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sorvex_file_report report;
    const int result = c.encrypt ? sorvex_encrypt_file(input.c_str(), nullptr, c.key.data(), c.key.size(), c.flags,
                                                       1, &report)
                                 : sorvex_decrypt_file(input.c_str(), nullptr, c.key.data(), c.key.size(), c.flags,
                                                       1, &report);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(report.result, c.result);
    // rfind with position 0 tests for a prefix. An empty expected text matches any message, so the
    // next check still demands that there is one.
    EXPECT_EQ(std::string(report.message).rfind(c.text, 0), 0u) << report.message;
    EXPECT_NE(report.message[0], '\0');
    // Both names are looked for in every case, so neither direction may leave an output behind
    // after a refusal.
    EXPECT_NE(access((input + "_ENC").c_str(), F_OK), 0);
    EXPECT_NE(access((input + "_DEC").c_str(), F_OK), 0);
  }
  sorvex_file_report report;
  EXPECT_EQ(sorvex_encrypt_file((dir + "/missing").c_str(), nullptr, "k", 1, 0, 1, &report), SORVEX_FILE_OPEN_INPUT);
  EXPECT_NE(std::string(report.message).find("No such file"), std::string::npos) << report.message;
  EXPECT_EQ(sorvex_encrypt_file(nullptr, nullptr, "k", 1, 0, 1, &report), SORVEX_FILE_ARGUMENT);
  EXPECT_EQ(sorvex_encrypt_fd(-1, 1, "k", 1, 0, 1, &report), SORVEX_FILE_ARGUMENT);

  // A ciphertext whose body is cut short, by descriptors from a pipe.
  Bytes truncated(8 + 16, 0);
  truncated[0] = 40;  // says 40 bytes: three blocks
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  ASSERT_EQ(write(pipe_fds[1], truncated.data(), truncated.size()), static_cast<ssize_t>(truncated.size()));
  close(pipe_fds[1]);
  const int sink = open("/dev/null", O_WRONLY);
  EXPECT_EQ(sorvex_decrypt_fd(pipe_fds[0], sink, "k", 1, 0, 1, &report), SORVEX_FILE_DAMAGED_CIPHERTEXT);
  close(pipe_fds[0]);
  // After the body of a stream (here none: length 0), whole blocks over
  // several reads are ignored and counted; a part of a block there is damage.
  for (const size_t extra : {size_t{0}, size_t{5}}) {
    SCOPED_TRACE(extra);
    // All zeros, so the length field says 0 and everything after it is trailing data: 16 * 9000 =
    // 144000 bytes, with or without 5 more.
    const Bytes trailing(8 + 16 * 9000 + extra, 0);
    ASSERT_EQ(pipe(pipe_fds), 0);
    // That is more than a pipe holds by default on Linux, so the writing needs its own thread
    // while the call below reads. write may take just a part, hence the loop.
    std::thread writer([&] {
      for (size_t at = 0; at < trailing.size();) {
        const ssize_t n = write(pipe_fds[1], trailing.data() + at, trailing.size() - at);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
      close(pipe_fds[1]);
    });
    const int result = sorvex_decrypt_fd(pipe_fds[0], sink, "k", 1, 0, 1, &report);
    // The writer uses pipe_fds and trailing by reference, so it has to end before the descriptors
    // are reused or the buffer goes. It ends because the call reads up to the end of the stream,
    // which is also where a part of a block shows.
    writer.join();
    close(pipe_fds[0]);
    if (extra == 0) {
      EXPECT_EQ(result, SORVEX_FILE_DONE) << report.message;
      EXPECT_EQ(report.ignored_blocks, 9000u);
      EXPECT_NE(report.warnings & SORVEX_FILE_WARN_TRAILING_BLOCKS, 0u);
    } else {
      EXPECT_EQ(result, SORVEX_FILE_DAMAGED_CIPHERTEXT);
    }
  }
  close(sink);
  EXPECT_EQ(std::system(("rm -rf " + dir).c_str()), 0);
}

TEST(FileApi, KeyTextsFollowTheFormatsRules) {
  uint8_t key[SORVEX_KEY_BUFFER_BYTES];
  // A start value that no check below expects, so a call that failed to set it would be noticed.
  uint32_t bits = 1;
  // The literal is split because a hexadecimal escape takes in all hex digits that follow, and
  // "ab" would become part of it. The 7 bytes are a 3-byte mark, two letters and the two bytes of
  // U+00E9.
  EXPECT_EQ(sorvex_key_from_text("\xef\xbb\xbf" "ab\xc3\xa9", 7, key, &bits), SORVEX_FILE_DONE);
  // The leading mark is dropped and a zero byte ends the key: 'a', 'b', E9 and 0 make 4 bytes, or
  // 32 bits.
  EXPECT_EQ(bits, 32u);
  const uint8_t want[5] = {'a', 'b', 0xE9, 0, 0};
  EXPECT_EQ(std::memcmp(key, want, 5), 0);
  EXPECT_EQ(sorvex_key_from_text("\xe2\x82\xac", 3, key, &bits), SORVEX_FILE_KEY_ABOVE_LATIN1);
  // A refusal also clears the outputs: the key from the call before, which began with 'a', must be
  // gone.
  EXPECT_EQ(bits, 0u);
  EXPECT_EQ(key[0], 0);
  EXPECT_EQ(sorvex_key_from_text("\xc3", 1, key, &bits), SORVEX_FILE_KEY_NOT_UTF8);
  EXPECT_EQ(sorvex_key_from_text(std::string(128, 'x').c_str(), 128, key, &bits), SORVEX_FILE_KEY_TOO_LONG);
  EXPECT_EQ(sorvex_key_from_text("", 0, key, &bits), SORVEX_FILE_DONE);
  // An empty text is no error at this level and leaves just the closing zero byte, 8 bits.
  // Refusing an empty key is left to the file calls.
  EXPECT_EQ(bits, 8u);
  EXPECT_EQ(sorvex_key_from_text("a", 1, nullptr, &bits), SORVEX_FILE_ARGUMENT);
}

// ---- analyses

TEST(AnalysisApi, GivesWhatTheAnalysisCodeGives) {
  // Two sequences of 125000 bytes, a million bits each, and a rest of 777 bytes too short for a
  // third. This is why 2 sequences are expected below.
  const Bytes data = random_bytes(2 * 125000 + 777, 11);
  const analysis::StreamReport want = analysis::analyse_bytes(data.data(), data.size(), 2);
  sorvex_analysis got;
  char* json = nullptr;
  ASSERT_EQ(sorvex_analyze_bytes(data.data(), data.size(), 2, &got, &json), SORVEX_OK);
  ASSERT_NE(json, nullptr);
  EXPECT_EQ(std::string(json), analysis::stream_json(want));
  // The text belongs to the caller and must go back through the library's own free function.
  sorvex_free(json);
  EXPECT_EQ(got.bytes.bytes, data.size());
  EXPECT_EQ(got.bytes.entropy, want.bytes.entropy);
  EXPECT_EQ(got.bytes.counts[17], want.bytes.counts[17]);
  EXPECT_EQ(got.fips.successes, want.fips.successes);
  EXPECT_EQ(got.failed_tests, analysis::failed_tests(want).size());
  EXPECT_EQ(got.nist_sequences, 2u);
  // The parts alone, and the descriptor form with a byte limit.
  sorvex_byte_stats bytes;
  ASSERT_EQ(sorvex_byte_statistics(data.data(), data.size(), &bytes), SORVEX_OK);
  EXPECT_EQ(bytes.chi_square, want.bytes.chi_square);
  sorvex_fips_counts fips;
  ASSERT_EQ(sorvex_fips140_2(data.data(), data.size(), &fips), SORVEX_OK);
  EXPECT_EQ(fips.failures, want.fips.failures);
  // The library says how many statistics there are, so the caller can size the array before the
  // call.
  std::vector<sorvex_nist_summary> nist(sorvex_nist_statistics());
  ASSERT_EQ(nist.size(), want.nist.size());
  size_t count = 0;
  ASSERT_EQ(sorvex_sp800_22(data.data(), data.size(), 1, nist.data(), nist.size(), &count), SORVEX_OK);
  EXPECT_EQ(count, nist.size());
  for (size_t i = 0; i < nist.size(); ++i) {
    SCOPED_TRACE(want.nist[i].label());
    EXPECT_EQ(nist[i].test, want.nist[i].test);
    EXPECT_EQ(nist[i].statistic, want.nist[i].statistic);
    EXPECT_EQ(nist[i].applicable, want.nist[i].applicable);
    EXPECT_EQ(nist[i].passed, want.nist[i].passed);
    EXPECT_EQ(nist[i].proportion_ok, want.nist[i].proportion_ok() ? 1 : 0);
  }
  // Less room than statistics: the first ones only.
  sorvex_nist_summary first[2];
  // The length passed is the room in the array, so nothing may be written past the second entry.
  ASSERT_EQ(sorvex_sp800_22(data.data(), data.size(), 1, first, 2, &count), SORVEX_OK);
  EXPECT_EQ(first[1].passed, nist[1].passed);

  char path[] = "/tmp/sorvex-api-analysis-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  // Writing left the offset at the end of the file, and the analysis reads from the current
  // offset.
  lseek(fd, 0, SEEK_SET);
  sorvex_analysis limited;
  int error = -1;
  // The limit ends the reading at 1000 of the 250777 bytes. A null pointer means that no JSON is
  // wanted, and error must be set to 0 on success.
  ASSERT_EQ(sorvex_analyze_fd(fd, 1000, 1, &limited, nullptr, &error), SORVEX_OK);
  EXPECT_EQ(limited.bytes.bytes, 1000u);
  EXPECT_EQ(error, 0);
  close(fd);
  unlink(path);
  // The descriptor was closed above, so the read fails and the system's error number has to reach
  // the caller.
  EXPECT_EQ(sorvex_analyze_fd(fd, 0, 1, &limited, nullptr, &error), SORVEX_ERR_READ);
  EXPECT_EQ(error, EBADF);
  EXPECT_EQ(sorvex_byte_statistics(nullptr, 5, &bytes), SORVEX_ERR_ARGUMENT);
}

TEST(AnalysisApi, AvalancheChecksItsArgumentsAndReportsEveryMatrix) {
  sorvex_avalanche_report report;
  // Four matrices one after another in a single array. The sum below shows that the first belongs
  // to the plaintext.
  std::vector<uint32_t> counts(4 * SORVEX_SAC_CELLS);
  char* json = nullptr;
  ASSERT_EQ(sorvex_avalanche(SORVEX_FORM_VAR, 8, 256, 128, 3, 2, &report, counts.data(), &json), SORVEX_OK);
  EXPECT_EQ(report.plaintext.samples, 8u);
  EXPECT_EQ(report.aes_key.samples, 8u);
  uint64_t changed = 0;
  for (size_t i = 0; i < SORVEX_SAC_CELLS; ++i) changed += counts[i];
  EXPECT_EQ(changed, report.plaintext.changed_bits);
  // Changing one input bit should flip about half of the 128 output bits, 64. The bounds lie 14 to
  // either side, wide enough for a run of just 8 samples.
  EXPECT_GT(report.plaintext.mean_changed, 50.0);
  EXPECT_LT(report.plaintext.mean_changed, 78.0);
  ASSERT_NE(json, nullptr);
  EXPECT_NE(std::string(json).find("\"form\": \"var\""), std::string::npos);
  sorvex_free(json);
  // The same seed on another thread count gives the same counts.
  std::vector<uint32_t> again(4 * SORVEX_SAC_CELLS);
  ASSERT_EQ(sorvex_avalanche(SORVEX_FORM_VAR, 8, 256, 128, 3, 1, nullptr, again.data(), nullptr), SORVEX_OK);
  EXPECT_EQ(again, counts);
  struct Bad {
    int form;
    uint32_t samples, complexity, key_bits;
  };
  // Each row spoils one value: an unknown form, no samples, a complexity of 255, then a key of 130
  // bits, which is no whole number of bytes, and one of 1032 bits.
  for (const Bad& b : {Bad{3, 8, 256, 128}, Bad{SORVEX_FORM_CBC, 0, 256, 128},
                       Bad{SORVEX_FORM_CBC, 8, 255, 128}, Bad{SORVEX_FORM_CBC, 8, 256, 130},
                       Bad{SORVEX_FORM_CBC, 8, 256, 1032}}) {
    EXPECT_EQ(sorvex_avalanche(b.form, b.samples, b.complexity, b.key_bits, 1, 1, &report, nullptr, nullptr),
              SORVEX_ERR_ARGUMENT);
  }
}

// ---- the evaluation

TEST(EvaluationApi, GivesTheResultsOfTheEvaluationRunAndRefusesBadOptions) {
  sorvex_evaluation_options o;
  sorvex_evaluation_defaults(&o);
  EXPECT_EQ(o.key_bits, 128u);
  EXPECT_EQ(o.yardstick, 1);
  o.form = SORVEX_FORM_VAR;
  o.quick = 1;
  o.sequences = 2;
  o.bits = 1024;
  // Category n is bit n - 1, so the mask 17 stands for the set {1, 5} given to the direct run
  // below.
  o.categories = (1u << 0) | (1u << 4);  // categories 1 and 5
  o.seed = 7;
  char* json = nullptr;
  ASSERT_EQ(sorvex_evaluate(&o, 2, &json), SORVEX_OK);
  ASSERT_NE(json, nullptr);

  // Repeats the options above field by field. What is not set here comes from the quick preset and
  // must agree with the API's defaults, or the two JSON texts differ.
  evaluation::Parameters p = evaluation::quick_preset();
  p.form = TARNIX_FORM::Variable;
  p.sequences = 2;
  p.bits = 1024;
  p.categories = {1, 5};
  p.seed = 7;
  const evaluation::Battery& battery = evaluation::nist_battery();
  evaluation::Results results;
  // The results must be laid out for these parameters and this number of statistics before the run
  // fills them.
  results.reset(p, battery.statistics.size());
  evaluation::RunOptions run;
  evaluation::Timing timing;
  ASSERT_EQ(evaluation::run_evaluation(p, battery, run, &results, &timing), evaluation::RunResult::Done);
  // The API ran on 2 threads and this run with default options, so the text may not depend on the
  // threads. Timing is kept in its own object, apart from the results.
  EXPECT_EQ(std::string(json), evaluation::results_json(results, battery));
  sorvex_free(json);

  struct Bad {
    const char* what;
    void (*change)(sorvex_evaluation_options*);
  };
  const Bad bad[] = {
      {"form", [](sorvex_evaluation_options* b) { b->form = 5; }},
      {"key bits", [](sorvex_evaluation_options* b) { b->key_bits = 100; }},
      {"complexity", [](sorvex_evaluation_options* b) { b->complexity = 70000; }},
      {"bits", [](sorvex_evaluation_options* b) { b->bits = 1000; }},
      {"category", [](sorvex_evaluation_options* b) { b->categories = 1u << 9; }},
  };
  for (const Bad& b : bad) {
    // Starts from the options that have just been accepted, so the one change is the sole reason
    // for a refusal.
    sorvex_evaluation_options changed = o;
    b.change(&changed);
    // On a refusal the parameter that otherwise receives the JSON carries the reason as text, and
    // the caller must free it just the same.
    char* reason = nullptr;
    EXPECT_EQ(sorvex_evaluate(&changed, 1, &reason), SORVEX_ERR_ARGUMENT) << b.what;
    ASSERT_NE(reason, nullptr);
    EXPECT_GT(std::strlen(reason), 0u);
    sorvex_free(reason);
  }
  EXPECT_EQ(sorvex_evaluate(nullptr, 1, nullptr), SORVEX_ERR_ARGUMENT);
}

}  // namespace
