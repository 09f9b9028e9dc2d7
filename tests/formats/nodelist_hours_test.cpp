/*
 * Checks the hour arithmetic for nodelist entries, where a period is a start and an end in minutes
 * from midnight. A T flag or a zone number gives a period in UTC, a shift by an offset in minutes
 * turns it into local time, and the result is written as text. Flags, shifts and offsets are each
 * checked against a table of inputs and expected results.
 */
#include "formats/nodelist_hours.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace formats::nodelist;

// The two letters after T count hours from A = 0 to X = 23, and a small letter adds half an hour,
// so TuB is 20:30 to 01:00, or 1230 to 60.
TEST(NodelistHours, OnlineTimeFlags) {
  struct Case {
    std::string flag;
    int start, end;  // -1: not a T flag
  };
  const std::vector<Case> cases = {
      {"TuB", 20 * 60 + 30, 60},  // across midnight
      {"TAX", 0, 23 * 60},      {"TaA", 30, 0},       {"TxX", 23 * 60 + 30, 23 * 60},
      {"TBF", 60, 5 * 60},      {"TYA", -1, -1},      {"TAy", -1, -1},
      {"TA", -1, -1},           {"TABC", -1, -1},     {"tAB", -1, -1},
      {"T#A", -1, -1},
  };
  for (const Case& c : cases) {
    const auto p = OnlineTimeFlag(c.flag);
    ASSERT_EQ(p.has_value(), c.start >= 0) << c.flag;
    if (p) {
      EXPECT_EQ(*p, (Period{static_cast<uint16_t>(c.start), static_cast<uint16_t>(c.end)})) << c.flag;
    }
  }
}

TEST(NodelistHours, ZoneMailHours) {
  EXPECT_EQ(ZoneMailHour(1), (Period{540, 600}));
  EXPECT_EQ(ZoneMailHour(2), (Period{150, 210}));
  EXPECT_EQ(ZoneMailHour(3), (Period{1080, 1140}));
  EXPECT_EQ(ZoneMailHour(4), (Period{480, 540}));
  EXPECT_EQ(ZoneMailHour(5), (Period{60, 120}));
  EXPECT_EQ(ZoneMailHour(6), (Period{1200, 1260}));
  EXPECT_FALSE(ZoneMailHour(0));
  EXPECT_FALSE(ZoneMailHour(7));
  EXPECT_FALSE(ZoneMailHour(21));
}

TEST(NodelistHours, ShiftedIntoLocalTime) {
  // Start and end each wrap round the 1440 minutes of a day: 1230 - 330 is 900 or 15:00, and 60 -
  // 330 is -270, which wraps to 1170 or 19:30.
  struct Case {
    Period utc;
    int offset;
    std::string local;
  };
  const std::vector<Case> cases = {
      {{150, 210}, 180, "05:30-06:30"},
      {{1230, 60}, 180, "23:30-04:00"},   // TuB at UTC+3
      {{1230, 60}, -330, "15:00-19:30"},  // across midnight no more
      {{60, 300}, -120, "23:00-03:00"},   // now across midnight
      {{1320, 1380}, 60, "23:00-24:00"},  // ends at midnight: 24:00, not 00:00
      {{0, 1440}, 180, "00:00-24:00"},    // the whole day stays whole
      {{0, 1440}, -720, "00:00-24:00"},
      {{600, 600}, 60, "11:00-11:00"},
      {{100, 200}, 1440 * 2 + 60, "02:40-04:20"},
  };
  for (const Case& c : cases) EXPECT_EQ(PeriodText(Shifted(c.utc, c.offset)), c.local) << c.offset;
}

TEST(NodelistHours, UtcOffsets) {
  struct Case {
    std::string text;
    int minutes;  // 9999: refused
  };
  const std::vector<Case> cases = {
      {"+03:00", 180}, {"3", 180},       {"-05:30", -330}, {"+0530", 330},  {"0", 0},         {"-00:00", 0},
      {"+14:00", 840}, {"-12:00", -720}, {"+14:01", 9999}, {"-13", 9999},   {"+3:7", 9999},   {"+03:60", 9999},
      {"", 9999},      {"+", 9999},      {"03:00x", 9999}, {"UTC+3", 9999}, {"+123", 9999},
  };
  for (const Case& c : cases) {
    const auto m = ParseUtcOffset(c.text);
    // 9999 lies outside the accepted offsets of -720 to 840, so it can stand for a refusal without
    // hiding a real value.
    EXPECT_EQ(m.value_or(9999), c.minutes) << c.text;
  }
  EXPECT_EQ(UtcOffsetText(180), "+03:00");
  EXPECT_EQ(UtcOffsetText(-330), "-05:30");
  EXPECT_EQ(UtcOffsetText(0), "+00:00");
}

}  // namespace
