// The terminal's character set: the bytes each screen byte is sent as, and typed letters.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/charset.h"
#include "platform/cp866.h"

using platform::TerminalCharset;

namespace {

TEST(TerminalCharset, EachScreenByteIsSentInTheSetOrAsItsNearestAscii) {
  struct Case {
    const char* set;
    uint8_t screen;
    std::string sent;
  };
  const Case cases[] = {
      // KOI8-R has the Cyrillic letters, the box lines and the shades, at its own places.
      {"KOI8-R", 0x80, "\xE1"},  // А
      {"KOI8-R", 0xEF, "\xD1"},  // я
      {"KOI8-R", 0xC4, "\x80"},  // ─
      {"KOI8-R", 0xC9, "\xA5"},  // ╔
      {"KOI8-R", 0xB1, "\x91"},  // ▒
      {"KOI8-R", 0x10, ">"},     // ► is not in it
      {"KOI8-R", 0x41, "A"},
      // CP1251 has the letters but no box lines and no shades.
      {"cp1251", 0x80, "\xC0"},
      {"CP1251", 0xC4, "-"},
      {"CP1251", 0xB3, "|"},
      {"CP1251", 0xBA, "|"},  // ║
      {"CP1251", 0xDA, "+"},
      {"CP1251", 0xCE, "+"},  // ╬
      {"CP1251", 0xB0, "#"},
      {"CP1251", 0xDB, "#"},  // █
      {"CP1251", 0xFE, "#"},  // ■
      {"CP1251", 0x11, "<"},
      {"CP1251", 0x19, "v"},  // ↓
      // Code page 866 itself: every byte of the upper half as it is.
      {"CP866", 0x80, "\x80"},
      {"CP866", 0xC4, "\xC4"},
      {"CP866", 0xFE, "\xFE"},
      // A set without Cyrillic.
      {"ISO-8859-1", 0x80, "?"},
      {"ISO-8859-1", 0xF8, "\xB0"},  // °
      {"ISO-8859-1", 0x00, " "},
      // UTF-8, as the screen has always been drawn.
      {"UTF-8", 0xC4, "─"},
      {"utf8", 0x80, "А"},
  };
  for (const Case& c : cases) {
    auto cs = TerminalCharset::Named(c.set);
    ASSERT_TRUE(cs) << c.set;
    EXPECT_EQ(cs->Glyphs()[c.screen], c.sent) << c.set << " byte " << int(c.screen);
  }
  // No set sends a control character for a glyph (for the ISO sets, 0x80-0x9F are controls
  // too), and each glyph is one byte, one cell.
  for (const char* set : {"KOI8-R", "CP1251", "CP866", "ISO-8859-5", "KOI8-U"}) {
    auto cs = TerminalCharset::Named(set);
    ASSERT_TRUE(cs) << set;
    const bool iso = std::string(set).rfind("ISO", 0) == 0;
    for (int b = 0; b < 256; ++b) {
      ASSERT_EQ(cs->Glyphs()[b].size(), 1u) << set << " " << b;
      const auto sent = static_cast<uint8_t>(cs->Glyphs()[b][0]);
      EXPECT_TRUE(sent >= 0x20 && sent != 0x7F) << set << " " << b;
      if (iso) {
        EXPECT_FALSE(sent >= 0x80 && sent < 0xA0) << set << " " << b;
      }
    }
  }
  EXPECT_FALSE(TerminalCharset::Named("NO-SUCH-SET"));
  EXPECT_FALSE(TerminalCharset::Named(""));
}

TEST(TerminalCharset, TypedLettersReachTheDecoderAsUtf8) {
  auto koi8 = TerminalCharset::Named("KOI8-R");
  ASSERT_TRUE(koi8);
  // Д and я as KOI8-R sends them, an escape sequence and ASCII untouched, a byte that is no
  // letter of the set dropped.
  EXPECT_EQ(koi8->TypedAsUtf8("\xE4\xD1" "a\x1b[A"), "Дяa\x1b[A");
  auto latin = TerminalCharset::Named("ISO-8859-1");
  ASSERT_TRUE(latin);
  EXPECT_EQ(latin->TypedAsUtf8("\x85" "x"), "x");  // a C1 control is nothing typed
  EXPECT_EQ(TerminalCharset().TypedAsUtf8("\xD0\x94"), "\xD0\x94");
}

TEST(TerminalCharset, TheLocaleNamesTheSetAndTheCLocaleKeepsUtf8) {
  const char* old = std::getenv("LC_ALL");
  const std::string saved = old ? old : "";
  for (const char* locale : {"C", "POSIX", "xx_XX.NO-SUCH-LOCALE"}) {
    ::setenv("LC_ALL", locale, 1);
    const TerminalCharset cs = TerminalCharset::FromLocale();
    EXPECT_TRUE(cs.IsUtf8()) << locale;
    EXPECT_EQ(cs.Glyphs()[0xC4], "─") << locale;
  }
  ::setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_TRUE(TerminalCharset::FromLocale().IsUtf8());
  if (old) ::setenv("LC_ALL", saved.c_str(), 1);
  else ::unsetenv("LC_ALL");
}

}  // namespace
