/*
 * Converts between calendar dates and day numbers in integer arithmetic and formats dates, weekday
 * sets and minute counts as text. A day number is shown by turning it back into a date and joining
 * zero-filled pieces. Apart from the constant weekday table no state is kept.
 */
#include "util/dates.h"

#include "platform/backend.h"
#include "platform/cp866.h"

using namespace platform::literals;

namespace util {

// Wednesday's "p" is Latin, as the list spells it.
constinit const char* const kWeekdayAbbrev[8] = {
    "", "Пн"_cp.c_str(), "Вт"_cp.c_str(), "Сp"_cp.c_str(), "Чт"_cp.c_str(), "Пт"_cp.c_str(), "Сб"_cp.c_str(), "Вс"_cp.c_str()};

DayNumber DateToDayNumber(int32_t m, int32_t d, int32_t y) {
  // January and February count as months 11 and 12 of the year before, which puts the leap day at
  // the year's end.
  const int32_t a = m < 3 ? -1 : 0;
  const int32_t p = ((y + 4800 + a) * 1461) / 4;
  const int32_t q = ((m - 2 - 12 * a) * 367) / 12;
  const int32_t r = (((y + 4900 + a) / 100) * 3) / 4;
  // For 1 January 2000: 2483334 + 336 - 51 + 1 - 32075 = 2451545. Each division must truncate
  // separately, so the terms can't be merged.
  return p + q - r + d - 32075;
}

Date DayNumberToDate(DayNumber n) {
  // 64 bits, because 4 * L and 4000 * (L + 1) can exceed 32.
  int64_t L = static_cast<int64_t>(n) + 68569;
  const int64_t N = (4 * L) / 146097;
  L = L - (146097 * N + 3) / 4;
  const int64_t I = (4000 * (L + 1)) / 1461001;
  L = L - (1461 * I) / 4 + 31;
  const int64_t J = (80 * L) / 2447;
  const int64_t day = L - (2447 * J) / 80;
  const int64_t K = J / 11;
  const int64_t month = J + 2 - 12 * K;
  const int64_t year = 100 * (N - 49) + I + K;
  return Date{static_cast<int32_t>(month), static_cast<int32_t>(day), static_cast<int32_t>(year)};
}

namespace {
Text Part(int32_t v, size_t width) {
  Text t = LongToStr(v);
  if (v < 10) t = "0" + t;
  // The cut keeps the leading digits: 12345 at width 4 gives "1234".
  return t.substr(0, width);
}
}  // namespace

Text DateText(int32_t m, int32_t d, int32_t y) { return Part(d, 2) + "/" + Part(m, 2) + "/" + Part(y, 4); }

Text DayNumberText(DayNumber n) {
  Date dt = DayNumberToDate(n);
  return DateText(dt.month, dt.day, dt.year);
}

DayNumber TodayDayNumber() {
  platform::LocalTime t = platform::CurrentBackend().Now();
  return DateToDayNumber(t.month, t.day, t.year);
}

Text WeekdaysText(WeekdaySet s) {
  Text r;
  for (int bit = 0; bit < 7; ++bit)
    if (s & (1 << bit)) {
      r += kWeekdayAbbrev[bit + 1];
      r += ' ';
    }
  return TrimSpaces(r);
}

Text TwoDigits(std::string_view t) {
  Text r(t);
  // "7" becomes " 7" and then "07"; an empty text stays empty.
  if (r.size() == 1) r = " " + r;
  r = r.substr(0, 2);
  for (char& c : r)
    if (c == ' ') c = '0';
  return r;
}

Text MinutesText(uint16_t m) {
  // 605 minutes give "10:05"; from 6000 on the hours lose their third digit.
  return TwoDigits(LongToStr(m / 60)) + ":" + TwoDigits(LongToStr(m % 60));
}

}  // namespace util
