// SPDX-License-Identifier: BSD-2-Clause
// Text helpers of the bench: the fixed-size formatted status texts, UTF-8 for
// file names and terminal output, hexadecimal, and the user's home folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/atomic_output.h"

namespace bench {

// Every formatted status or result text fits a buffer of this many wide
// characters, terminating zero included.
constexpr size_t kTextBufferChars = 256;

// swprintf into a 256-character buffer. A text that would not fit is cut at
// 255 characters (none of the bench's formats comes near that).
std::wstring format_text(const wchar_t* format, ...);

// UTF-8 form of a wide text (wchar_t holds a code point).
std::string to_utf8(const std::wstring& text);
// Strict UTF-8 decoding: false for malformed, overlong or surrogate sequences.
// The text is decoded in place into *text, reserved once for the whole input,
// so no shorter copy of it is left behind in freed memory (key texts pass
// through here).
bool from_utf8(const std::string& bytes, std::wstring* text);
bool from_utf8(const char* bytes, size_t length, std::wstring* text);
// Each byte as the code point of the same value.
std::wstring widen_latin1(const std::string& text);

// Lowercase hexadecimal, two digits per byte.
std::string to_hex(const uint8_t* data, size_t length);
// Parses an even number of hexadecimal digits (either case); false otherwise.
bool parse_hex(const std::string& hex, std::vector<uint8_t>* bytes);

// $HOME, or the account's home folder when HOME is unset or empty.
std::string home_folder();

// The text of an errno value, as a wide string.
std::wstring error_text(int error_number);
// The text of an output's failure ("Permission denied", "Not a regular
// file", ...); empty when there is none.
std::wstring path_failure_text(const io::PathFailure& failure);

}  // namespace bench
