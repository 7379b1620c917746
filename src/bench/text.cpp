// SPDX-License-Identifier: BSD-2-Clause
#include "bench/text.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "common/bytes.h"

namespace bench {

std::wstring format_text(const wchar_t* format, ...) {
  wchar_t buffer[kTextBufferChars];
  va_list args;
  va_start(args, format);
  int written = std::vswprintf(buffer, kTextBufferChars, format, args);
  va_end(args);
  if (written < 0) buffer[kTextBufferChars - 1] = L'\0';
  return buffer;
}

std::string to_utf8(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) {
    uint32_t c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      if (c > 0x10FFFF) c = 0xFFFD;
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool from_utf8(const std::string& bytes, std::wstring* text) { return from_utf8(bytes.data(), bytes.size(), text); }

bool from_utf8(const char* bytes, size_t n, std::wstring* text) {
  std::wstring& out = *text;
  out.clear();
  out.reserve(n);
  // A failure leaves an empty text; what was decoded is overwritten first.
  auto fail = [&out] {
    if (!out.empty()) sorvex::wipe(&out[0], out.size() * sizeof(wchar_t));
    out.clear();
    return false;
  };
  size_t i = 0;
  while (i < n) {
    uint32_t b0 = static_cast<uint8_t>(bytes[i]);
    uint32_t c;
    size_t extra;
    uint32_t min;
    if (b0 < 0x80) {
      c = b0; extra = 0; min = 0;
    } else if ((b0 & 0xE0) == 0xC0) {
      c = b0 & 0x1F; extra = 1; min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      c = b0 & 0x0F; extra = 2; min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      c = b0 & 0x07; extra = 3; min = 0x10000;
    } else {
      return fail();
    }
    if (n - i - 1 < extra) return fail();
    for (size_t k = 1; k <= extra; ++k) {
      uint32_t b = static_cast<uint8_t>(bytes[i + k]);
      if ((b & 0xC0) != 0x80) return fail();
      c = (c << 6) | (b & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return fail();
    out += static_cast<wchar_t>(c);
    i += extra + 1;
  }
  return true;
}

std::wstring widen_latin1(const std::string& text) {
  std::wstring out;
  out.reserve(text.size());
  for (char c : text) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

std::string to_hex(const uint8_t* data, size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string out(2 * length, '0');
  for (size_t i = 0; i < length; ++i) {
    out[2 * i] = digits[data[i] >> 4];
    out[2 * i + 1] = digits[data[i] & 15];
  }
  return out;
}

static int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool parse_hex(const std::string& hex, std::vector<uint8_t>* bytes) {
  if (hex.size() % 2 != 0) return false;
  std::vector<uint8_t> out(hex.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    int hi = hex_value(hex[2 * i]), lo = hex_value(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  *bytes = std::move(out);
  return true;
}

std::string home_folder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = getpwuid(getuid())) {
    if (pw->pw_dir) return pw->pw_dir;
  }
  return "/";
}

std::wstring error_text(int error_number) {
  std::wstring text;
  from_utf8(std::strerror(error_number), &text);
  return text;
}

std::wstring path_failure_text(const io::PathFailure& failure) {
  std::wstring text;
  from_utf8(io::failure_text(failure).c_str(), &text);
  return text;
}

}  // namespace bench
