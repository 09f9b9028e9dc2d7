// UTF-8, the encoding of the terminal, the file system and the list's source: one decoder
// for the keys read, the text conversions and the compile-time texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

enum class Utf8Status {
  kComplete,    // a whole character
  kIncomplete,  // the text ends inside a character that may still be whole with more bytes
  kInvalid,     // not UTF-8: a bad lead byte, a missing continuation, an overlong form, a
                // surrogate or a code point past U+10FFFF
};

struct Utf8Char {
  Utf8Status status;
  char32_t code;  // kComplete: the character
  size_t length;  // kComplete: its bytes; kInvalid: the bytes that are not UTF-8 (at least 1)
};

// Decodes the character at pos (pos < text.size()). An invalid sequence spans its lead byte
// and the continuation bytes that follow it, as far as a character could reach.
constexpr Utf8Char DecodeUtf8(std::string_view text, size_t pos) {
  const auto lead = static_cast<uint8_t>(text[pos]);
  if (lead < 0x80) return {Utf8Status::kComplete, lead, 1};
  size_t extra;
  char32_t c;
  if (lead >= 0xC2 && lead <= 0xDF) { extra = 1; c = lead & 0x1Fu; }
  else if (lead >= 0xE0 && lead <= 0xEF) { extra = 2; c = lead & 0x0Fu; }
  else if (lead >= 0xF0 && lead <= 0xF4) { extra = 3; c = lead & 0x07u; }
  else {
    // A stray continuation byte, an overlong lead (C0, C1) or a lead past U+10FFFF: it and
    // the continuation bytes behind it, up to a character's length.
    size_t length = 1;
    while (length < 4 && pos + length < text.size() && (static_cast<uint8_t>(text[pos + length]) & 0xC0) == 0x80)
      ++length;
    return {Utf8Status::kInvalid, 0, length};
  }
  for (size_t k = 1; k <= extra; ++k) {
    if (pos + k >= text.size()) return {Utf8Status::kIncomplete, 0, k};
    const auto b = static_cast<uint8_t>(text[pos + k]);
    if ((b & 0xC0) != 0x80) return {Utf8Status::kInvalid, 0, k};
    c = (c << 6) | (b & 0x3Fu);
  }
  if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
    return {Utf8Status::kInvalid, 0, extra + 1};
  return {Utf8Status::kComplete, c, extra + 1};
}

// The same, where the text is whole: a character cut off at its end is invalid too.
constexpr Utf8Char DecodeUtf8Whole(std::string_view text, size_t pos) {
  Utf8Char ch = DecodeUtf8(text, pos);
  if (ch.status == Utf8Status::kIncomplete) ch.status = Utf8Status::kInvalid;
  return ch;
}

}  // namespace platform
