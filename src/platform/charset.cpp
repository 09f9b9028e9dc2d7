#include "platform/charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <cerrno>

#include "platform/cp866.h"
#include "platform/cp866_table.h"

namespace platform {

namespace {

bool IsUtf8Name(const std::string& name) {
  return ::strcasecmp(name.c_str(), "UTF-8") == 0 || ::strcasecmp(name.c_str(), "UTF8") == 0;
}

// One conversion of iconv, opened for the object's life.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from) : cd_(::iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (ok()) ::iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // The whole input converted, or nothing when any of it cannot be.
  std::optional<std::string> Convert(std::string_view in) {
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    if (::iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1) || src_left != 0) return {};
    if (::iconv(cd_, nullptr, nullptr, &dst, &dst_left) == static_cast<size_t>(-1)) return {};
    out.resize(out.size() - dst_left);
    return out;
  }

 private:
  iconv_t cd_;
};

std::string Utf32(char32_t c) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((c >> (8 * i)) & 0xFF);
  return s;
}

}  // namespace

char NearestAscii(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  if (c >= 0x2500 && c <= 0x257F) {
    // Box drawing: lines that run across, lines that run down, and every corner, tee and
    // cross.
    switch (c) {
      case 0x2500: case 0x2501: case 0x2504: case 0x2505: case 0x2508: case 0x2509: case 0x254C:
      case 0x254D: case 0x2550: case 0x2574: case 0x2576: case 0x2578: case 0x257A: case 0x257C:
      case 0x257E:
        return '-';
      case 0x2502: case 0x2503: case 0x2506: case 0x2507: case 0x250A: case 0x250B: case 0x254E:
      case 0x254F: case 0x2551: case 0x2575: case 0x2577: case 0x2579: case 0x257B: case 0x257D:
      case 0x257F:
        return '|';
      default:
        return '+';
    }
  }
  if (c >= 0x2580 && c <= 0x259F) return '#';  // blocks and shades
  switch (c) {
    case 0x00A0: return ' ';
    case 0x25A0: case 0x25D8: return '#';
    case 0x25AC: case 0x2194: return '-';
    case 0x2195: case 0x21A8: return '|';
    case 0x25B2: case 0x2191: case 0x2302: return '^';
    case 0x25BC: case 0x2193: case 0x221A: return 'v';
    case 0x25BA: case 0x2192: return '>';
    case 0x25C4: case 0x2190: return '<';
    case 0x25CB: case 0x25D9: case 0x263A: case 0x263B: case 0x00B0: return 'o';
    case 0x2665: case 0x2666: case 0x2663: case 0x2660: case 0x2022: case 0x263C: case 0x00A4: return '*';
    case 0x00B7: case 0x2219: return '.';
    case 0x2116: return 'N';
    case 0x266A: case 0x266B: return 'd';
    case 0x2642: return 'm';
    case 0x2640: return 'f';
    case 0x203C: return '!';
    case 0x00B6: return 'P';
    case 0x00A7: return 'S';
    case 0x221F: return 'L';
    default: return '?';
  }
}

TerminalCharset::TerminalCharset() {
  for (int b = 0; b < 256; ++b) glyphs_[static_cast<size_t>(b)] = GlyphUtf8(static_cast<uint8_t>(b));
}

std::optional<TerminalCharset> TerminalCharset::Named(std::string_view name) {
  const std::string set(name);
  if (set.empty()) return {};
  if (IsUtf8Name(set)) return TerminalCharset();
  Converter out(set, "UTF-32LE");
  Converter in("UTF-32LE", set);
  if (!out.ok() || !in.ok()) return {};
  TerminalCharset cs;
  cs.name_ = set;
  cs.utf8_ = false;
  for (int b = 0; b < 256; ++b) {
    const char32_t glyph = kCp866Glyphs[b];
    std::string& sent = cs.glyphs_[static_cast<size_t>(b)];
    sent = std::string(1, NearestAscii(glyph));
    if (glyph < 0x80) continue;
    // One byte of the set (never a control: the glyph is none). A character of several bytes
    // may be drawn two cells wide, so the nearest ASCII stands in for it.
    auto bytes = out.Convert(Utf32(glyph));
    if (bytes && bytes->size() == 1) {
      const auto byte = static_cast<uint8_t>((*bytes)[0]);
      if (byte >= 0x20 && byte != 0x7F) sent = *bytes;
    }
  }
  for (int b = 0x80; b < 0x100; ++b) {
    auto code = in.Convert(std::string(1, static_cast<char>(b)));
    if (!code || code->size() != 4) continue;
    char32_t c = 0;
    for (int i = 3; i >= 0; --i) c = (c << 8) | static_cast<uint8_t>((*code)[static_cast<size_t>(i)]);
    if (c >= 0xA0) cs.high_[static_cast<size_t>(b - 0x80)] = c;
  }
  return cs;
}

TerminalCharset TerminalCharset::FromLocale() {
  // The locale's character type is taken for the moment of asking only: the program's own
  // texts are code page 866 bytes, which no C library call is to read as anything else.
  // (setlocale, as newlocale keeps a copy of $LOCPATH it never frees.)
  const char* now = ::setlocale(LC_CTYPE, nullptr);
  const std::string saved = now ? now : "C";
  std::string codeset;
  if (::setlocale(LC_CTYPE, "") != nullptr) {
    const char* name = ::nl_langinfo(CODESET);
    codeset = name ? name : "";
  }
  ::setlocale(LC_CTYPE, saved.c_str());
  if (codeset.empty() || codeset == "ANSI_X3.4-1968") return TerminalCharset();
  return Named(codeset).value_or(TerminalCharset());
}

std::string TerminalCharset::TypedAsUtf8(std::string_view bytes) const {
  if (utf8_) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    if (b < 0x80) out += static_cast<char>(b);
    else if (const char32_t c = high_[b - 0x80]) AppendUtf8(out, c);
  }
  return out;
}

}  // namespace platform
