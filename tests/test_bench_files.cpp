// SPDX-License-Identifier: BSD-2-Clause
// File encryption and decryption: the key text, the file format byte for
// byte, the result codes and texts, and the failures the workers report.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/commands.h"
#include "bench/file_crypt.h"
#include "bench/text.h"
#include "hash/sha_md5.h"
#include "test_bench_window.h"
#include "test_files.h"
#include "test_temp_outputs.h"

namespace {

using testfiles::Bytes;
using testfiles::read_file;
using testfiles::sha256_hex;
using testfiles::write_file;

std::string temp_folder() {
  char pattern[] = "/tmp/sorvex-files-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir) std::abort();
  return dir;
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

Bytes pattern_bytes(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i % 251);
  return b;
}

std::wstring wide(const std::string& s) { return bench::widen_latin1(s); }

struct Files : ::testing::Test {
  std::string dir = temp_folder();
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  std::vector<std::string> temp_files() const { return temp_outputs_in(dir); }

  // The bench command as the dialog runs it, through the two fields.
  std::wstring run(bool encrypt, const std::string& file, const std::wstring& key) {
    RecordingWindow window;
    window.fields[bench::Control::FileName] = wide(file);
    window.fields[bench::Control::Key] = key;
    encrypt ? bench::encrypt_file_command(window, {}) : bench::decrypt_file_command(window, {});
    EXPECT_FALSE(window.status.empty());
    return window.last_status();
  }
  // The same without the fields, for names longer than the field reads.
  std::wstring run_named(bool encrypt, const std::string& file, std::wstring key) {
    RecordingWindow window;
    bench::run_file_command(window, encrypt ? bench::FileDirection::Encrypt : bench::FileDirection::Decrypt,
                            wide(file), &key);
    return window.last_status();
  }
};

const std::wstring kEncrypted = L"Ready with encrypting a file using the Sorvex cipher.";
const std::wstring kDecrypted = L"Ready with decrypting a file using the Sorvex cipher.";

TEST(BenchKeyText, BecomesLatin1BytesAndAZeroByte) {
  struct Case {
    std::wstring text;
    bench::KeyText result;
    uint32_t bits;
  };
  const Case cases[] = {
      {L"", bench::KeyText::Ok, 8},
      {L"375", bench::KeyText::Ok, 32},
      {L"\u00e9\u00ff\u0001", bench::KeyText::Ok, 32},
      {std::wstring(127, L'z'), bench::KeyText::Ok, 1024},
      {L"ab\u0100", bench::KeyText::AboveLatin1, 0},
      {L"\u20ac", bench::KeyText::AboveLatin1, 0},
      {std::wstring(128, L'z'), bench::KeyText::TooLong, 0},
  };
  for (const Case& c : cases) {
    bench::KeyBuffer key;
    std::memset(key.bytes, 0x55, sizeof key.bytes);
    EXPECT_EQ(bench::key_from_text(c.text, &key), c.result);
    EXPECT_EQ(key.bits, c.bits);
    Bytes expected(128, 0);
    if (c.result == bench::KeyText::Ok) {
      for (size_t i = 0; i < c.text.size(); ++i) expected[i] = static_cast<uint8_t>(c.text[i]);
    }
    EXPECT_EQ(Bytes(key.bytes, key.bytes + 128), expected);
  }
}

// Round trips through the dialog's commands: sizes, the length header, the
// _ENC and _ENC_DEC names and the texts.
TEST_F(Files, RoundTripsKeepEveryLength) {
  for (size_t length : {0, 1, 15, 16, 17, 300, 65535, 65536, 65537}) {
    SCOPED_TRACE(length);
    const std::string plain = path("p" + std::to_string(length) + ".bin");
    const Bytes data = pattern_bytes(length);
    write_file(plain, data);
    EXPECT_EQ(run(true, plain, L"375"), kEncrypted);
    const Bytes enc = read_file(plain + "_ENC");
    ASSERT_EQ(enc.size(), bench::encrypted_file_size(length));
    uint64_t header = 0;
    for (int i = 7; i >= 0; --i) header = header << 8 | enc[static_cast<size_t>(i)];
    EXPECT_EQ(header, length);
    if (length >= 16) {
      EXPECT_NE(Bytes(enc.begin() + 8, enc.begin() + 24), Bytes(data.begin(), data.begin() + 16));
    }
    EXPECT_EQ(run(false, plain + "_ENC", L"375"), kDecrypted);
    EXPECT_EQ(read_file(plain + "_ENC_DEC"), data);
    EXPECT_EQ(read_file(plain), data);
  }
  const Bytes enc300 = read_file(path("p300.bin_ENC"));
  EXPECT_EQ(Bytes(enc300.begin(), enc300.begin() + 8), (Bytes{0x2C, 0x01, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(read_file(path("p0.bin_ENC")), Bytes(8, 0));
}

// Whole encrypted files of an independent implementation of the same format.
TEST_F(Files, EncryptedFilesMatchTheSampleVectors) {
  std::ifstream table(std::string(SORVEX_VECTORS_DIR) + "/files-sample.tsv");
  ASSERT_TRUE(table) << "tests/vectors/files-sample.tsv is missing";
  std::string line;
  std::vector<std::string> columns;
  int rows = 0;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream cells_in(line);
    for (std::string cell; std::getline(cells_in, cell, '\t');) cells.push_back(cell);
    if (columns.empty()) {
      columns = cells;
      continue;
    }
    auto col = [&](const std::string& name) {
      for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == name) return cells.at(i);
      ADD_FAILURE() << "no column " << name;
      return std::string();
    };
    SCOPED_TRACE(col("case"));
    // The key text from its code points.
    std::wstring key;
    std::stringstream points(col("key_codepoints"));
    for (std::string cp; points >> cp;) key += static_cast<wchar_t>(std::stoul(cp, nullptr, 16));
    const size_t length = std::stoul(col("plain_len"));
    const std::string plain = path("case" + col("case"));
    write_file(plain, pattern_bytes(length));
    ASSERT_EQ(run(true, plain, key), kEncrypted);
    const Bytes enc = read_file(plain + "_ENC");
    ASSERT_EQ(std::to_string(enc.size()), col("file_len"));
    const std::string head = col("file_head"), tail = col("file_tail");
    EXPECT_EQ(bench::to_hex(enc.data(), head.size() / 2), head);
    EXPECT_EQ(bench::to_hex(enc.data() + enc.size() - tail.size() / 2, tail.size() / 2), tail);
    EXPECT_EQ(sha256_hex(enc), col("file_sha256"));
    ++rows;
  }
  EXPECT_GT(rows, 0);
}

TEST_F(Files, AWrongKeyDecryptsToTheSameLengthOfOtherBytes) {
  const std::string plain = path("secret.txt");
  const Bytes data = pattern_bytes(1000);
  write_file(plain, data);
  ASSERT_EQ(run(true, plain, L"right"), kEncrypted);
  EXPECT_EQ(run(false, plain + "_ENC", L"wrong"), kDecrypted);
  const Bytes out = read_file(plain + "_ENC_DEC");
  EXPECT_EQ(out.size(), data.size());
  EXPECT_NE(out, data);
}

// Open and create failures keep the classic text as their first line and say
// why on the next.
TEST_F(Files, OpenAndCreateFailuresSayWhy) {
  const Bytes data = pattern_bytes(40);
  write_file(path("plain.bin"), data);
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(path("plain.bin_ENC").c_str(), 0755), 0);  // the output names are taken by folders
  write_file(path("empty_ENC"), Bytes(8, 0));
  ASSERT_EQ(mkdir(path("empty_ENC_DEC").c_str(), 0755), 0);
  write_file(path("linked.bin"), data);
  ASSERT_EQ(symlink(path("linked.bin").c_str(), path("linked.bin_ENC").c_str()), 0);
  write_file(path("hard.bin"), data);
  ASSERT_EQ(link(path("hard.bin").c_str(), path("hard.bin_ENC").c_str()), 0);
  write_file(path("long"), data);
  struct Case {
    bool encrypt;
    std::string input;
    std::wstring text;
  };
  const Case cases[] = {
      {true, path("missing.bin"), L"Could not open plaintext file.\nNo such file or directory."},
      {false, path("missing.bin"), L"Could not open ciphertext file.\nNo such file or directory."},
      {true, dir, L"Could not open plaintext file.\nIs a directory."},
      {true, path("fifo"), L"Could not open plaintext file.\nNot a regular file."},
      {true, path(std::string(300, 'n')), L"Could not open plaintext file.\nFile name too long."},
      {true, path("plain.bin"), L"Could not create ciphertext file.\nIs a directory."},
      {false, path("empty_ENC"), L"Could not create plaintext file.\nIs a directory."},
      {true, path("linked.bin"), L"Could not create ciphertext file.\nThe output name refers to the input file."},
      {true, path("hard.bin"), L"Could not create ciphertext file.\nThe output name refers to the input file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 80));
    EXPECT_EQ(run_named(c.encrypt, c.input, L"375"), c.text);
  }
  // A name that fits, whose output name is one character too long.
  const std::string at_limit = path(std::string(252, 'm'));
  write_file(at_limit, data);
  EXPECT_EQ(run_named(true, at_limit, L"375"), L"Could not create ciphertext file.\nFile name too long.");
  EXPECT_FALSE(exists(path("missing.bin_ENC")));
  EXPECT_FALSE(exists(path("missing.bin_DEC")));
  EXPECT_EQ(read_file(path("linked.bin")), data);
  EXPECT_EQ(read_file(path("hard.bin")), data);
  EXPECT_TRUE(temp_files().empty());
  // Without the bench's own rights (the tests may run as root, which every
  // folder lets in), a folder that may not be written refuses the output.
  if (geteuid() != 0) {
    ASSERT_EQ(mkdir(path("ro").c_str(), 0755), 0);
    write_file(path("ro/p"), data);
    chmod(path("ro").c_str(), 0555);
    EXPECT_EQ(run(true, path("ro/p"), L"375"), L"Could not create ciphertext file.\nPermission denied.");
    chmod(path("ro").c_str(), 0755);
  }
}

// A key text above U+00FF never encrypts, but the files the format makes of
// it (the 0-bit all-zero key) decrypt, with a warning.
TEST_F(Files, KeyTextAboveU00FFDecryptsWithTheZeroBitKey) {
  const std::string plain = path("plain.bin");
  const Bytes data = pattern_bytes(100);
  write_file(plain, data);
  EXPECT_EQ(run(true, plain, L"k\u0101y"), L"The key may only hold characters up to U+00FF; nothing was written.");
  EXPECT_FALSE(exists(plain + "_ENC"));
  EXPECT_TRUE(temp_files().empty());

  // The known answer of the key text "Ωmega" on this plaintext.
  const Bytes zero_key(128, 0);
  ASSERT_EQ(bench::encrypt_file(wide(plain), wide(plain + "_ENC"), zero_key.data(), 0), bench::FileResult::Done);
  const Bytes enc = read_file(plain + "_ENC");
  ASSERT_EQ(enc.size(), 120u);
  EXPECT_EQ(sha256_hex(enc), "82f8a1ad47352a26c05d203f2a6b7b0ce9fe3e90f8724bb02235333b5d428f18");
  for (const std::wstring key : {L"\u03a9mega", L"\u4e2d"}) {
    EXPECT_EQ(run(false, plain + "_ENC", key),
              kDecrypted + L"\nWarning: key text above U+00FF, so the empty key of 0 bits was used.");
    EXPECT_EQ(read_file(plain + "_ENC_DEC"), data);
  }
}

// Ciphertexts whose size the format does not allow: reported, nothing written.
// Whole blocks beyond those the header needs are ignored, with a warning.
TEST_F(Files, CiphertextSizesTheFormatAllowsAndTheDamagedOnes) {
  const std::string plain = path("plain.bin");
  const Bytes data = pattern_bytes(100);
  write_file(plain, data);
  ASSERT_EQ(run(true, plain, L"375"), kEncrypted);
  const Bytes good = read_file(plain + "_ENC");  // 8 + 112 bytes
  Bytes negative(24, 0);
  negative[7] = 0x80;
  Bytes beyond_4gib(24, 0);  // L = 2^32 + 1 in a file that holds one block
  beyond_4gib[0] = 1;
  beyond_4gib[4] = 1;
  auto longer = [&](size_t extra) {
    Bytes b = good;
    for (size_t i = 0; i < extra; ++i) b.push_back(static_cast<uint8_t>(i * 31));
    return b;
  };
  const std::wstring damaged_text =
      L"The ciphertext file is damaged or truncated: its size does not match its length header. Nothing was written.";
  struct Case {
    const char* what;
    Bytes bytes;
    std::wstring text;
  };
  const Case cases[] = {
      {"truncated by a block", Bytes(good.begin(), good.end() - 16), damaged_text},
      {"one byte short", Bytes(good.begin(), good.end() - 1), damaged_text},
      {"one byte extra", longer(1), damaged_text},
      {"seventeen bytes extra", longer(17), damaged_text},
      {"shorter than the header", Bytes(5, 0), damaged_text},
      {"empty", Bytes(), damaged_text},
      {"negative length", negative, damaged_text},
      {"length beyond 4 GiB", beyond_4gib, damaged_text},
      {"one block extra", longer(16),
       kDecrypted + L"\nWarning: 1 trailing block(s) beyond the length header's 100 bytes ignored."},
      {"three blocks extra", longer(48),
       kDecrypted + L"\nWarning: 3 trailing block(s) beyond the length header's 100 bytes ignored."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string input = path("input");
    write_file(input, c.bytes);
    std::remove((input + "_DEC").c_str());
    EXPECT_EQ(run(false, input, L"375"), c.text);
    if (c.text == damaged_text) EXPECT_FALSE(exists(input + "_DEC"));
    else EXPECT_EQ(read_file(input + "_DEC"), data);
  }
}

// Every regular output is written to a temporary file and renamed over the
// name only when complete: a failure part way (a file-size limit) leaves the
// previous file of that name, or a link there and its target, as they were.
// The file is larger than one pass of the decrypter, so that its write fails
// beside the next pass.
TEST_F(Files, FailedRunsLeaveThePreviousOutputAsItWas) {
  const std::string plain = path("big.bin");
  const Bytes data = pattern_bytes(4 * 1048576 + 300000);
  write_file(plain, data);
  ASSERT_EQ(run(true, plain, L"375"), kEncrypted);
  const Bytes enc = read_file(plain + "_ENC");
  const Bytes old_output = pattern_bytes(77);
  write_file(path("victim"), old_output);
  struct Case {
    bool encrypt;
    std::string input, output;
    bool link;  // the output name is a link to "victim"
    std::wstring text;
  };
  const Case cases[] = {
      {true, plain, plain + "_ENC", false, L"Could not write ciphertext file (File too large); no ciphertext file was written."},
      {false, plain + "_ENC", plain + "_ENC_DEC", false, L"Could not write plaintext file (File too large); no plaintext file was written."},
      {true, plain, plain + "_ENC", true, L"Could not write ciphertext file (File too large); no ciphertext file was written."},
  };
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  limited.rlim_cur = 100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + (c.link ? " (link)" : ""));
    std::remove(c.output.c_str());
    if (c.link) ASSERT_EQ(symlink(path("victim").c_str(), c.output.c_str()), 0);
    else write_file(c.output, old_output);
    if (!c.encrypt) write_file(c.input, enc);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::wstring text = run(c.encrypt, c.input, L"375");
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(text, c.text);
    struct stat st;
    ASSERT_EQ(lstat(c.output.c_str(), &st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), c.link);
    EXPECT_EQ(read_file(c.output), old_output);
    EXPECT_EQ(read_file(path("victim")), old_output);
    EXPECT_EQ(read_file(plain), data);
    EXPECT_TRUE(temp_files().empty());
  }
}

// A link at the output name is replaced by the new file, never followed; new
// outputs are readable by their owner only, whatever the input's mode.
TEST_F(Files, OutputsReplaceLinksAndAreOwnerOnly) {
  const std::string plain = path("y");
  const Bytes data = pattern_bytes(1000);
  write_file(plain, data);
  chmod(plain.c_str(), 0644);
  const Bytes victim = pattern_bytes(5);
  write_file(path("victim"), victim);
  ASSERT_EQ(symlink(path("victim").c_str(), (plain + "_ENC").c_str()), 0);
  ASSERT_EQ(symlink(path("nowhere").c_str(), (plain + "_ENC_DEC").c_str()), 0);  // a dangling link
  ASSERT_EQ(run(true, plain, L"375"), kEncrypted);
  ASSERT_EQ(run(false, plain + "_ENC", L"375"), kDecrypted);
  EXPECT_EQ(read_file(path("victim")), victim);
  EXPECT_FALSE(exists(path("nowhere")));
  for (const std::string& out : {plain + "_ENC", plain + "_ENC_DEC"}) {
    struct stat st;
    ASSERT_EQ(lstat(out.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << out;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << out;
  }
  EXPECT_EQ(read_file(plain + "_ENC").size(), bench::encrypted_file_size(1000));
  EXPECT_EQ(read_file(plain + "_ENC_DEC"), data);
  // An existing output is replaced the same way.
  ASSERT_EQ(run(true, plain, L"other"), kEncrypted);
  EXPECT_NE(read_file(plain + "_ENC"), Bytes());
  EXPECT_TRUE(temp_files().empty());
}

// A FIFO or a character device at the output name (or behind a link there)
// is written directly and never removed, also when the writing fails.
TEST_F(Files, NonRegularOutputsAreWrittenDirectlyAndKept) {
  const std::string plain = path("x");
  const Bytes data = pattern_bytes(5000);
  write_file(plain, data);
  ASSERT_EQ(mkfifo((plain + "_ENC").c_str(), 0600), 0);
  Bytes received;
  std::thread reader([&] { received = read_file(plain + "_ENC"); });
  EXPECT_EQ(run(true, plain, L"375"), kEncrypted);
  reader.join();
  EXPECT_EQ(received.size(), bench::encrypted_file_size(5000));
  struct stat st;
  ASSERT_EQ(lstat((plain + "_ENC").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));

  if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
  write_file(path("z"), data);
  ASSERT_EQ(symlink("/dev/full", path("z_ENC").c_str()), 0);
  EXPECT_EQ(run(true, path("z"), L"375"), L"Could not write ciphertext file (No space left on device).");
  ASSERT_EQ(lstat(path("z_ENC").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(temp_files().empty());
}

// A plaintext that yields fewer bytes than its size says (a sysfs attribute
// reports 4096 bytes and holds a short line) is a read error that says so.
TEST_F(Files, PlaintextShorterThanItsSizeIsAReadError) {
  const std::string sysfs = "/sys/kernel/mm/transparent_hugepage/enabled";
  struct stat st;
  if (stat(sysfs.c_str(), &st) != 0 || st.st_size <= static_cast<off_t>(read_file(sysfs).size())) {
    GTEST_SKIP() << "no sysfs attribute larger than its contents";
  }
  const std::string out = path("short_ENC");
  bench::FileReport report;
  EXPECT_EQ(bench::encrypt_file(wide(sysfs), wide(out), Bytes(128).data(), 8, &report), bench::FileResult::ReadInput);
  EXPECT_FALSE(exists(out));
  EXPECT_EQ(bench::file_status_text(bench::FileDirection::Encrypt, bench::FileResult::ReadInput, report),
            L"Could not read plaintext file (The file became shorter than it was at the start); no ciphertext file "
            L"was written.");
}

// Bytes appended once the header is out (the key setup runs after it) are
// not encrypted: the file holds exactly the length its header gives, and a
// warning says so.
TEST_F(Files, PlaintextGrowingWhileReadIsEncryptedUpToItsHeaderLength) {
  const std::string plain = path("growing.bin");
  const Bytes data = pattern_bytes(100);
  write_file(plain, data);
  std::atomic<bool> done{false};
  std::thread appender([&] {
    // The header is in the new output once it holds 8 bytes.
    auto header_written = [&] { return new_output_size("self", dir) >= 8; };
    while (!done && !header_written()) std::this_thread::yield();
    std::ofstream(plain, std::ios::binary | std::ios::app) << std::string(5000, 'x');
  });
  const std::wstring text = run(true, plain, L"375");
  done = true;
  appender.join();
  EXPECT_EQ(text, kEncrypted + L"\nWarning: the plaintext grew while read; its first 100 bytes were encrypted.");
  EXPECT_EQ(read_file(plain + "_ENC").size(), bench::encrypted_file_size(100));
  EXPECT_EQ(run(false, plain + "_ENC", L"375"), kDecrypted);
  EXPECT_EQ(read_file(plain + "_ENC_DEC"), data);
}

}  // namespace
