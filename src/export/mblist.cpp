// The MBList-style table: a box-drawn text table, one 157-character row per BBS with its name,
// data phone, modem, lowest speed, weekday and weekend hours, first operator, address without
// its domain, whether it serves file requests, and the operator's voice phone.
#include "export/formats.h"
#include "platform/cp866.h"

using namespace platform::literals;

namespace exporting {

namespace {

constexpr size_t kRowLength = 157;

struct Pieces {
  std::string top, caption1, caption2, split, bottom;
  std::string bar, bar_space, space_bar_space, space_bar, freq_yes, freq_no;
};

const Pieces& Table() {
  static const Pieces pieces{
      "┌───────────────────────────┬──────────────┬────────────────────┬───────┬───────────────────────────┬────────────────────┬──────────────┬────┬──────────────┐"_cp,
      "│ BBS name                  │ Data phone   │ Modem              │  Min  │        Working time       │ SysOp name         │   Network    │Freq│    Voice     │"_cp,
      "│                           │              │ speed/protocols    │ speed │ weekdays          weekend │                    │   address    │    │    phone     │"_cp,
      "├───────────────────────────┼──────────────┼────────────────────┼───────┼─────────────┬─────────────┼────────────────────┼──────────────┼────┼──────────────┤"_cp,
      "└───────────────────────────┴──────────────┴────────────────────┴───────┴─────────────┴─────────────┴────────────────────┴──────────────┴────┴──────────────┘"_cp,
      "│"_cp,
      "│ "_cp,
      " │ "_cp,
      " │"_cp,
      "Yes│ "_cp,
      "No │ "_cp,
  };
  return pieces;
}

}  // namespace

void WriteMbListTable(db::BbsDatabase database, const OutputName& name) {
  const Pieces& t = Table();
  OutputFile out;
  out.Create(name);
  out.WriteLine(ExportBanner());
  for (const std::string* line : {&t.top, &t.caption1, &t.caption2, &t.split}) out.WriteLine(*line);
  database.Rewind();

  RowBuilder row(kRowLength);
  const int count = database.RecordCount();
  for (int n = 1; n <= count; ++n) {
    database.Select(n);
    const db::BbsRecord& r = database.CurrentRecord;
    // File requests are served when the FREQ hours hold anything besides spaces.
    const bool serves_freq = FieldText(r.FreqTime).find_first_not_of(' ') != std::string_view::npos;
    row.Clear();
    row.Add(t.bar_space).Padded(FieldText(r.Name), 26);
    row.Add(t.bar_space).Padded(From(FieldText(r.Phone), 2), 12);
    row.Add(t.space_bar_space).Padded(FieldText(r.Modem), 19);
    row.Add(t.bar_space).Number(r.MinSpeed.Get(), 6);
    row.Add(t.bar_space).Hours(r.WorkStart.Get(), r.WorkEnd.Get());
    row.Add(t.space_bar_space).Hours(r.WorkStartWeekend.Get(), r.WorkEndWeekend.Get());
    // The operator and the address start right after their bars.
    row.Add(t.space_bar).Padded(FirstSysOp(r), 20);
    row.Add(t.bar).Padded(BareAddress(r), 14);
    row.Add(t.bar_space).Add(serves_freq ? t.freq_yes : t.freq_no);
    row.Padded(From(FieldText(r.SysOpPhone), 2), 13).Add(t.bar);
    out.WriteLine(row.Text());
  }

  out.WriteLine(t.bottom);
  out.WriteLine("");
  out.Close();
}

}  // namespace exporting
