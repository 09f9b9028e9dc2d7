// The BoardList-style table: a box-drawn text table with a region row in its heading, then one
// 128-character row per BBS with its name, data phone, modem, weekday hours and a code for the
// weekend hours, first operator, an empty BoardNet address column and the voice phone.
#include <cstring>
#include <memory>

#include "formats/output_file.h"
#include "formats/registry.h"
#include "formats/text_blocks.h"
#include "formats/text_buffer.h"
#include "formats/writer.h"
#include "platform/cp866.h"

using namespace platform::literals;

namespace formats {

namespace {

constexpr size_t kRowLength = 128;

// A short piece of a row (at most a block), stored whole with what follows it in its block.
struct Piece {
  Block bytes{};
  size_t size = 0;
  explicit Piece(std::string_view text) : size(text.size()) { std::memcpy(&bytes, text.data(), text.size()); }
};

struct Pieces {
  std::string top, caption1, caption2, split, region, region_split, bottom;
  Piece bar, bar_space, space_bar_space, space_bar, empty_address;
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
      Piece("│"_cp),
      Piece("│ "_cp),
      Piece(" │ "_cp),
      Piece(" │"_cp),
      Piece("            │"_cp),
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

// Where a row is made in place: each piece is put at the pointer, which moves on past it; a
// text cut or filled to its width is copied in blocks, and what a block puts behind the piece
// is written over by the next one.
class RowAt {
 public:
  static constexpr size_t kRoom = kRowLength + 2 + kBlock;

  RowAt(char* at, const char* readable_end) : p_(at), readable_end_(readable_end) {}
  RowAt& Add(const Piece& piece) {
    StoreBlock(p_, piece.bytes);
    p_ += piece.size;
    return *this;
  }
  RowAt& Add(std::string_view text) {
    std::memcpy(p_, text.data(), text.size());
    p_ += text.size();
    return *this;
  }
  // A text of the record, cut or filled to width.
  RowAt& Padded(std::string_view text, size_t width) {
    PutPaddedBlocks(p_, text.data(), text.size() < width ? text.size() : width, width, readable_end_);
    p_ += width;
    return *this;
  }
  RowAt& Hours(const char (&range)[kHoursRangeLength]) {
    std::memcpy(p_, range, kHoursRangeLength);
    p_ += kHoursRangeLength;
    return *this;
  }
  // The end of the line; returns where it ends.
  char* End() { return Add("\r\n").p_; }

 private:
  char* p_;
  const char* readable_end_;
};

class BoardList final : public TextFileWriter {
 public:
  explicit BoardList(const OutputName& name) : TextFileWriter(name) {}

  void Begin(const ListInfo&) override {
    const Pieces& t = Table();
    Open();
    for (const std::string* line : {&ExportBanner(), &t.top, &t.caption1, &t.caption2, &t.split, &t.region,
                                    &t.region_split}) {
      out_.Append(*line);
      out_.Append("\r\n");
    }
  }

  void Record(const ListRecord& item) override {
    const Pieces& t = Table();
    const db::BbsRecord& r = *item.record;
    char weekdays[kHoursRangeLength], weekend[kHoursRangeLength];
    HoursRangeInto(weekdays, r.WorkStart.Get(), r.WorkEnd.Get());
    HoursRangeInto(weekend, r.WorkStartWeekend.Get(), r.WorkEndWeekend.Get());
    RowAt row(out_.Room(RowAt::kRoom), reinterpret_cast<const char*>(&r + 1));
    row.Add(t.bar_space).Padded(FieldText(r.Name), 26);
    row.Add(t.bar_space).Padded(From(FieldText(r.Phone), 2), 12);
    row.Add(t.space_bar_space).Padded(FieldText(r.Modem), 19);
    row.Add(t.bar_space).Hours(weekdays);
    row.Add(t.space_bar_space).Add(WeekendCode(weekdays, weekend));
    // The operator starts right after its bar; the BoardNet address column stays empty.
    row.Add(t.space_bar).Padded(FirstSysOp(r), 20);
    row.Add(t.bar).Add(t.empty_address);
    row.Padded(From(FieldText(r.SysOpPhone), 6).substr(0, 8), 8).Add(t.bar);
    out_.Commit(row.End());
  }

  void End() override {
    const Pieces& t = Table();
    out_.Append(t.bottom);
    out_.Append("\r\n\r\n");
    Finish();
  }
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
