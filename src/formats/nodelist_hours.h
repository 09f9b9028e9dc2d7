// Working hours from a nodelist's flags: the zone mail hour, the online times of a T flag, and
// UTC turned into the list's local time.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace formats::nodelist {

// Minutes after midnight, start to end; an end before the start runs past midnight, 0 to
// 1440 is the whole day.
struct Period {
  uint16_t start = 0, end = 0;
  bool operator==(const Period&) const = default;
};

inline constexpr Period kWholeDay{0, 1440};

// The zone's mail hour in UTC (zones 1 to 6), when every node of it takes mail.
std::optional<Period> ZoneMailHour(uint32_t zone);
// The online time of a flag Tyz ("TuB": 20:30 to 01:00 UTC): y the start, z the end, A for
// 00:00, a for 00:30 ... X for 23:00, x for 23:30. Nothing for any other flag.
std::optional<Period> OnlineTimeFlag(std::string_view flag);
// The same period offset_minutes later (east of UTC positive); the whole day stays whole.
Period Shifted(Period p, int offset_minutes);
// "20:30-01:00", as the list writes hours.
std::string PeriodText(Period p);
// The same eleven characters at out; returns where they end.
inline constexpr size_t kPeriodTextSize = 11;
char* PutPeriodText(char* out, Period p);

// The local time's offset from UTC now, in minutes east.
int LocalUtcOffset();
// "+03:00", "-05:30", "+00:00".
std::string UtcOffsetText(int offset_minutes);
// "+03:00", "3", "-5:30", "+0530": minutes east of UTC, from -12:00 to +14:00.
std::optional<int> ParseUtcOffset(std::string_view text);

}  // namespace formats::nodelist
