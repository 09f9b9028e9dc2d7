// The MBList-style table: a box-drawn text table, one 157-character row per BBS with its name,
// data phone, modem, lowest speed, weekday and weekend hours, first operator, address without
// its domain, whether it serves file requests, and the operator's voice phone.#include <memory>

#include "formats/output_file.h"
#include "formats/registry.h"
#include "formats/writer.h"
#include "platform/cp866.h"

using namespace platform::literals;

namespace formats {

namespace {

// The nine columns are 27, 14, 20, 7, 27, 20, 14, 4 and 14 wide, 147 in all, and ten bars make it
// 157. A change to one width has to be made in the borders, the captions and Record alike.
constexpr size_t kRowLength = 157;

// Table fills these by position, and as they are all strings a text out of order would still
// compile.
struct Pieces {
  std::string top, caption1, caption2, split, bottom;
  std::string bar, bar_space, space_bar_space, space_bar, freq_yes, freq_no;
};

// Built once, at the first call. In code page 866 a box-drawing character is one byte, so the
// length of a line in bytes is also its width in the table.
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

// Begin opens the output and writes the heading, Record adds one line per BBS, and End draws the
// bottom border and closes the output, so they have to be called in that order.
class MbList final : public ListWriter {
 public:
  explicit MbList(const OutputName& name) : name_(name) {}

  void Begin(const ListInfo&) override {
    const Pieces& t = Table();
    out_.Create(name_);
    out_.WriteLine(ExportBanner());
    for (const std::string* line : {&t.top, &t.caption1, &t.caption2, &t.split}) out_.WriteLine(*line);
  }

  void Record(const ListRecord& item) override {
    const Pieces& t = Table();
    const db::BbsRecord& r = *item.record;
    // File requests are served when the FREQ hours hold anything besides spaces.
    const bool serves_freq = FieldText(r.FreqTime).find_first_not_of(' ') != std::string_view::npos;
    // One builder serves all the records, so the row before has to go first.
    row_.Clear();
    row_.Add(t.bar_space).Padded(FieldText(r.Name), 26);
    row_.Add(t.bar_space).Padded(From(FieldText(r.Phone), 2), 12);
    row_.Add(t.space_bar_space).Padded(FieldText(r.Modem), 19);
    row_.Add(t.bar_space).Number(r.MinSpeed.Get(), 6);
    // Each half of the working time is 13 wide, and the pieces around it put a space on either
    // side, which leaves 11 characters for Hours.
    row_.Add(t.bar_space).Hours(r.WorkStart.Get(), r.WorkEnd.Get());
    row_.Add(t.space_bar_space).Hours(r.WorkStartWeekend.Get(), r.WorkEndWeekend.Get());
    // The operator and the address start right after their bars.
    row_.Add(t.space_bar).Padded(FirstSysOp(r), 20);
    row_.Add(t.bar).Padded(BareAddress(r), 14);
    // The Yes and No pieces also hold the bar behind the answer and the space that opens the voice
    // column, so the 13 characters of the phone fill its 14.
    row_.Add(t.bar_space).Add(serves_freq ? t.freq_yes : t.freq_no);
    row_.Padded(From(FieldText(r.SysOpPhone), 2), 13).Add(t.bar);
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

const Format& MbListFormat() {
  static const Format format{
      .name = "mblist",
      .summary = "MBList-style text table, code page 866",
      .default_name = "MBLIST",
      .example = "zalvor-db export mblist RODO_ZEV.DAT MBLIST",
      .menu_label = "Формат, схожий с MBList"_cp,
      .loses = "the FREQ and mail hours (but whether it serves file requests), the top speed, all SysOps but the first, the "
               "address's domain and the other fields; texts are cut to their columns",
      .writer = WriterOf<MbList>,
  };
  return format;
}

}  // namespace formats
