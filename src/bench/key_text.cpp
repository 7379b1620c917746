// SPDX-License-Identifier: BSD-2-Clause
#include "bench/key_text.h"

#include <cstring>

namespace bench {

KeyText key_from_text(const std::wstring& text, KeyBuffer* key) {
  std::memset(key->bytes, 0, kKeyBufferBytes);
  key->bits = 0;
  if (text.size() > kMaxKeyTextChars) return KeyText::TooLong;
  for (wchar_t c : text) {
    if (static_cast<uint32_t>(c) > 0xFF) return KeyText::AboveLatin1;
  }
  for (size_t i = 0; i < text.size(); ++i) key->bytes[i] = static_cast<uint8_t>(text[i]);
  // The zero byte after the text is part of the key.
  key->bits = static_cast<uint32_t>(8 * (text.size() + 1));
  return KeyText::Ok;
}

}  // namespace bench
