// The pieces the writers put their text with: numbers in decimal, made from digit pairs, texts
// filled to a width sixteen bytes at a time, and code page 866 texts as UTF-8.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "formats/list_values.h"
#include "formats/text_blocks.h"
#include "formats/text_buffer.h"
#include "platform/cp866.h"

namespace {

char* Utf8Plain(char* p, std::string_view cp866) {
  return formats::PutUtf8Blocks<false>(p, cp866, formats::Cp866Utf8Chars());
}
#ifdef ZALVOR_LETTER_SHUFFLE
__attribute__((target("ssse3"))) char* Utf8Shuffled(char* p, std::string_view cp866) {
  return formats::PutUtf8Blocks<true>(p, cp866, formats::Cp866Utf8Chars());
}
#endif

// Every length of every path: each power of ten and its neighbours, and the ends of the ranges.
TEST(TextPieces, NumbersAreWhatToCharsWrites) {
  std::vector<int64_t> values = {INT64_MIN, INT32_MIN, -1, UINT32_MAX, int64_t{UINT32_MAX} + 1, INT64_MAX};
  for (int64_t power = 1; power <= 100000000000; power *= 10)
    for (const int64_t v : {power - 1, power, power + 1, 2 * power - 1, 9 * power + 1}) values.push_back(v);
  for (int64_t v = 0; v < 20000; ++v) values.push_back(v);
  for (const int64_t v : values) {
    char expected[24], got[24];
    const auto end = std::to_chars(expected, expected + sizeof expected, v).ptr;
    EXPECT_EQ(std::string(got, formats::PutNumber(got, v)), std::string(expected, end)) << v;
  }
}

// Each width up to three blocks and a half, each length of text up to it, with the text's
// readable bytes ending at once behind it or far beyond it: the text and then spaces, and
// nothing written beyond a block behind the width.
TEST(TextPieces, APaddedTextIsItsBytesThenSpaces) {
  std::string source;
  for (int i = 0; i < 80; ++i) source += static_cast<char>(0x80 + i);
  for (size_t width = 0; width <= 56; ++width) {
    for (size_t n = 0; n <= width; ++n) {
      for (const size_t readable : {n, source.size()}) {
        std::string out(width + 2 * formats::kBlock, '#');
        formats::PutPaddedBlocks(out.data(), source.data(), n, width, source.data() + readable);
        EXPECT_EQ(out.substr(0, width), source.substr(0, n) + std::string(width - n, ' ')) << width << " " << n;
        EXPECT_EQ(out.substr(width + formats::kBlock - 1), std::string(formats::kBlock + 1, '#')) << width << " " << n;
      }
    }
  }
}

// Texts of every length up to four blocks and more, of ASCII alone, of Russian letters and
// ASCII (control characters too), and with the other characters among them (Ё, ё, the box
// drawing, the no-break space): each character as the code page's table gives it, by each
// conversion, and nothing written beyond the room each asks for.
TEST(TextPieces, ACp866TextIsEachCharacterInUtf8) {
  std::string ascii, letters = "\x01\x1F !09AZaz~\x7F", others = "\xF0\xF1\xB0\xDB\xF8\xFF";
  for (int b = 0; b < 0x80; ++b) ascii += static_cast<char>(b);
  for (int b = 0x80; b < 0xB0; ++b) letters += static_cast<char>(b);
  for (int b = 0xE0; b < 0xF0; ++b) letters += static_cast<char>(b);
  const std::string alphabets[] = {ascii, letters, letters + "\xF1", letters + others};
  struct Conversion {
    const char* name;
    char* (*put)(char*, std::string_view);
    size_t slack;
  };
  std::vector<Conversion> conversions = {{"table", formats::PutCp866AsUtf8, 1},
                                         {"blocks", Utf8Plain, formats::kUtf8Slack}};
#ifdef ZALVOR_LETTER_SHUFFLE
  if (formats::HasByteShuffle()) conversions.push_back({"shuffle", Utf8Shuffled, formats::kUtf8Slack});
#endif
  std::mt19937 random(866);
  for (const Conversion& conversion : conversions)
    for (const std::string& alphabet : alphabets)
      for (size_t n = 0; n <= 70; ++n)
        for (int round = 0; round < 8; ++round) {
          std::string text;
          for (size_t i = 0; i < n; ++i) text += alphabet[random() % alphabet.size()];
          const size_t room = 3 * n + conversion.slack;
          std::string out(room + 8, '#');
          const std::string got(out.data(), conversion.put(out.data(), text));
          EXPECT_EQ(got, platform::Cp866ToUtf8(text)) << conversion.name << " " << n;
          EXPECT_EQ(out.substr(room), std::string(8, '#')) << conversion.name << " " << n;
        }
}

}  // namespace
