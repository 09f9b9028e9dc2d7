#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string_view>

using platform::DecodeUtf8;
using platform::DecodeUtf8Whole;
using platform::Utf8Status;

// The one decoder behind the keys, the text conversions and the list tool: each kind of
// sequence with the character it gives or the bytes it spans.
TEST(Utf8, EachKindOfSequence) {
  struct Case {
    std::string_view bytes;
    Utf8Status status;
    char32_t code;
    size_t length;
  };
  using S = Utf8Status;
  const Case cases[] = {
      {"A", S::kComplete, U'A', 1},
      {"\xD0\x96x", S::kComplete, U'Ж', 2},
      {"\xE2\x96\x88", S::kComplete, U'█', 3},
      {"\xF0\x9F\x98\x80", S::kComplete, 0x1F600, 4},
      {"\xF4\x8F\xBF\xBF", S::kComplete, 0x10FFFF, 4},
      {"\xD0", S::kIncomplete, 0, 1},
      {"\xE2\x96", S::kIncomplete, 0, 2},
      {"\xC1\x81", S::kInvalid, 0, 2},              // overlong lead and its continuation
      {"\xC0\xAF/", S::kInvalid, 0, 2},
      {"\xE0\x80\xAF", S::kInvalid, 0, 3},          // overlong three-byte form
      {"\xF0\x80\x80\xAF", S::kInvalid, 0, 4},      // overlong four-byte form
      {"\xED\xA0\x80", S::kInvalid, 0, 3},          // a surrogate
      {"\xF4\x90\x80\x80", S::kInvalid, 0, 4},      // past U+10FFFF
      {"\xF5\x80\x80\x80\x80", S::kInvalid, 0, 4},  // no such lead: at most a character's length
      {"\x80\x80", S::kInvalid, 0, 2},              // stray continuation bytes
      {"\xFF", S::kInvalid, 0, 1},
      {"\xD0" "A", S::kInvalid, 0, 1},              // a continuation missing: the lead alone
      {"\xE2\x96" "A", S::kInvalid, 0, 2},
  };
  for (const Case& c : cases) {
    const auto ch = DecodeUtf8(c.bytes, 0);
    EXPECT_EQ(ch.status, c.status) << testing::PrintToString(c.bytes);
    EXPECT_EQ(ch.length, c.length) << testing::PrintToString(c.bytes);
    if (c.status == S::kComplete) {
      EXPECT_EQ(ch.code, c.code) << testing::PrintToString(c.bytes);
    }
    // In a whole text, a cut-off character is not UTF-8.
    const auto whole = DecodeUtf8Whole(c.bytes, 0);
    EXPECT_EQ(whole.status, c.status == S::kIncomplete ? S::kInvalid : c.status);
  }
}
