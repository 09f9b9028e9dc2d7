/*
 * Converts text between UTF-8 and one-byte screen text a character at a time, keeping no state
 * between calls. Going out, each byte is looked up in kCp866Glyphs and encoded by AppendUtf8;
 * coming in, Utf8ToCp866 stops at the first character it cannot map. DisplayFileName relies on
 * that stop to restart behind each bad character.
 */
#include "platform/cp866.h"

namespace platform {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // U+0416 gives 0xC0 | 0x10 = 0xD0 here, then 0x80 | 0x16 = 0x96.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string GlyphUtf8(uint8_t byte) {
  std::string s;
  AppendUtf8(s, kCp866Glyphs[byte]);
  return s;
}

std::string ScreenTextToUtf8(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size() * 2);
  for (unsigned char b : cp866) AppendUtf8(out, kCp866Glyphs[b]);
  return out;
}

std::string Cp866ToUtf8(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size() * 2);
  for (unsigned char b : cp866) AppendUtf8(out, b < 0x80 ? char32_t{b} : kCp866Glyphs[b]);
  return out;
}

std::optional<std::string> Utf8ToCp866(std::string_view utf8, size_t* bad_offset) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const Utf8Char ch = DecodeUtf8Whole(utf8, i);
    const auto byte = ch.status == Utf8Status::kComplete ? UnicodeToCp866(ch.code) : std::nullopt;
    if (!byte) {
      if (bad_offset) *bad_offset = i;
      return std::nullopt;
    }
    out += static_cast<char>(*byte);
    i += ch.length;
  }
  return out;
}

std::string DisplayFileName(std::string_view utf8) {
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    size_t bad = 0;
    const std::string_view rest = utf8.substr(pos);
    if (auto whole = Utf8ToCp866(rest, &bad)) {
      out += *whole;
      break;
    }
    // The part before bad has just converted without trouble, so this second pass keeps it.
    out += Utf8ToCp866(rest.substr(0, bad)).value_or("");
    out += '?';
    // Steps over the first byte; the loop then skips its continuation bytes, so a three-byte
    // character gives one "?".
    pos += bad + 1;
    while (pos < utf8.size() && (static_cast<unsigned char>(utf8[pos]) & 0xC0) == 0x80) ++pos;
  }
  // Control characters convert without error, so they are replaced only at the end.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

}  // namespace platform
