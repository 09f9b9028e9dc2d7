/*
 * Checks the text table export from end to end: records are opened as the database, the export
 * runs, and the lines it wrote are compared with positions worked out by hand. kColumns is the one
 * layout the helpers share: ExpectFrame checks the bars and spaces around the columns, and Cell
 * cuts out a text to compare with Padded. The failure tests look at the exception, and for a
 * damaged record also at what the directory holds afterwards. Open or OpenNumbered has to come
 * before Run, which exports database_.
 */
#include <cerrno>

#include "export/convert_menu.h"
#include "formats/output_file.h"
#include "export_fixture.h"
#include "platform/errors.h"
#include "util/text.h"

namespace export_testing {
namespace {

class TextTableTest : public ExportTest {
 protected:
  // When the export throws, Lines is not reached: a test that expects a failure gets the exception
  // and no rows.
  std::vector<std::string> Run() {
    AcceptDefault();
    exporting::WriteTextTable(database_);
    return Lines("ZAL_BBS.TXT");
  }
};

struct Column {
  const char* caption;  // UTF-8
  uint8_t width;
  size_t start;  // counted from 1
};
// Each start is the one before plus its width and 3, for the closing space, the bar and the
// opening space: 3 + 30 + 3 = 36. The last text starts at 707 and is 160 wide, so its closing
// space is byte 867 and the final bar byte 868. Some captions hold Latin letters that look
// Cyrillic, such as the H that opens the first; retyped in Cyrillic they would no longer match the
// table.
const Column kColumns[27] = {
    {"Hазвание BBS", 30, 3},          {"Телефон", 20, 36},
    {"Рабочие дни", 20, 59},          {"Рабочее вpемя", 37, 82},
    {"Вpемя для FREQ", 37, 122},      {"Почтовые часы", 37, 162},
    {"Рабочее вpемя в вых.", 37, 202}, {"Вpемя для FREQ в вых.", 37, 242},
    {"Почтовые часы в вых.", 37, 282}, {"Маpка модема", 25, 322},
    {"Мин.", 6, 350},                 {"Макс.", 6, 359},
    {"Hапpавление BBS", 40, 368},     {"Имя SysOp'а", 40, 411},
    {"Телефон SysOp'а", 14, 454},     {"Когда звонить SysOp'у", 24, 471},
    {"Местонахождение BBS", 20, 498}, {"Сетевой адpес", 30, 521},
    {"On-Line доступ в сети", 30, 554}, {"BBS ПО", 20, 587},
    {"Почтовое ПО", 20, 610},         {"Есть RIP?", 9, 633},
    {"Публичная?", 10, 645},          {"IEMSI Login?", 12, 658},
    {"Теpминал", 20, 673},            {"Действит", 8, 696},
    {"Дополнительная инфоpмация", 160, 707},
};

// The text of column i of a row.
std::string Cell(const std::string& row, size_t i) { return row.substr(kColumns[i].start - 1, kColumns[i].width); }
std::string Padded(const std::string& cp866, size_t i) { return util::PadTo(cp866, kColumns[i].width); }

// Every column opens with a bar and a space and closes with a space, and the row with a bar.
void ExpectFrame(const std::string& row) {
  // The size comes first because the offsets below reach index 867. A failed ASSERT leaves only
  // this helper, and the calling test goes on.
  ASSERT_EQ(row.size(), 868u);
  for (size_t i = 0; i < 27; ++i) {
    EXPECT_EQ(row.substr(kColumns[i].start - 3, 2), Cp("│ ")) << "column " << i + 1;
    // start counts from 1, so start - 1 + width is the index just past the text: 3 - 1 + 30 = 32
    // for the first column.
    EXPECT_EQ(row[kColumns[i].start - 1 + kColumns[i].width], ' ') << "column " << i + 1;
  }
  EXPECT_EQ(row.substr(867), Cp("│"));
  EXPECT_EQ(Strokes(row).size(), 28u);
}

TEST_F(TextTableTest, EmptyListGivesTheBannerAndTheCaptions) {
  OpenNumbered(0);
  const std::vector<std::string> lines = Run();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], formats::ExportBanner());
  ExpectFrame(lines[1]);
  for (size_t i = 0; i < 27; ++i) EXPECT_EQ(Cell(lines[1], i), Padded(Cp(kColumns[i].caption), i)) << i + 1;
  EXPECT_EQ(lines[1][2], 'H');       // Latin
  EXPECT_EQ(lines[1][367], 'H');     // Latin
  // The fourth caption begins at index 81, and nine characters of one byte each stand before its
  // "p".
  EXPECT_EQ(lines[1][81 + 9], 'p');  // "вpемя", Latin
}

