/*
 * Compares the pane's line builder with the string helpers of util, which supply the expected
 * results, so a change to one side needs the same change to the other.
 */
#include "viewer/screen_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "util/dates.h"
#include "util/text.h"

namespace {

// The pane's in-place pieces give what the text helpers give.
TEST(ScreenLine, AsTheTextHelpersGiveIt) {
  for (int days = 0; days < 256; ++days) {
    viewer::ScreenLine line;
    line << "~";
    viewer::AppendWeekdays(line, static_cast<util::WeekdaySet>(days));
    EXPECT_EQ(line.View(), "~" + util::WeekdaysText(static_cast<util::WeekdaySet>(days))) << days;
  }
  const std::string text = "0123456789";
  // The text has ten characters: 10 starts at its end, 11 and 200 start beyond it.
  for (size_t from : {0, 1, 5, 10, 11, 200})
    for (size_t count : {0, 1, 3, 43, 300})
      EXPECT_EQ(viewer::PieceOf(text, from, count), util::Piece(text, from, count)) << from << " " << count;

  // The smallest and largest values check the sign and the full ten digits.
  viewer::ScreenLine numbers;
  numbers << -2147483647 - 1 << "/" << 0 << "/" << 2147483647;
  EXPECT_EQ(numbers.View(), util::LongToStr(INT32_MIN) + "/0/" + util::LongToStr(INT32_MAX));
  for (int width : {0, 5, 30, 200})
    EXPECT_EQ((viewer::ScreenLine() << "SysOp: ~" << std::string(150, 'x')).PadTo(static_cast<size_t>(width)).View(),
              util::PadTo("SysOp: ~" + std::string(150, 'x'), static_cast<uint8_t>(width)))
        << width;
}

}  // namespace
