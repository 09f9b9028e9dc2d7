// The BoardList-style table: a box-drawn text table with a region row in its heading, then one
// 128-character row per BBS with its name, data phone, modem, weekday hours and a code for the
// weekend hours, first operator, an empty BoardNet address column and the voice phone.
#include <cstring>
#include <memory>

#include "formats/output_file.h"
#include "formats/registry.h"
#include "formats/writer.h"
#include "platform/cp866.h"

using namespace platform::literals;

namespace formats {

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

class BoardList final : public ListWriter {
 public:
  explicit BoardList(const OutputName& name) : name_(name) {}

  void Begin(const ListInfo&) override {
    const Pieces& t = Table();
    out_.Create(name_);
    out_.WriteLine(ExportBanner());
    for (const std::string* line : {&t.top, &t.caption1, &t.caption2, &t.split, &t.region, &t.region_split})
      out_.WriteLine(*line);
  }

  void Record(const ListRecord& item) override {
    const Pieces& t = Table();
    const db::BbsRecord& r = *item.record;
    char weekdays[kHoursRangeLength], weekend[kHoursRangeLength];
    HoursRangeInto(weekdays, r.WorkStart.Get(), r.WorkEnd.Get());
    HoursRangeInto(weekend, r.WorkStartWeekend.Get(), r.WorkEndWeekend.Get());
    row_.Clear();
    row_.Add(t.bar_space).Padded(FieldText(r.Name), 26);
    row_.Add(t.bar_space).Padded(From(FieldText(r.Phone), 2), 12);
    row_.Add(t.space_bar_space).Padded(FieldText(r.Modem), 19);
    row_.Add(t.bar_space).Add(std::string_view(weekdays, kHoursRangeLength));
    row_.Add(t.space_bar_space).Add(WeekendCode(weekdays, weekend));
    // The operator starts right after its bar; the BoardNet address column stays empty.
    row_.Add(t.space_bar).Padded(FirstSysOp(r), 20);
    row_.Add(t.bar).Add(t.empty_address);
    row_.Padded(From(FieldText(r.SysOpPhone), 6).substr(0, 8), 8).Add(t.bar);
    out_.WriteLine(row_.Text());
  }

  void End() override {
    const Pieces& t = Table();
    out_.WriteLine(t.bottom);
    out_.WriteLine("");
    out_.Close();
  }

 private:
  OutputName name_;
  OutputFile out_;
  RowBuilder row_{kRowLength};
};

}  // namespace

const Format& BoardListFormat() {
  static const Format format{
      .name = "boardlist",
      .summary = "BoardList-style text table, code page 866",
      .default_name = "BOARDLST.TXT",
      .example = "zalvor-db export boardlist RODO_ZEV.DAT BOARDLST.TXT",
      .menu_label = "Формат, схожий с BoardList"_cp,
      .loses = "the FREQ and mail hours, the weekend hours (but whether they are those of the weekdays, all day or none), "
               "the speeds, the address, all SysOps but the first and the other fields; texts are cut to their columns",
      .writer = WriterOf<BoardList>,
  };
  return format;
}

}  // namespace formats
