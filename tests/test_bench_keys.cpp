// SPDX-License-Identifier: BSD-2-Clause
// Key texts: the key file's bound, empty keys, and what is left of a key in
// memory. This executable replaces the global operator new and delete so
// that every block freed while a key is handled can be searched for it.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "bench/file_crypt.h"
#include "bench/key_input.h"
#include "bench/text.h"
#include "test_bench_window.h"

namespace {

// While `watching`, every freed block is searched for the eight-character
// probe in UTF-8 and UTF-32.
std::atomic<bool> watching{false};
std::atomic<int> leaks{0};
char probe_utf8[8];
wchar_t probe_wide[8];

void check_freed(void* p) {
  if (!p || !watching) return;
  const size_t n = malloc_usable_size(p);
  const auto* bytes = static_cast<const unsigned char*>(p);
  if (memmem(bytes, n, probe_utf8, sizeof probe_utf8) || memmem(bytes, n, probe_wide, sizeof probe_wide)) ++leaks;
}

}  // namespace

// The replacements pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* p) noexcept {
  check_freed(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

struct Keys : ::testing::Test {
  std::string dir;
  void SetUp() override {
    char pattern[] = "/tmp/sorvex-keys-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  void write(const std::string& name, const std::string& data) {
    std::ofstream(path(name), std::ios::binary | std::ios::trunc) << data;
  }
};

TEST_F(Keys, KeyFileIsReadUpToTheLongestKeyLine) {
  const std::string e_acute = "\xC3\xA9";
  std::string max_latin1, max_wide;
  for (int i = 0; i < 127; ++i) max_latin1 += e_acute, max_wide += "\xF0\x9F\x98\x80";  // U+1F600
  struct Case {
    std::string name, contents;
    bool ok;
    size_t chars;
    std::string error_part;
  };
  const Case cases[] = {
      {"empty", "", true, 0, ""},
      {"line end only", "\n", true, 0, ""},
      {"byte-order mark only", "\xEF\xBB\xBF\r\n", true, 0, ""},
      {"127 characters", std::string(127, 'a') + "\nrest", true, 127, ""},
      {"127 two-byte characters", "\xEF\xBB\xBF" + max_latin1 + "\r\n", true, 127, ""},
      {"127 four-byte characters", "\xEF\xBB\xBF" + max_wide + "\r\n", true, 127, ""},
      {"128 characters", std::string(128, 'a') + "\n", false, 0, "key too long"},
      {"a long line without end", std::string(20000, 'a'), false, 0, "key too long"},
      {"not UTF-8", "\xFF\xFE\n", false, 0, "is not UTF-8 text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("k", c.contents);
    std::wstring key;
    std::string error;
    EXPECT_EQ(bench::read_key_file(path("k"), &key, &error), c.ok);
    EXPECT_EQ(key.size(), c.chars);
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
  }
  // A file that never ends stops at the bound.
  std::wstring key;
  std::string error;
  EXPECT_FALSE(bench::read_key_file("/dev/zero", &key, &error));
  EXPECT_NE(error.find("key too long"), std::string::npos) << error;
}

// The front end refuses an empty key for encryption when it asks to; an
// empty key always decrypts (the window's empty field makes such files).
TEST_F(Keys, EmptyKeyEncryptsOnlyWhenAllowed) {
  write("p", "plain text");
  struct Case {
    bench::FileDirection direction;
    std::string input;
    bench::EmptyKey empty_key;
    bench::FileResult result;
  };
  const Case cases[] = {
      {bench::FileDirection::Encrypt, "p", bench::EmptyKey::Refused, bench::FileResult::EmptyKey},
      {bench::FileDirection::Encrypt, "p", bench::EmptyKey::Allowed, bench::FileResult::Done},
      {bench::FileDirection::Decrypt, "p_ENC", bench::EmptyKey::Refused, bench::FileResult::Done},
  };
  for (const Case& c : cases) {
    RecordingWindow window;
    std::wstring key;
    EXPECT_EQ(bench::run_file_command(window, c.direction, bench::widen_latin1(path(c.input)), &key, nullptr,
                                      c.empty_key),
              c.result);
    if (c.result == bench::FileResult::EmptyKey) {
      EXPECT_EQ(window.last_status(), L"The key is empty; nothing was written.");
      EXPECT_FALSE(std::ifstream(path("p_ENC")).good());
    }
  }
  std::ifstream back(path("p_ENC_DEC"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), "plain text");
}

// A 40-character key read from a key file and used for a file command: no
// freed block holds a piece of it, the caller's text is wiped, and the
// process is not dumpable while the key is held.
TEST_F(Keys, NoCopyOfTheKeyIsLeftAndTheProcessIsNotDumpableMeanwhile) {
  const std::string key_utf8 = "Q7v#Lm2@Xp9!Rt4$Wz8%Kj3&Hb6*Nd1^Fg5(Cs0)";
  ASSERT_EQ(key_utf8.size(), 40u);
  std::memcpy(probe_utf8, key_utf8.data() + 16, 8);
  for (int i = 0; i < 8; ++i) probe_wide[i] = static_cast<wchar_t>(key_utf8[static_cast<size_t>(16 + i)]);
  write("key", key_utf8 + "\n");
  write("p", std::string(5000, 'x'));
  ASSERT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);

  struct DumpableWindow : RecordingWindow {
    std::vector<int> dumpable;
    void set_text(bench::Control control, const std::wstring& text) override {
      dumpable.push_back(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0));
      RecordingWindow::set_text(control, text);
    }
  };
  for (const auto direction : {bench::FileDirection::Encrypt, bench::FileDirection::Decrypt}) {
    const std::string input = path(direction == bench::FileDirection::Encrypt ? "p" : "p_ENC");
    DumpableWindow window;
    std::wstring key;
    std::string error;
    watching = true;
    ASSERT_TRUE(bench::read_key_file(path("key"), &key, &error)) << error;
    const bench::FileResult result = bench::run_file_command(window, direction, bench::widen_latin1(input), &key);
    watching = false;
    EXPECT_EQ(result, bench::FileResult::Done) << bench::to_utf8(window.last_status());
    EXPECT_TRUE(key.empty());
    EXPECT_EQ(leaks.load(), 0);
    EXPECT_EQ(window.dumpable, std::vector<int>(2, 0));
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 1);
  }
}

}  // namespace
