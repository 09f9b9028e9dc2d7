// The plain-text table: every field of every BBS in one 868-character line, 27 columns of fixed
// width between vertical bars, under a heading row with the Russian field captions.
#include <array>
#include <memory>

#include "formats/output_file.h"
#include "formats/registry.h"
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
  std::string bar, space_bar;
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
             " │"_cp,
             util::YesNoText(true),
             util::YesNoText(false),
             {}};
    for (size_t s = 0; s < p.weekdays.size(); ++s) p.weekdays[s] = util::WeekdaysText(static_cast<util::WeekdaySet>(s));
    return p;
  }();
  return pieces;
}

// One row: for each column a space, its text cut or filled to the width, a space and a bar.
class TableRow {
 public:
  explicit TableRow(const Pieces& pieces) : pieces_(pieces), row_(kRowLength) {}
  void Start() {
    row_.Clear();
    row_.Add(pieces_.bar);
    column_ = 0;
  }
  TableRow& Text(std::string_view text) {
    row_.Add(" ").Padded(text, kWidths[column_++]).Add(pieces_.space_bar);
    return *this;
  }
  TableRow& Number(int32_t value) {
    row_.Add(" ").Number(value, kWidths[column_++]).Add(pieces_.space_bar);
    return *this;
  }
  TableRow& YesNo(uint8_t flag) { return Text(flag != 0 ? pieces_.yes : pieces_.no); }
  std::string_view Line() const { return row_.Text(); }

 private:
  const Pieces& pieces_;
  RowBuilder row_;
  size_t column_ = 0;
};

class TextTable final : public ListWriter {
 public:
  explicit TextTable(const OutputName& name) : name_(name) {}

  void Begin(const ListInfo&) override {
    const Pieces& texts = Texts();
    out_.Create(name_);
    out_.WriteLine(ExportBanner());

    row_.Start();
    for (const std::string& caption : texts.captions) row_.Text(caption);
    out_.WriteLine(row_.Line());
  }

  void Record(const ListRecord& item) override {
    const Pieces& texts = Texts();
    const db::BbsRecord& r = *item.record;
    row_.Start();
    row_.Text(FieldText(r.Name)).Text(FieldText(r.Phone)).Text(texts.weekdays[r.WorkDays & 0x7F]);
    row_.Text(FieldText(r.WorkTime)).Text(FieldText(r.FreqTime)).Text(FieldText(r.MailTime));
    row_.Text(FieldText(r.WorkTimeWeekend)).Text(FieldText(r.FreqTimeWeekend)).Text(FieldText(r.MailTimeWeekend));
    row_.Text(FieldText(r.Modem)).Number(r.MinSpeed.Get()).Number(r.MaxSpeed.Get());
    row_.Text(FieldText(r.Orientation)).Text(FieldText(r.SysOpName)).Text(FieldText(r.SysOpPhone));
    row_.Text(FieldText(r.SysOpCallTime)).Text(FieldText(r.Location)).Text(FieldText(r.NetAddress));
    row_.Text(FieldText(r.OnlineAccess)).Text(FieldText(r.BbsSoftware)).Text(FieldText(r.MailSoftware));
    row_.YesNo(r.HasRip).YesNo(r.IsPublic).YesNo(r.HasIemsi);
    row_.Text(FieldText(r.Terminal)).Text(FieldText(r.ValidUntil)).Text(FieldText(r.ExtraInfo));
    out_.WriteLine(row_.Line());
  }

  void End() override {
    out_.Close();
  }

 private:
  OutputName name_;
  OutputFile out_;
  TableRow row_{Texts()};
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
