/*
 * Writes small list files, opens them as a database and checks the list box built from it and the
 * pane that shows one record. BuildBbsList reads every record into the list, DrawInfoLabels draws
 * the fixed captions, and DrawInfoPane selects a record by number and fills the value areas beside
 * them. Records are verified as they are read, so a test that changes a field must seal the record
 * again before writing it. A record that fails verification ends the program with code 1, seen
 * here as a ProgramEnd exception.
 */
#include "viewer/bbs_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "db/crc32.h"
#include "platform/errors.h"
#include "platform/headless.h"
#include "platform/video.h"
#include "tui/list_box.h"
#include "tui/screen.h"
#include "support/test_support.h"
#include "util/text.h"

using platform::HeadlessBackend;
using testing_support::Cp;
using testing_support::MakeRecord;
using testing_support::TempDir;
using testing_support::Utf8;
using testing_support::WriteList;

namespace {

std::string Row(int row, int from, int to) { return HeadlessBackend::RowText(row, from, to); }

// A value area of the pane: row, column, width.
struct Area {
  int row, col, width;
};
// The order is that of the expected values in the tests, which are matched by index; single areas
// are also picked by number, 0 for the name, 6 for the modem line and 8 for the SysOp's phone. The
// last three are the rows of the additional information.
const Area kAreas[] = {{3, 40, 30},  {4, 44, 20},  {5, 48, 20},  {7, 35, 37},  {9, 35, 37},  {11, 35, 37},
                       {13, 35, 38}, {14, 41, 38}, {15, 52, 25}, {16, 42, 37}, {17, 52, 25}, {18, 53, 8},
                       {19, 47, 32}, {21, 35, 43}, {22, 35, 43}, {23, 35, 43}};

// The value shown in an area, as code page 866 text of the area's width, and checks its colour.
std::string Shown(const Area& a) {
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns a string.
  for (int c = a.col; c < a.col + a.width; ++c) EXPECT_EQ(HeadlessBackend::AttrAt(c, a.row), 0x1F) << a.row << "," << c;
  std::string s;
  for (int c = a.col; c < a.col + a.width; ++c) s += static_cast<char>(platform::CellChar(c, a.row));
  return s;
}

// n letters of the alphabet in turn from first, starting again after z.
std::string Letters(char first, size_t n) {
  const char base = first >= 'a' ? 'a' : 'A';
  std::string s;
  // The remainder brings the count back to the start of the alphabet: Letters('y', 3) is 24, 25,
  // 0, or "yza".
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(base + (first - base + i) % 26);
  return s;
}

int Glyphs(const std::string& utf8) {
  int n = 0;
  // Counts the bytes that begin a UTF-8 character by skipping continuation bytes, whose top bits
  // are 10. The three-byte arrow counts as one cell.
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

// Every text field full, every number long.
db::BbsRecord LongRecord() {
  db::BbsRecord r = MakeRecord(Letters('A', 30), Letters('a', 20));
  r.WorkDays = 0x7F;
  r.WorkTime.Set(Letters('b', 37));
  r.WorkTimeWeekend.Set(Letters('c', 37));
  r.FreqTime.Set(Letters('d', 37));
  r.Modem.Set(Letters('e', 25));
  // Written as a subtraction because 2147483648 does not fit an int, so the minimum has no direct
  // literal of that type.
  r.MinSpeed.Set(-2147483647 - 1);
  r.MaxSpeed.Set(2147483647);
  r.SysOpName.Set(Letters('f', 40));
  r.SysOpPhone.Set(Letters('g', 14));
  r.NetAddress.Set(Letters('h', 40));
  r.Location.Set(Letters('i', 20));
  r.ValidUntil.Set(Letters('j', 9));
  r.Orientation.Set(Letters('k', 70));
  r.ExtraInfo.Set(Letters('l', 160));
  // Has to follow the last change to a field, or the record would be taken for a damaged one.
  db::SealRecord(r);
  return r;
}

class BbsListTest : public ::testing::Test {
 protected:
  void Open(const std::vector<db::BbsRecord>& records) {
    WriteList(Path(), 2450144, records);
    ASSERT_TRUE(database_.Open(Path()));
  }
  std::string Path() const { return dir_.File("RODO_ZEV.DAT"); }

  // Members are destroyed in reverse order: the database goes before the directory that holds its
  // file, and the backend goes last.
  HeadlessBackend backend_;
  TempDir dir_;
  db::BbsDatabase database_;
  tui::ListBox list_;
};

TEST_F(BbsListTest, TheListHoldsEveryNameInFileOrder) {
  Open({MakeRecord(Cp("Радуга")), MakeRecord("  Alpha"), MakeRecord(Letters('A', 30))});
  // Any number other than the expected one; building the list must leave the database on the last
  // record it read, 3.
  database_.CurrentNumber = 7;
  viewer::BuildBbsList(list_, database_);
  EXPECT_EQ(list_.Title, Cp(" Залворские BBS v.20 "));
  EXPECT_EQ(list_.X1, 2);
  EXPECT_EQ(list_.Y1, 2);
  EXPECT_EQ(list_.X2, 31);
  EXPECT_EQ(list_.Y2, 24);
  ASSERT_EQ(list_.Count(), 3);
  EXPECT_EQ(list_.Text(1), Cp("Радуга"));
  EXPECT_EQ(list_.Text(2), "  Alpha");
  EXPECT_EQ(list_.Text(3), Letters('A', 30));
  for (int16_t i = 1; i <= 3; ++i) EXPECT_FALSE(list_.IsMarked(i));
  EXPECT_EQ(database_.CurrentNumber, 3);

  // In the list window a 30-character name is cut to the 28 columns of a row.
  list_.SetDrawCallback([&](int16_t current) { viewer::DrawInfoPane(database_, current); });
  // The keys are queued before Browse, which reads them itself: End moves to entry 3 and so
  // triggers the draw callback, Esc leaves with 0. With the frame's top at row 2, the third entry
  // stands on row 5.
  backend_.PushKeys({tui::keys::End, tui::keys::Esc});
  EXPECT_EQ(list_.Browse(1, 1), 0);
  EXPECT_EQ(Row(5, 3, 30), Letters('A', 28));
  EXPECT_EQ(Utf8(Shown(kAreas[0])), Letters('A', 30));  // the pane shows it whole
}

TEST_F(BbsListTest, ADamagedRecordStopsTheList) {
  std::vector<db::BbsRecord> records = {MakeRecord("One"), MakeRecord("Two")};
  // Flips one bit after MakeRecord has finished the record and does not seal it again, so
  // verification must fail when the list reaches it.
  records[1].Phone.chars[5] ^= 1;
  Open(records);
  try {
    viewer::BuildBbsList(list_, database_);
    FAIL() << "the damaged record was added";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.ExitCode(), 1);
  }
}

TEST_F(BbsListTest, LabelsStandAtColumn35) {
  viewer::DrawInfoLabels();
  // The arrow is the byte 0x19.
  const char* labels[] = {"BBS: ",           "Телефон: ",        "Работает по: ",     "Рабочее время ↓",
                          nullptr,           "В выходные ↓",     nullptr,             "Время для FREQ ↓",
                          nullptr,           "Модем ↓",          nullptr,             "SysOp:",
                          "Телефон SysOp'а:", "Адрес:",          "Местонахождение:",  "Действительно до:",
                          "Ориентация:",     "Дополнительные сведения ↓"};
  for (int row = 3; row <= 20; ++row) {
    // The table starts at row 3. Null entries are the rows that hold only a value, which
    // DrawInfoLabels has to leave blank.
    const char* label = labels[row - 3];
    if (!label) {
      EXPECT_EQ(Row(row, 1, 80), std::string(80, ' ')) << row;
      continue;
    }
    // The last column of the label, spaces included: "BBS: " has 5 characters and ends at 39. The
    // row check then takes one more cell on each side to catch a label that starts early or runs
    // on.
    const int end = 34 + Glyphs(label);
    EXPECT_EQ(Row(row, 34, end + 1), std::string(" ") + label + " ") << row;
    for (int c = 35; c <= end; ++c) EXPECT_EQ(HeadlessBackend::AttrAt(c, row), 0x1A) << row << "," << c;
    EXPECT_EQ(HeadlessBackend::AttrAt(end + 1, row), 0x07) << row;
  }
  // Column 49 is the 15th and last character of the row 6 label. The raw byte is checked here
  // because RowText has already turned it into an arrow.
  EXPECT_EQ(platform::CellChar(49, 6), 0x19);
}

TEST_F(BbsListTest, ThePaneShowsEachValueInItsArea) {
  db::BbsRecord r = MakeRecord(Cp("Радуга"), "(095) 123-45-67");
  r.WorkDays = 0x1F;
  r.WorkTime.Set("09:00-18:00");
  r.WorkTimeWeekend.Set("10:00-16:00");
  r.FreqTime.Set("ZMH");
  r.Modem.Set("USR");
  r.MinSpeed.Set(2400);
  r.MaxSpeed.Set(28800);
  r.SysOpName.Set("Ivan Petrov");
  r.SysOpPhone.Set("123-4568");
  r.NetAddress.Set("2:5020/1");
  r.Location.Set(Cp("Москва"));
  r.ValidUntil.Set("31/12/96");
  r.Orientation.Set(Cp("Файлы"));
  r.ExtraInfo.Set(Letters('a', 50));
  db::SealRecord(r);
  // The record under test is the second one, so a pane that ignored the number would show "First".
  Open({MakeRecord("First"), r});
  viewer::DrawInfoPane(database_, 2);
  EXPECT_EQ(database_.CurrentNumber, 2);
  // In the order of kAreas. The modem and both speeds share one area, and the 50 letters split
  // into 43 on the first row and 7 on the second, leaving the third blank.
  const std::string expected[] = {
      "Радуга",      "(095) 123-45-67", "Пн Вт Сp Чт Пт", "09:00-18:00", "10:00-16:00", "ZMH",
      "USR, 2400-28800", "Ivan Petrov", "123-4568", "2:5020/1", "Москва", "31/12/96", "Файлы",
      Letters('a', 43), Letters('a', 50).substr(43), ""};
  // Cp comes before PadTo so that padding counts cells; a Cyrillic letter takes two bytes in
  // UTF-8.
  for (size_t i = 0; i < std::size(kAreas); ++i)
    EXPECT_EQ(Shown(kAreas[i]), util::PadTo(Cp(expected[i]), static_cast<uint8_t>(kAreas[i].width))) << "area " << i;
}

// The long record is drawn first and the empty one straight over it, so a value not padded to its
// area's full width would leave old letters behind.
TEST_F(BbsListTest, AShorterRecordBlanksTheLongerOne) {
  db::BbsRecord empty = MakeRecord("", "");
  empty.WorkDays = 0;
  db::SealRecord(empty);
  Open({LongRecord(), empty});
  viewer::DrawInfoLabels();
  viewer::DrawInfoPane(database_, 1);
  // Every value is cut to its width; the cells beside the areas keep the labels and the fill.
  const std::string extra = Letters('l', 160);
  // The modem line is 25 + 24 = 49 characters cut to 38. Three rows of 43 show 129 of the 160
  // letters of additional information; the rest is not displayed.
  const std::string long_values[] = {
      Letters('A', 30), Letters('a', 20), Cp("Пн Вт Сp Чт Пт Сб Вс"), Letters('b', 37), Letters('c', 37),
      Letters('d', 37), (Letters('e', 25) + ", -2147483648-2147483647").substr(0, 38), Letters('f', 38),
      Letters('g', 14) + std::string(11, ' '), Letters('h', 37), Letters('i', 20) + std::string(5, ' '),
      Letters('j', 8), Letters('k', 32), extra.substr(0, 43), extra.substr(43, 43), extra.substr(86, 43)};
  for (size_t i = 0; i < std::size(kAreas); ++i) EXPECT_EQ(Shown(kAreas[i]), long_values[i]) << "area " << i;
  // Nothing is written behind an area.
  for (const Area& a : kAreas) EXPECT_EQ(HeadlessBackend::AttrAt(a.col + a.width, a.row), 0x07) << a.row;

  viewer::DrawInfoPane(database_, 2);
  // Row 13 keeps its separators.
  for (const Area& a : kAreas)
    EXPECT_EQ(Shown(a), a.row == 13 ? ", 0-0" + std::string(33, ' ') : std::string(a.width, ' ')) << a.row;
}

TEST_F(BbsListTest, OverlongLengthBytesAreReadToTheField) {
  db::BbsRecord r = LongRecord();
  // Areas wider than their fields: the bytes behind a field belong to the next one.
  r.Modem.length = 255;
  r.SysOpPhone.length = 200;
  // Sealed with the wrong lengths in place, so the record passes verification and only the reading
  // of the length bytes is tested.
  db::SealRecord(r);
  Open({r});
  viewer::DrawInfoPane(database_, 1);
  EXPECT_EQ(Shown(kAreas[6]), (Letters('e', 25) + ", -2147483648-2147483647").substr(0, 38));
  EXPECT_EQ(Shown(kAreas[8]), Letters('g', 14) + std::string(11, ' '));
}

TEST_F(BbsListTest, AnEmptyListLeavesThePaneBlank) {
  Open({});
  viewer::BuildBbsList(list_, database_);
  EXPECT_EQ(list_.Count(), 0);
  // Fills the areas with foreign text and colour, so blanks found afterwards must have been
  // written by DrawInfoPane.
  for (const Area& a : kAreas) tui::WriteAt(a.col, a.row, 0x4E, std::string(a.width, 'x'));
  viewer::DrawInfoPane(database_, 0);  // a Select here would end the program
  for (const Area& a : kAreas) EXPECT_EQ(Shown(a), std::string(a.width, ' ')) << a.row;
  EXPECT_EQ(database_.CurrentNumber, 1);
}

TEST_F(BbsListTest, EveryRedrawRereadsAndVerifiesTheRecord) {
  Open({MakeRecord("One"), MakeRecord("Two")});
  viewer::DrawInfoPane(database_, 2);
  // Damage record 2 on disk: the next redraw of the same entry must notice.
  {
    // Opening with both in and out keeps the file's contents; out alone would empty it. The block
    // closes the stream, so the byte is on disk before the next draw.
    std::fstream f(Path(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(88 + 817 + 40);
    f.put('!');
  }
  // Record 1 is intact and still draws; going there and back makes the pane show record 2 anew.
  viewer::DrawInfoPane(database_, 1);
  try {
    viewer::DrawInfoPane(database_, 2);
    FAIL() << "the damaged record was shown";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.ExitCode(), 1);
  }
}

}  // namespace
