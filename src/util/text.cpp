/*
 * Supplies the text, number and path helpers, and the fatal message that can end the program. The
 * trimming helpers share one routine chosen by a mode letter, and the path helpers build on a
 * single split into directory, name and extension. Results are new strings, so they don't depend
 * on the lifetime of the views passed in.
 */
#include "util/text.h"

#include <algorithm>
#include <cctype>

#include "platform/backend.h"
#include "platform/cp866.h"
#include "platform/errors.h"

using namespace platform::literals;

namespace util {

Text PadTo(std::string_view s, uint8_t w, char f) {
  Text r(w, f);  // one allocation: the text goes over the fill
  // Both lengths are the same minimum, so the replacement never changes the size: "abcd" at width
  // 3 gives "abc".
  r.replace(0, std::min<size_t>(s.size(), w), s.data(), std::min<size_t>(s.size(), w));
  return r;
}

Text TrimChar(std::string_view s, char mode, char c) {
  // The casts to unsigned char matter because toupper is undefined for negative values other than
  // EOF. A letter that matches no mode returns the text unchanged.
  const char m = static_cast<char>(std::toupper(static_cast<unsigned char>(mode)));
  size_t b = 0, e = s.size();
  switch (m) {
    case 'L':
      while (b < e && s[b] == c) ++b;
      break;
    case 'R':
      while (e > b && s[e - 1] == c) --e;
      break;
    case 'B':
      while (b < e && s[b] == c) ++b;
      while (e > b && s[e - 1] == c) --e;
      break;
    case 'A': {
      Text r;
      for (char ch : s)
        if (ch != c) r += ch;
      return r;
    }
    default: break;
  }
  return Text(s.substr(b, e - b));
}

Text Piece(std::string_view s, size_t from, size_t count) {
  // The bounds are tested first because substr throws when it starts beyond the end.
  // Piece("abcdef", 5, 10) gives "ef", and from = 0 gives an empty text.
  return from >= 1 && from - 1 < s.size() ? Text(s.substr(from - 1, count)) : Text();
}

Text TrimSpaces(std::string_view s) { return TrimChar(s, 'B', ' '); }

Text LongToStr(int32_t v) { return std::to_string(v); }

Text YesNoText(bool b) { return b ? "Да "_cp : "Hет"_cp; }  // Latin H

void FatalExit(std::string_view message, bool stop) {
  platform::Backend& con = platform::CurrentBackend();
  con.ConsoleWrite("\r\n", 0x0C, true);
  Text line = "  ─!─  "_cp;
  line.append(message);
  line += "\r\n";
  con.ConsoleWrite(line, 0x0C, true);
  con.ConsoleWrite(" ", 0x07, false);
  // Ends by exception, so destructors on the way to a handler run. Without stop the function
  // returns and the caller carries on.
  if (stop) throw platform::ProgramEnd(2, "", false);
}

namespace {
bool IsDirSeparator(char c) { return c == '/' || c == '\\'; }
// A colon ends a drive only as the second character ("C:"); elsewhere it is part of a name,
// as a Linux file or directory name may hold one.
bool IsDriveColon(std::string_view path, size_t i) { return i == 1 && path[i] == ':'; }
}  // namespace

Text PathPart(std::string_view path, PathPiece piece) {
  // Separators are found before the full stop, so dots in directory names don't count:
  // "C:\a.b\c.tar.gz" splits into "C:\a.b\", "c" and ".tar.gz". A name like ".profile" is all
  // extension.
  size_t dir_end = 0;  // one past the last separator
  for (size_t i = 0; i < path.size(); ++i)
    if (IsDirSeparator(path[i]) || IsDriveColon(path, i)) dir_end = i + 1;
  std::string_view dir = path.substr(0, dir_end);
  std::string_view rest = path.substr(dir_end);
  size_t dot = rest.find('.');
  std::string_view name = rest.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : rest.substr(dot);
  switch (piece) {
    case PathPiece::kDirectory: return Text(dir);
    case PathPiece::kName: return Text(name);
    case PathPiece::kExtension: return Text(ext);
  }
  return {};
}

Text DriveLetter(std::string_view path) {
  Text dir = PathPart(path, PathPiece::kDirectory);
  // "c:file" has the directory part "c:" and gives "C"; a path without a drive gives an empty
  // text.
  if (dir.size() >= 2 && dir.find(':') == 1)
    return Text(1, static_cast<char>(std::toupper(static_cast<unsigned char>(dir[0]))));
  return {};
}

Text DirWithoutDrive(std::string_view path) {
  Text dir = PathPart(path, PathPiece::kDirectory);
  if (dir.size() >= 2 && dir.find(':') == 1) dir.erase(0, 2);
  // The drive goes first, so the size test sees the bare path: "C:\DOS\" becomes "\DOS", while
  // "C:\" keeps its "\" as the root.
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/') && dir.size() != 1) dir.pop_back();
  return dir;
}

Text WithBackslash(std::string_view d) {
  Text r(d);
  // A bare "C:" means the drive's current directory on DOS; a "/" behind it would turn it into the
  // root.
  if (!r.empty() && !IsDirSeparator(r.back()) && !(r.size() == 2 && IsDriveColon(r, 1))) r += '/';
  return r;
}

Text FileNameOf(std::string_view path) { return PathPart(path, PathPiece::kName); }

}  // namespace util
