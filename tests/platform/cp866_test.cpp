#include "platform/cp866.h"

#include <gtest/gtest.h>

#include <string>

#include "util/dates.h"

using namespace platform::literals;

namespace {

// The texts spelled in UTF-8 are the bytes that were spelled as escapes before, made when the
// program is compiled.
static_assert("Пн"_cp == "\x8F\xAD");
static_assert("Сp"_cp == "\x91p");  // a Latin p stays Latin
static_assert("Hет"_cp == "H\xA5\xE2");
static_assert("\x10 ДА \x11"_cp == "\x10 \x84\x80 \x11");
static_assert("Ёё№"_cp == "\xF0\xF1\xFC");
static_assert("┌─┬┐│└┴┘■"_cp == "\xDA\xC4\xC2\xBF\xB3\xC0\xC1\xD9\xFE");
static_assert(""_cp.empty());

TEST(Cp866, TextLiteralsAreTheirBytes) {
  const char* const escaped[8] = {"", "\x8F\xAD", "\x82\xE2", "\x91p", "\x97\xE2", "\x8F\xE2", "\x91\xA1", "\x82\xE1"};
  for (int d = 0; d < 8; ++d) EXPECT_STREQ(util::kWeekdayAbbrev[d], escaped[d]) << d;
  // As a std::string, joined and compared as the code uses them.
  const std::string joined = "Да "_cp + std::string("x") + "№"_cp + "p";
  EXPECT_EQ(joined, "\x84\xA0 x\xFCp");
  const std::string copy = "Залвор"_cp;
  EXPECT_EQ(copy, "\x87\xA0\xAB\xA2\xAE\xE0");
  EXPECT_EQ(copy.c_str()[copy.size()], '\0');
}

TEST(Cp866, TextAndScreenConversions) {
  EXPECT_EQ(platform::Cp866ToUtf8("\x8F\xE0\xA8\xA2\xA5\xE2 \xF0\xF1"), "Привет Ёё");
  EXPECT_EQ(platform::Cp866ToUtf8("\x10\x19"), "\x10\x19");  // text keeps controls
  EXPECT_EQ(platform::ScreenTextToUtf8("\x10\x11\x19\x07\xB1\xDB\xFA"), "►◄↓•▒█·");
  EXPECT_EQ(platform::GlyphUtf8(0xC4), "─");
}

TEST(Cp866, Utf8InputIsCheckedCharacterByCharacter) {
  EXPECT_EQ(platform::Utf8ToCp866("Сp 1"), std::string("\x91p 1"));  // Latin p stays Latin
  struct Case { std::string in; size_t bad; };
  const Case bad[] = {
      {"ab€", 2},                 // not in the code page
      {"a\xC0\xAF", 1},           // overlong "/"
      {"\xE0\x80\xAF", 0},        // overlong, three bytes
      {"x\xED\xA0\x80", 1},       // a surrogate
      {"\xD0", 0},                // cut short
      {"ok\xFF", 2},              // no such lead byte
  };
  for (const auto& c : bad) {
    size_t at = 99;
    EXPECT_FALSE(platform::Utf8ToCp866(c.in, &at)) << c.in;
    EXPECT_EQ(at, c.bad) << c.in;
  }
}

// One case fold for the list's search, the keys and the list tool: each letter has its pair,
// and no other byte changes.
TEST(Cp866, LetterCaseOverTheWholeCodePage) {
  const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"_cp + "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"_cp;
  const std::string lower = "abcdefghijklmnopqrstuvwxyz"_cp + "абвгдеёжзийклмнопрстуфхцчшщъыьэюя"_cp;
  ASSERT_EQ(upper.size(), lower.size());
  int letters = 0;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const size_t u = upper.find(static_cast<char>(byte)), l = lower.find(static_cast<char>(byte));
    if (u != std::string::npos) {
      EXPECT_EQ(platform::Cp866Lower(byte), static_cast<uint8_t>(lower[u])) << b;
      EXPECT_EQ(platform::Cp866Upper(byte), byte) << b;
      ++letters;
    } else if (l != std::string::npos) {
      EXPECT_EQ(platform::Cp866Upper(byte), static_cast<uint8_t>(upper[l])) << b;
      EXPECT_EQ(platform::Cp866Lower(byte), byte) << b;
      ++letters;
    } else {
      EXPECT_EQ(platform::Cp866Upper(byte), byte) << b;
      EXPECT_EQ(platform::Cp866Lower(byte), byte) << b;
    }
  }
  EXPECT_EQ(letters, 2 * (26 + 33));
}

}  // namespace
