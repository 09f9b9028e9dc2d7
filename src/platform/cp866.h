// Code page 866, the system's text encoding, and UTF-8, the encoding of the terminal and the
// file system.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cp866_table.h"
#include "platform/utf8.h"

namespace platform {

// The screen glyph of a byte, in UTF-8 (control range as the PC shows it).
std::string GlyphUtf8(uint8_t byte);
// A whole text of screen bytes as UTF-8 glyphs.
std::string ScreenTextToUtf8(std::string_view cp866);
// A text (not screen) conversion: bytes 0x00-0x7F stay as they are, 0x80-0xFF as code page 866.
std::string Cp866ToUtf8(std::string_view cp866);
// The code page 866 byte of a Unicode character, if the code page has it (ASCII included).
constexpr std::optional<uint8_t> UnicodeToCp866(char32_t c) {
  if (c < 0x80) return static_cast<uint8_t>(c);
  for (int b = 0x80; b < 256; ++b)
    if (kCp866Glyphs[b] == c) return static_cast<uint8_t>(b);
  return std::nullopt;
}
// Letter case in code page 866: A-Z and a-z, А-Я and а-я, Ё and ё; any other byte is its own.
constexpr uint8_t Cp866Upper(uint8_t b) {
  if (b >= 'a' && b <= 'z') return static_cast<uint8_t>(b - 0x20);
  if (b >= 0xA0 && b <= 0xAF) return static_cast<uint8_t>(b - 0x20);  // а-п
  if (b >= 0xE0 && b <= 0xEF) return static_cast<uint8_t>(b - 0x50);  // р-я
  if (b == 0xF1) return 0xF0;                                          // ё
  return b;
}
constexpr uint8_t Cp866Lower(uint8_t b) {
  if (b >= 'A' && b <= 'Z') return static_cast<uint8_t>(b + 0x20);
  if (b >= 0x80 && b <= 0x8F) return static_cast<uint8_t>(b + 0x20);  // А-П
  if (b >= 0x90 && b <= 0x9F) return static_cast<uint8_t>(b + 0x50);  // Р-Я
  if (b == 0xF0) return 0xF1;                                          // Ё
  return b;
}
// UTF-8 to code page 866. On a character that the code page lacks, or bad UTF-8, returns
// nothing and sets *bad_offset to the byte offset of the offending character.
std::optional<std::string> Utf8ToCp866(std::string_view utf8, size_t* bad_offset = nullptr);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t c);

// A file name typed inside the program (code page 866) as the file system wants it (UTF-8).
inline std::string NativeFileName(std::string_view cp866) { return Cp866ToUtf8(cp866); }
// A file system's name (UTF-8, or any bytes) as a line of console text: a character the code
// page lacks, a byte that is not UTF-8 and a control character each become "?".
std::string DisplayFileName(std::string_view utf8);

// A text of the program in code page 866, made from its UTF-8 spelling in the sources when
// the program is compiled (see operator""_cp). It reads as a std::string_view and becomes a
// std::string where one is wanted; its bytes stay for the whole run and end in a NUL.
class Cp866Text {
 public:
  constexpr Cp866Text(const char* bytes, size_t size) : text_(bytes, size) {}
  constexpr operator std::string_view() const { return text_; }
  operator std::string() const { return std::string(text_); }
  constexpr const char* data() const { return text_.data(); }
  constexpr const char* c_str() const { return text_.data(); }
  constexpr size_t size() const { return text_.size(); }
  constexpr bool empty() const { return text_.empty(); }

  friend constexpr bool operator==(Cp866Text a, std::string_view b) { return a.text_ == b; }
  friend std::string operator+(Cp866Text a, Cp866Text b) { return std::string(a) += b.text_; }
  friend std::string operator+(Cp866Text a, const std::string& b) { return std::string(a) += b; }
  friend std::string operator+(const std::string& a, Cp866Text b) { return std::string(a) += b.text_; }
  friend std::string operator+(Cp866Text a, const char* b) { return std::string(a) += b; }
  friend std::string operator+(const char* a, Cp866Text b) { return std::string(a) += b.text_; }

 private:
  std::string_view text_;
};

namespace cp866_literal {

template <size_t N>
struct Bytes {
  char data[N] = {};
  size_t size = 0;
};

// Never defined and not constexpr: a text that reaches it stops the build, naming it.
void TextOutsideCodePage866();

// The code page 866 bytes of a UTF-8 text (at most N - 1 of them).
template <size_t N>
consteval Bytes<N> Convert(std::string_view text) {
  Bytes<N> out;
  for (size_t i = 0; i < text.size();) {
    const Utf8Char ch = DecodeUtf8Whole(text, i);
    const std::optional<uint8_t> byte =
        ch.status == Utf8Status::kComplete ? UnicodeToCp866(ch.code) : std::optional<uint8_t>{};
    if (!byte) TextOutsideCodePage866();
    out.data[out.size++] = static_cast<char>(*byte);
    i += ch.length;
  }
  return out;
}

template <typename Char, Char... kChars>
struct Spelling {
  static constexpr char kText[] = {static_cast<char>(kChars)..., '\0'};
};

// The bytes of one text, made once when the program is compiled: a constant, so Convert always
// runs in the compiler.
template <typename Char, Char... kChars>
struct Literal {
  static constexpr auto kBytes =
      Convert<sizeof...(kChars) + 1>(std::string_view(Spelling<Char, kChars...>::kText, sizeof...(kChars)));
};

}  // namespace cp866_literal

namespace literals {
// A text written in the sources as UTF-8 is the system's code page 866 bytes, converted when
// the program is compiled, so that every Russian text in the code reads as it shows. A
// character that the code page lacks (or bytes that are not UTF-8) fail the build.
//
// The literal takes its characters as a pack (the form GCC and Clang both offer), not as one
// object of class type: Clang 14 crashes wherever it prints a literal of the latter form in a
// note, such as while it tries an initialiser of a std::vector as a constant.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#ifdef __clang__
#pragma clang diagnostic ignored "-Wgnu-string-literal-operator-template"
#endif
template <typename Char, Char... kChars>
consteval Cp866Text operator""_cp() {
  using Text = cp866_literal::Literal<Char, kChars...>;
  return Cp866Text(Text::kBytes.data, Text::kBytes.size);
}
#pragma GCC diagnostic pop
}  // namespace literals

}  // namespace platform
