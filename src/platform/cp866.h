// Code page 866, the system's text encoding, and UTF-8, the encoding of the terminal and the
// file system.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The screen glyph of a byte, in UTF-8 (control range as the PC shows it).
std::string GlyphUtf8(uint8_t byte);
// A whole text of screen bytes as UTF-8 glyphs.
std::string ScreenTextToUtf8(std::string_view cp866);
// A text (not screen) conversion: bytes 0x00-0x7F stay as they are, 0x80-0xFF as code page 866.
std::string Cp866ToUtf8(std::string_view cp866);
// The code page 866 byte of a Unicode character, if the code page has it (ASCII included).
std::optional<uint8_t> UnicodeToCp866(char32_t c);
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

}  // namespace platform

namespace platform::literals {
// A text written in the sources as UTF-8 is the system's code page 866 bytes at run time:
// u8-typed so that every Russian text in the code reads as it shows. A character that the
// code page lacks is a fault of the source and raises std::logic_error.
std::string operator""_cp(const char* utf8, size_t length);
}  // namespace platform::literals
