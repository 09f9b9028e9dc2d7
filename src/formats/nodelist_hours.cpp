/*
 * Computes working hours as minutes after midnight. A period comes from a zone's number or from a
 * flag's two letters, both in UTC; shifting it by an offset in minutes gives local hours, which
 * are then written as text. The offset itself is taken from the system's clock settings or parsed
 * from what a user typed. Input that does not fit gives an empty optional.
 */
#include "formats/nodelist_hours.h"

#include <array>
#include <ctime>

namespace formats::nodelist {

namespace {

constexpr int kDay = 1440;

// The letter's minutes after midnight: A..X on the hour, a..x half past.
std::optional<uint16_t> LetterTime(char c) {
  if (c >= 'A' && c <= 'X') return static_cast<uint16_t>((c - 'A') * 60);
  if (c >= 'a' && c <= 'x') return static_cast<uint16_t>((c - 'a') * 60 + 30);
  return std::nullopt;
}

std::string TwoDigits(int v) { return {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)}; }

// Expects minutes from 0 up; 1440 comes out as "24:00".
std::string Clock(int minutes) { return TwoDigits(minutes / 60) + ":" + TwoDigits(minutes % 60); }

}  // namespace

std::optional<Period> ZoneMailHour(uint32_t zone) {
  static constexpr std::array<Period, 6> kHours = {{
      {9 * 60, 10 * 60},           // zone 1
      {2 * 60 + 30, 3 * 60 + 30},  // zone 2
      {18 * 60, 19 * 60},          // zone 3
      {8 * 60, 9 * 60},            // zone 4
      {1 * 60, 2 * 60},            // zone 5
      {20 * 60, 21 * 60},          // zone 6
  }};
  // Zone 0 must be turned away here, since zone - 1 would wrap round.
  if (zone < 1 || zone > kHours.size()) return std::nullopt;
  return kHours[zone - 1];
}

std::optional<Period> OnlineTimeFlag(std::string_view flag) {
  if (flag.size() != 3 || flag[0] != 'T') return std::nullopt;
  const auto start = LetterTime(flag[1]), end = LetterTime(flag[2]);
  if (!start || !end) return std::nullopt;
  return Period{*start, *end};
}

Period Shifted(Period p, int offset_minutes) {
  // Shifted like the others, the whole day would collapse: by 180 minutes both ends become 180.
  if (p == kWholeDay) return p;
  // The remainder of a negative number is negative, so a day is added: -300 becomes 1140.
  const int offset = ((offset_minutes % kDay) + kDay) % kDay;
  // For example, 18:00-19:00 shifted by 300 gives 1380 and 0, and the end is then set to 1440.
  Period q{static_cast<uint16_t>((p.start + offset) % kDay), static_cast<uint16_t>((p.end + offset) % kDay)};
  // A period that ends at midnight ends at 24:00, so that it stays within its day.
  if (q.end == 0 && p.end != p.start && q.start != 0) q.end = kDay;
  return q;
}

// Writes no terminating zero; out must have room for kPeriodTextSize characters.
char* PutPeriodText(char* out, Period p) {
  const auto put = [](char* at, int minutes) {
    const int hours = minutes / 60, rest = minutes % 60;
    at[0] = static_cast<char>('0' + hours / 10);
    at[1] = static_cast<char>('0' + hours % 10);
    at[2] = ':';
    at[3] = static_cast<char>('0' + rest / 10);
    at[4] = static_cast<char>('0' + rest % 10);
  };
  put(out, p.start);
  out[5] = '-';
  put(out + 6, p.end);
  return out + kPeriodTextSize;
}

std::string PeriodText(Period p) {
  char text[kPeriodTextSize];
  return std::string(text, static_cast<size_t>(PutPeriodText(text, p) - text));
}

int LocalUtcOffset() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  // tm_gmtoff is in seconds east of UTC and includes any daylight saving time in force now.
  return static_cast<int>(local.tm_gmtoff / 60);
}

std::string UtcOffsetText(int offset_minutes) {
  // The sign is written apart from the digits, so -30 gives "-00:30" and keeps its minus.
  const int a = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  return (offset_minutes < 0 ? "-" : "+") + Clock(a);
}

std::optional<int> ParseUtcOffset(std::string_view text) {
  int sign = 1;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    sign = text[0] == '-' ? -1 : 1;
    text.remove_prefix(1);
  }
  // Takes up to max digits off the front of text, so "0530" splits into 05 and 30.
  auto digits = [&](size_t max) -> std::optional<int> {
    size_t n = 0;
    int v = 0;
    while (n < text.size() && n < max && text[n] >= '0' && text[n] <= '9') v = v * 10 + (text[n++] - '0');
    if (n == 0) return std::nullopt;
    text.remove_prefix(n);
    return v;
  };
  const auto hours = digits(2);
  if (!hours) return std::nullopt;
  int minutes = 0;
  if (!text.empty()) {
    if (text[0] == ':') text.remove_prefix(1);
    // Measured before digits shortens text: minutes need exactly two characters, so "5:3" and
    // "5:300" both fail.
    const size_t left = text.size();
    const auto m = digits(2);
    if (!m || left != 2 || *m > 59) return std::nullopt;
    minutes = *m;
  }
  if (!text.empty()) return std::nullopt;
  const int total = sign * (*hours * 60 + minutes);
  // Hours alone may be as high as 99 until here; "+14:30" is 870, over the 840 allowed.
  if (total < -12 * 60 || total > 14 * 60) return std::nullopt;
  return total;
}

}  // namespace formats::nodelist