TEST_F(TextTableTest, RecordRowsHoldEveryField) {
  // 150 + 10 characters fill the 160 of the last column exactly, so the digits show that its end
  // is kept.
  const std::string extra = std::string(150, 'x') + "0123456789";
  Open({Rec(Cp("Станция Полночь"), "(095) 123-45-67").With([&](db::BbsRecord& r) {
          r.WorkTime.Set(Cp("круглосуточно"));
          r.FreqTime.Set("10:00-18:00");
          r.MailTime.Set("04:00-05:00");
          r.WorkTimeWeekend.Set("sat-sun");
          r.FreqTimeWeekend.Set("12-14");
          r.MailTimeWeekend.Set("ZMH");
          r.Modem.Set("ZyXEL U-1496E+");
          r.MinSpeed.Set(-5);
          // Eight digits for a column of six: the row keeps the first six, "123456".
          r.MaxSpeed.Set(12345678);
          // Longer than its column of 40; the capitals mark the part that must not appear in the
          // row.
          r.Orientation.Set(std::string(40, 'o') + std::string(30, 'O'));
          r.SysOpName.Set("Ivan Petrov/Oleg");
          r.SysOpPhone.Set("765-43-21");
          r.SysOpCallTime.Set("19-22");
          r.Location.Set(Cp("Зальвор"));
          r.NetAddress.Set(std::string(30, 'n') + "@fidonet.o");
          r.OnlineAccess.Set("FidoNet");
          r.BbsSoftware.Set("Maximus 3.0");
          r.MailSoftware.Set("FrontDoor");
          r.Terminal.Set("ANSI, RIP");
          r.ValidUntil.Set("31.12.96!");
          r.ExtraInfo.Set(extra);
          r.WorkDays = 0x9F;  // Monday to Friday; bit 7 plays no part
          // 2 here and 255 in HasIemsi must give the same "yes" as the 1 in the second record.
          r.HasRip = 2;
          r.IsPublic = 0;
          r.HasIemsi = 255;
        }),
        Rec("").With([](db::BbsRecord& r) {
          r.Phone.Set("");
          // Bit 7 alone names no day, so the column stays blank.
          r.WorkDays = 0x80;
          r.HasRip = 0;
          r.IsPublic = 1;
          r.HasIemsi = 0;
        })});
  const std::vector<std::string> lines = Run();
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& row : lines) {
    // The banner has no columns. It is told apart by its address, which works only while the loop
    // takes the rows by reference.
    if (&row != &lines[0]) ExpectFrame(row);
  }

  const std::string& row = lines[2];
  const std::vector<std::string> expected = {
      Cp("Станция Полночь"), "(095) 123-45-67", Cp("Пн Вт Сp Чт Пт"), Cp("круглосуточно"), "10:00-18:00",
      "04:00-05:00", "sat-sun", "12-14", "ZMH", "ZyXEL U-1496E+", "-5", "123456", std::string(40, 'o'),
      "Ivan Petrov/Oleg", "765-43-21", "19-22", Cp("Зальвор"), std::string(30, 'n'), "FidoNet", "Maximus 3.0",
      "FrontDoor", Cp("Да "), Cp("Hет"), Cp("Да "), "ANSI, RIP", "31.12.96", extra};
  for (size_t i = 0; i < 27; ++i) EXPECT_EQ(Cell(row, i), Padded(expected[i], i)) << "column " << i + 1;
  EXPECT_EQ(Cell(row, 2)[7], 'p');  // Wednesday with its Latin "p"

  // Empty texts and an empty day set give columns of spaces only.
  const std::string& empty = lines[3];
  for (size_t i : {0, 1, 2, 3, 16, 26}) EXPECT_EQ(Cell(empty, i), std::string(kColumns[i].width, ' ')) << i + 1;
  EXPECT_EQ(Cell(empty, 10), "0     ");
  EXPECT_EQ(Cell(empty, 21), Padded(Cp("Hет"), 21));
  EXPECT_EQ(Cell(empty, 22), Padded(Cp("Да "), 22));
}

TEST_F(TextTableTest, DamagedRecordStopsTheProgramAndLeavesTheOldTable) {
  std::vector<db::BbsRecord> records;
  for (int i = 1; i <= 4; ++i) records.push_back(testing_support::MakeRecord("BBS " + std::to_string(i)));
  // Two intact records come before the damaged one, so a table written straight to its final name
  // could be left there half done.
  records[2].Name.chars[0] ^= 1;  // record 3 no longer matches its check value
  Open(records);
  // The pass without an old table must come first, since the second pass puts one in the same
  // directory.
  for (bool old_table : {false, true}) {
    if (old_table) testing_support::WriteFile(dir_.File("ZAL_BBS.TXT"), "the old table\r\n");
    try {
      Run();
      ADD_FAILURE() << "no stop";
    } catch (const db::DamagedRecord& end) {
      EXPECT_EQ(end.ExitCode(), 1);
      EXPECT_EQ(end.Number(), 3);
    }
    if (old_table) {
      EXPECT_EQ(Bytes("ZAL_BBS.TXT"), "the old table\r\n");
      EXPECT_EQ(Names(), (std::vector<std::string>{"RODO_ZEV.DAT", "ZAL_BBS.TXT"}));
    } else {
      EXPECT_EQ(Names(), std::vector<std::string>{"RODO_ZEV.DAT"}) << "half a table was left";
    }
  }
}

TEST_F(TextTableTest, WriteFailureStopsWithItsNumber) {
  OpenNumbered(1);
  // ENOSPC is the system's error for a full disk; it has to reach the caller as a RuntimeError
  // with code 101.
  platform::InjectFileFault({platform::FileOp::kWrite, "ZAL_BBS.TXT", 1, ENOSPC, false});
  try {
    Run();
    ADD_FAILURE() << "no error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.Code(), 101);
  }
}

}  // namespace
}  // namespace export_testing
