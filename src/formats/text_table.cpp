// The plain-text table: every field of every BBS in one 868-character line, 27 columns of fixed
// width between vertical bars, under a heading row with the Russian field captions.
#include <array>
#include <charconv>
#include <memory>

#include "formats/output_file.h"
#include "formats/registry.h"
#include "formats/text_blocks.h"
#include "formats/text_buffer.h"
#include "formats/writer.h"
#include "platform/cp866.h"
#include "util/dates.h"
#include "util/text.h"

using namespace platform::literals;

namespace formats {

namespace {

constexpr size_t kColumns = 27;
constexpr std::array<uint8_t, kColumns> kWidths = {30, 20, 20, 37, 37, 37, 37, 37, 37, 25, 6, 6, 40, 40,
                                                   14, 24, 20, 30, 30, 20, 20, 9,  10, 12, 20, 8, 160};

constexpr size_t RowLength() {
  size_t length = 1;
  for (uint8_t w : kWidths) length += w + 3u;
  return length;
}
constexpr size_t kRowLength = RowLength();
static_assert(kRowLength == 868);

struct Pieces {
  std::array<std::string, kColumns> captions;
  std::string bar;
  std::string yes, no;
  // The working-days text of every weekday set (bit 7 plays no part).
  std::array<std::string, 128> weekdays;
};

const Pieces& Texts() {
  static const Pieces pieces = [] {
    Pieces p{{"Hазвание BBS"_cp, "Телефон"_cp, "Рабочие дни"_cp, "Рабочее вpемя"_cp, "Вpемя для FREQ"_cp,
              "Почтовые часы"_cp, "Рабочее вpемя в вых."_cp, "Вpемя для FREQ в вых."_cp,
              "Почтовые часы в вых."_cp, "Маpка модема"_cp, "Мин."_cp, "Макс."_cp, "Hапpавление BBS"_cp,
              "Имя SysOp'а"_cp, "Телефон SysOp'а"_cp, "Когда звонить SysOp'у"_cp, "Местонахождение BBS"_cp,
              "Сетевой адpес"_cp, "On-Line доступ в сети"_cp, "BBS ПО"_cp, "Почтовое ПО"_cp, "Есть RIP?"_cp,
              "Публичная?"_cp, "IEMSI Login?"_cp, "Теpминал"_cp, "Действит"_cp,
              "Дополнительная инфоpмация"_cp},
             "│"_cp,
             util::YesNoText(true),
             util::YesNoText(false),
             {}};
    for (size_t s = 0; s < p.weekdays.size(); ++s) p.weekdays[s] = util::WeekdaysText(static_cast<util::WeekdaySet>(s));
    return p;
  }();
  return pieces;
}

// A row as it is made in place: a bar, then for each column a space, its text cut or filled to
// the width, a space and a bar; then the line's end. Each column's text is copied in blocks,
// and what a block puts behind the column is written over by the next.
class TableRow {
 public:
  static constexpr size_t kRoom = kRowLength + 2 + kBlock;

  // At room of kRoom bytes; the bar is one character.
  TableRow(char* at, const Pieces& pieces) : p_(at), bar_(pieces.bar[0]) { *p_++ = bar_; }
  // A text that may be read up to readable_end.
  TableRow& Text(std::string_view text, const char* readable_end) {
    const size_t width = kWidths[column_++];
    *p_ = ' ';
    PutPaddedBlocks(p_ + 1, text.data(), text.size() < width ? text.size() : width, width, readable_end);
    p_ += 1 + width;
    p_[0] = ' ';
    p_[1] = bar_;
    p_ += 2;
    return *this;
  }
  TableRow& Text(std::string_view text) { return Text(text, text.data() + text.size()); }
  template <size_t N>
  TableRow& Field(const util::CountedText<N>& field, const char* readable_end) {
    return Text(FieldText(field), readable_end);
  }
  TableRow& Number(int32_t value) {
    char digits[kBlock];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return Text(std::string_view(digits, static_cast<size_t>(result.ptr - digits)), digits + sizeof digits);
  }
  // The end of the line; returns where it ends.
  char* End() {
    p_[0] = '\r';
    p_[1] = '\n';
    return p_ + 2;
  }

 private:
  char* p_;
  char bar_;
  size_t column_ = 0;
};

class TextTable final : public TextFileWriter {
 public:
  explicit TextTable(const OutputName& name) : TextFileWriter(name) {}

  void Begin(const ListInfo&) override {
    const Pieces& texts = Texts();
    Open();
    out_.Append(ExportBanner());
    out_.Append("\r\n");
    TableRow row(out_.Room(TableRow::kRoom), texts);
    for (const std::string& caption : texts.captions) row.Text(caption);
    out_.Commit(row.End());
  }

  void Record(const ListRecord& item) override {
    const Pieces& texts = Texts();
    const db::BbsRecord& r = *item.record;
    const char* const e = reinterpret_cast<const char*>(&r + 1);
    TableRow row(out_.Room(TableRow::kRoom), texts);
    row.Field(r.Name, e).Field(r.Phone, e).Text(texts.weekdays[r.WorkDays & 0x7F]);
    row.Field(r.WorkTime, e).Field(r.FreqTime, e).Field(r.MailTime, e);
    row.Field(r.WorkTimeWeekend, e).Field(r.FreqTimeWeekend, e).Field(r.MailTimeWeekend, e);
    row.Field(r.Modem, e).Number(r.MinSpeed.Get()).Number(r.MaxSpeed.Get());
    row.Field(r.Orientation, e).Field(r.SysOpName, e).Field(r.SysOpPhone, e);
    row.Field(r.SysOpCallTime, e).Field(r.Location, e).Field(r.NetAddress, e);
    row.Field(r.OnlineAccess, e).Field(r.BbsSoftware, e).Field(r.MailSoftware, e);
    row.Text(r.HasRip != 0 ? texts.yes : texts.no).Text(r.IsPublic != 0 ? texts.yes : texts.no);
    row.Text(r.HasIemsi != 0 ? texts.yes : texts.no);
    row.Field(r.Terminal, e).Field(r.ValidUntil, e).Field(r.ExtraInfo, e);
    out_.Commit(row.End());
  }

  void End() override { Finish(); }
};

}  // namespace

const Format& TextTableFormat() {
  static const Format format{
      .name = "text",
      .summary = "plain-text table of every field, code page 866",
      .default_name = "ZAL_BBS.TXT",
      .example = "zalvor-db export text RODO_ZEV.DAT ZAL_BBS.TXT",
      .menu_label = "Текстовый файл"_cp,
      .loses = "the working hours as minutes (their texts stay), the flag bits beyond yes or no and the working days' eighth "
               "bit; texts are cut to their columns",
      .writer = WriterOf<TextTable>,
  };
  return format;
}

}  // namespace formats
