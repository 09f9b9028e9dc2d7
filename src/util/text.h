// Text, number and path helpers. Texts are code page 866 bytes of up to 255 characters.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace util {

using Text = std::string;

inline constexpr size_t kMaxText = 255;

// Exactly w characters: s cut, or filled on the right with f.
Text PadTo(std::string_view s, uint8_t w, char f = ' ');
// mode L, R, B or A (any case): remove c at the start, the end, both, or everywhere.
Text TrimChar(std::string_view s, char mode, char c);
Text TrimSpaces(std::string_view s);
Text LongToStr(int32_t v);
// "Да " or "Hет" (Latin H).
Text YesNoText(bool b);
// Characters from .. from + count - 1 of s (counted from 1); empty when s is shorter.
Text Piece(std::string_view s, size_t from, size_t count);
// Cuts a text to the 255 characters a text can hold.
inline Text Cut255(std::string_view s) { return Text(s.substr(0, kMaxText)); }

// Writes the fatal line to the console: light red blinking, a line end, "  ─!─  " and the
// message and a line end, then one space in light grey. With stop the program ends (exit
// code 2: a failure is never reported as success).
void FatalExit(std::string_view message, bool stop);

// Path pieces. "/" separates directories as "\" does on DOS (both are taken); a colon ends a
// drive. The DOS length cuts do not apply.
enum class PathPiece {
  kDirectory,  // with its last separator
  kName,       // up to the name's first full stop
  kExtension,  // from that full stop
};
Text PathPart(std::string_view path, PathPiece piece);
Text DriveLetter(std::string_view path);
Text DirWithoutDrive(std::string_view path);
Text WithBackslash(
    std::string_view dir);  // appends "/" unless empty, a drive ("C:") or ending in a separator
Text FileNameOf(std::string_view path);

}  // namespace util
