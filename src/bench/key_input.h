// SPDX-License-Identifier: BSD-2-Clause
// Key texts from outside the window: a key file or a typed line, both UTF-8.
// The text then follows the key-text rules of the file commands. Key texts
// live in buffers reserved once for their longest form and are wiped when
// done with, so no copy of a key is left in freed memory.
#pragma once

#include <cstddef>
#include <string>

namespace bench {

// The longest line a key of 127 characters can need: a byte-order mark, 127
// characters of up to four UTF-8 bytes each, and a carriage return.
constexpr size_t kMaxKeyLineBytes = 3 + 4 * 127 + 1;

// The key text of a line of UTF-8 bytes: a leading byte-order mark is
// dropped. False with a reason in *error when the bytes are not UTF-8.
bool key_text_from_utf8_line(const char* line, size_t length, std::wstring* key_text, std::string* error);
bool key_text_from_utf8_line(const std::string& line, std::wstring* key_text, std::string* error);

// The key text of a key file: its first line without the line end ("\n" or
// "\r\n"). False with a reason in *error when the file cannot be read, is not
// UTF-8 text, or its first line is longer than a key can be ("key too long";
// reading stops there).
bool read_key_file(const std::string& path, std::wstring* key_text, std::string* error);

// Overwrites a key text (byte 0xAA, kept by the optimiser) and empties it.
void wipe_text(std::wstring* text);
void wipe_text(std::string* text);

// While one lives, the process is not dumpable: no core file, and other
// processes of the user cannot trace it or read its memory. The state found
// before comes back when the last one ends.
class KeyMaterialGuard {
 public:
  KeyMaterialGuard();
  ~KeyMaterialGuard();
  KeyMaterialGuard(const KeyMaterialGuard&) = delete;
  KeyMaterialGuard& operator=(const KeyMaterialGuard&) = delete;

 private:
  int previous_;
};

}  // namespace bench
