#include "platform/cp866.h"

#include <gtest/gtest.h>

namespace {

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

}  // namespace
