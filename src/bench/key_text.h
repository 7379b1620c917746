// SPDX-License-Identifier: BSD-2-Clause
// The key of the file commands from its text: each character becomes the
// byte of its code point (ISO-8859-1), one zero byte follows, and the key is
// that many bytes long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bench {

constexpr size_t kKeyBufferBytes = 128;
constexpr size_t kMaxKeyTextChars = 127;

struct KeyBuffer {
  uint8_t bytes[kKeyBufferBytes];
  uint32_t bits;
};

enum class KeyText { Ok, AboveLatin1, TooLong };

// Key text to key buffer: each character becomes the byte of its code point
// (ISO-8859-1), one zero byte follows, the rest of the 128 bytes is zero, and
// the key length is 8 * (characters + 1) bits. A text with a character above
// U+00FF, or with more than 127 characters, gives 128 zero bytes and 0 bits.
KeyText key_from_text(const std::wstring& text, KeyBuffer* key);

}  // namespace bench
