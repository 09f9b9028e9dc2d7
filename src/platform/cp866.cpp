#include "platform/cp866.h"

#include "platform/cp866_table.h"

namespace platform {

void AppendUtf8(std::string& out, char32_t c) {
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

std::optional<uint8_t> UnicodeToCp866(char32_t c) {
  if (c < 0x80) return static_cast<uint8_t>(c);
  for (int b = 0x80; b < 256; ++b)
    if (kCp866Glyphs[b] == c) return static_cast<uint8_t>(b);
  return std::nullopt;
}

std::optional<std::string> Utf8ToCp866(std::string_view utf8, size_t* bad_offset) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const size_t start = i;
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    char32_t c;
    int extra;
    if (b < 0x80) { c = b; extra = 0; }
    else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; }
    else { if (bad_offset) *bad_offset = start; return std::nullopt; }
    ++i;
    for (int k = 0; k < extra; ++k, ++i) {
      if (i >= utf8.size() || (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
        if (bad_offset) *bad_offset = start;
        return std::nullopt;
      }
      c = (c << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
    }
    // An overlong form (C0 AF for "/") or a surrogate is not UTF-8.
    static constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
    if (c < kLeast[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      if (bad_offset) *bad_offset = start;
      return std::nullopt;
    }
    auto byte = UnicodeToCp866(c);
    if (!byte) { if (bad_offset) *bad_offset = start; return std::nullopt; }
    out += static_cast<char>(*byte);
  }
  return out;
}

}  // namespace platform

#include <stdexcept>

namespace platform::literals {
std::string operator""_cp(const char* utf8, size_t length) {
  auto r = Utf8ToCp866(std::string_view(utf8, length));
  if (!r) throw std::logic_error("text constant outside code page 866: " + std::string(utf8, length));
  return *r;
}
}  // namespace platform::literals
