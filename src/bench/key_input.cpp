// SPDX-License-Identifier: BSD-2-Clause
#include "bench/key_input.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bench/key_text.h"
#include "io/posix_io.h"
#include "bench/text.h"
#include "common/bytes.h"

namespace bench {

bool key_text_from_utf8_line(const char* line, size_t length, std::wstring* key_text, std::string* error) {
  const bool bom = length >= 3 && std::memcmp(line, "\xEF\xBB\xBF", 3) == 0;
  if (bom) {
    line += 3;
    length -= 3;
  }
  if (!from_utf8(line, length, key_text)) {
    *error = "the key is not valid UTF-8 text";
    return false;
  }
  return true;
}

bool key_text_from_utf8_line(const std::string& line, std::wstring* key_text, std::string* error) {
  return key_text_from_utf8_line(line.data(), line.size(), key_text, error);
}

bool read_key_file(const std::string& path, std::wstring* key_text, std::string* error) {
  io::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd.is_open()) {
    *error = "cannot open the key file " + path + ": " + std::strerror(errno);
    return false;
  }
  // The first line, read a byte at a time so that nothing after it is read,
  // into a fixed buffer; a line that does not end within it is too long.
  char line[kMaxKeyLineBytes];
  size_t length = 0;
  bool ok = true;
  for (;;) {
    uint8_t byte;
    int read_error = 0;
    const long long n = io::read_full(fd.get(), &byte, 1, &read_error);
    if (n < 0) {
      *error = "cannot read the key file " + path + ": " + std::strerror(read_error);
      ok = false;
      break;
    }
    if (n == 0 || byte == '\n') break;
    if (length == sizeof line) {
      *error = "the key file " + path + " holds a key too long (more than 127 characters)";
      ok = false;
      break;
    }
    line[length++] = static_cast<char>(byte);
  }
  if (ok && length > 0 && line[length - 1] == '\r') --length;
  if (ok) {
    key_text->reserve(kMaxKeyTextChars + 1);
    ok = key_text_from_utf8_line(line, length, key_text, error);
    if (!ok) *error = "the key file " + path + " is not UTF-8 text";
  }
  if (ok && key_text->size() > kMaxKeyTextChars) {
    wipe_text(key_text);
    *error = "the key file " + path + " holds a key too long (more than 127 characters)";
    ok = false;
  }
  sorvex::wipe(line, sizeof line);
  return ok;
}

void wipe_text(std::wstring* text) {
  if (!text->empty()) sorvex::wipe(&(*text)[0], text->size() * sizeof(wchar_t));
  text->clear();
}

void wipe_text(std::string* text) {
  if (!text->empty()) sorvex::wipe(&(*text)[0], text->size());
  text->clear();
}

KeyMaterialGuard::KeyMaterialGuard() : previous_(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0)) {
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

KeyMaterialGuard::~KeyMaterialGuard() {
  if (previous_ > 0) ::prctl(PR_SET_DUMPABLE, previous_, 0, 0, 0);
}

}  // namespace bench
