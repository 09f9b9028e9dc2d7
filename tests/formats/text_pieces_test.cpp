// The pieces the writers put their text with: numbers in decimal, made from digit pairs, and
// texts filled to a width sixteen bytes at a time.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/text_blocks.h"
#include "formats/text_buffer.h"

namespace {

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

}  // namespace
