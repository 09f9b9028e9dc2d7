// The terminal's character set: how a screen byte is sent to the terminal and how the bytes
// the terminal sends for a typed letter read. UTF-8 unless the locale (or the user) names
// another set; then every glyph goes through iconv, and a glyph the set lacks is sent as its
// nearest ASCII (box lines as + - |, shades as #), so that the screen keeps its shape.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class TerminalCharset {
 public:
  // UTF-8.
  TerminalCharset();
  // A set by the name iconv knows it by (KOI8-R, CP866, CP1251, ISO-8859-5, UTF-8, ...), in
  // any case; nothing when iconv knows no such set.
  static std::optional<TerminalCharset> Named(std::string_view name);
  // The set of the locale's character type (LC_ALL, LC_CTYPE, LANG). The C and POSIX locales
  // (ASCII), a locale that is not installed and a set iconv lacks all give UTF-8.
  static TerminalCharset FromLocale();

  const std::string& Name() const { return name_; }
  bool IsUtf8() const { return utf8_; }
  // The bytes each screen byte is sent as: never a control character.
  const std::array<std::string, 256>& Glyphs() const { return glyphs_; }
  // Bytes the terminal sent, as UTF-8 for the key decoder: ASCII as it is, each byte of
  // 0x80-0xFF as the character it stands for in the set (dropped when it stands for none).
  std::string TypedAsUtf8(std::string_view bytes) const;

 private:
  std::string name_ = "UTF-8";
  bool utf8_ = true;
  std::array<std::string, 256> glyphs_;
  std::array<char32_t, 128> high_{};  // 0: the byte stands for no character
};

// The ASCII character nearest to a glyph of the text screen ('?' when none is near).
char NearestAscii(char32_t c);

}  // namespace platform
