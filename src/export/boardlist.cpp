// The BoardList-style table: a box-drawn text table with a region row in its heading, then one
// 128-character row per BBS with its name, data phone, modem, weekday hours and a code for the
// weekend hours, first operator, an empty BoardNet address column and the voice phone.
#include <cstring>

#include "export/formats.h"
#include "platform/cp866.h"

using namespace platform::literals;

namespace exporting {

namespace {

constexpr size_t kRowLength = 128;

struct Pieces {
  std::string top, caption1, caption2, split, region, region_split, bottom;
  std::string bar, bar_space, space_bar_space, space_bar, empty_address;
};

const Pieces& Table() {
  static const Pieces pieces{
      "┌───────────────────────────┬──────────────┬────────────────────┬───────────────────┬────────────────────┬────────────┬────────┐"_cp,
      "│ BBS name                  │ Data phone   │ Modem              │ Working time, Zlv │ SysOp name         │  BoardNet  │ Voice  │"_cp,
      "│                           │              │ speed/protocols    │ weekdays   weekend│                    │  address:  │ phone  │"_cp,
      "├───────────────────────────┼──────────────┼────────────────────┼───────────────────┼────────────────────┼────────────┼────────┤"_cp,
      "│ ■■ Zalvor & Zalvor Region │ 095-xxx-xxxx │                    │ local time is +0h │                    │            │        │"_cp,
      "│                           │              │                    ├─────────────┬─────┤                    │            │        │"_cp,
      "└───────────────────────────┴──────────────┴────────────────────┴─────────────┴─────┴────────────────────┴────────────┴────────┘"_cp,
      "│"_cp,
      "│ "_cp,
      " │ "_cp,
      " │"_cp,
      "            │"_cp,
  };
  return pieces;
}

// The weekend column: the same hours as on weekdays, all day, no work, or other hours that
// the column has no room for.
std::string_view WeekendCode(const char* weekdays, const char* weekend) {
  if (std::memcmp(weekend, weekdays, kHoursRangeLength) == 0) return "<<<";
  const std::string_view e(weekend, kHoursRangeLength);
  if (e == "00:00-24:00") return "24h";
  if (e == "00:00-00:00") return "---";
  return "???";
}

}  // namespace

void WriteBoardListTable(db::BbsDatabase database, const OutputName& name) {
  const Pieces& t = Table();
  OutputFile out;
  out.Create(name);
  out.WriteLine(ExportBanner());
  for (const std::string* line : {&t.top, &t.caption1, &t.caption2, &t.split, &t.region, &t.region_split})
    out.WriteLine(*line);
  database.Rewind();

  RowBuilder row(kRowLength);
  const int count = database.RecordCount();
  for (int n = 1; n <= count; ++n) {
    database.Select(n);
    const db::BbsRecord& r = database.CurrentRecord;
    char weekdays[kHoursRangeLength], weekend[kHoursRangeLength];
    HoursRangeInto(weekdays, r.WorkStart.Get(), r.WorkEnd.Get());
    HoursRangeInto(weekend, r.WorkStartWeekend.Get(), r.WorkEndWeekend.Get());
    row.Clear();
    row.Add(t.bar_space).Padded(FieldText(r.Name), 26);
    row.Add(t.bar_space).Padded(From(FieldText(r.Phone), 2), 12);
    row.Add(t.space_bar_space).Padded(FieldText(r.Modem), 19);
    row.Add(t.bar_space).Add(std::string_view(weekdays, kHoursRangeLength));
    row.Add(t.space_bar_space).Add(WeekendCode(weekdays, weekend));
    // The operator starts right after its bar; the BoardNet address column stays empty.
    row.Add(t.space_bar).Padded(FirstSysOp(r), 20);
    row.Add(t.bar).Add(t.empty_address);
    row.Padded(From(FieldText(r.SysOpPhone), 6).substr(0, 8), 8).Add(t.bar);
    out.WriteLine(row.Text());
  }

  out.WriteLine(t.bottom);
  out.WriteLine("");
  out.Close();
}

}  // namespace exporting
