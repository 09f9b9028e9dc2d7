/*
 * Draws the full-information window and the label-and-value writer into the headless backend's
 * video memory, then compares text and colours cell by cell. The window puts back the screen below
 * it before it returns, so its picture has to be caught while it waits for a key. The fixture does
 * this in a read-key callback and afterwards copies the picture back into video memory. Row takes
 * the row first and Attr the column first, both counting from 1, and both ends of a Row range are
 * included.
 */
#include "viewer/full_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/headless.h"
#include "platform/video.h"
#include "support/test_support.h"
#include "tui/screen.h"

using platform::HeadlessBackend;
using testing_support::Cp;
using testing_support::MakeRecord;

namespace {

std::string Row(int row, int from, int to) { return HeadlessBackend::RowText(row, from, to); }
// The number of characters of a UTF-8 text.
int Glyphs(const std::string& utf8) {
  int n = 0;
  // Bytes of the form 10xxxxxx continue a character and are skipped: "Да" is four bytes and counts
  // as 2.
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}
// The cells of a row from col on, as many as the expected text has characters.
std::string Cells(int row, int col, const std::string& like) { return Row(row, col, col + Glyphs(like) - 1); }
// Only as many cells as text has characters are compared, so what stands to the right of them goes
// unchecked. Being a macro, it makes a failure name the line of the test.
#define EXPECT_SHOWN(row, col, text) EXPECT_EQ(Cells(row, col, text), text)
// Takes a string and not a char, since a frame character such as "─" is three bytes in UTF-8.
std::string Repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}
std::string Spaces(size_t n) { return std::string(n, ' '); }
// n characters: "0123456789" repeated.
std::string Digits(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

struct Snapshot {
  uint8_t cells[platform::kScreenBytes];
};

Snapshot Take() {
  Snapshot s;
  std::memcpy(s.cells, platform::Video().cells, sizeof s.cells);
  return s;
}

struct LabelValueCase {
  const char* text;
  const char* label;  // shown in the label attribute
  const char* value;  // shown in the value attribute after it
};

TEST(WriteLabelValue, SplitsAtTheFirstTilde) {
  HeadlessBackend backend;
  const LabelValueCase cases[] = {
      {"ab~cd", "ab", "cd"},
      {"abcd", "", "abcd"},
      {"a~b~c", "a", "b~c"},
      {"~cd", "", "cd"},
      {"ab~", "ab", ""},
  };
  for (const LabelValueCase& c : cases) {
    // The blank cells with attribute 0x07 behind each text come from this clearing.
    HeadlessBackend::ClearVideo();
    viewer::WriteLabelValue(5, 7, 0x1A, 0x1F, c.text);
    const std::string label = c.label, value = c.value;
    // The column just past the text: "ab~cd" fills 5 to 8, so end is 9 and Row reads one blank
    // cell more.
    const int end = 5 + static_cast<int>(label.size() + value.size());
    EXPECT_EQ(Row(7, 5, end), label + value + " ") << c.text;
    for (int col = 5; col < end; ++col)
      EXPECT_EQ(HeadlessBackend::AttrAt(col, 7), col < 5 + static_cast<int>(label.size()) ? 0x1A : 0x1F)
          << c.text << " column " << col;
    EXPECT_EQ(HeadlessBackend::AttrAt(end, 7), 0x07) << c.text;  // nothing written behind it
    EXPECT_EQ(platform::Video().cursor_col, end) << c.text;
    // The value's attribute stays set even when the value is empty, as for "ab~".
    EXPECT_EQ(tui::TextAttr(), 0x1F) << c.text;
  }
}

class FullInfoTest : public ::testing::Test {
 protected:
  // Shows the window for the record; the screen as it stood while the window waited for its
  // key is kept in shown_.
  void Show(const db::BbsRecord& r, uint16_t key = tui::keys::Esc) {
    // Key and callback must be in place before the call, because the window reads its key inside
    // it.
    backend_.PushKey(key);
    backend_.OnReadKey([this] { shown_ = Take(); });
    viewer::ShowFullInfo(r);
    // Bring the window's screen back into video memory to read it.
    after_ = Take();
    // From here on video memory holds the window and not the restored screen; a test of the
    // restoring has to look at after_.
    std::memcpy(platform::Video().cells, shown_.cells, sizeof shown_.cells);
  }
  static uint8_t Attr(int col, int row) { return HeadlessBackend::AttrAt(col, row); }

  HeadlessBackend backend_;
  Snapshot shown_{}, after_{};
};

db::BbsRecord FullRecord() {
  db::BbsRecord r = MakeRecord(Cp("Радуга"), "(095) 123-45-67");
  r.ValidUntil.Set("31/12/96");
  r.WorkDays = 0x1F;
  r.Orientation.Set(Cp("Файлы, почта"));
  r.WorkTime.Set("00:00-24:00");
  r.WorkTimeWeekend.Set("10:00-18:00");
  r.FreqTime.Set("04:00-05:00");
  r.FreqTimeWeekend.Set("ZMH");
  r.MailTime.Set("03:00-04:00");
  r.MailTimeWeekend.Set("-");
  r.SysOpName.Set("Ivan Petrov");
  r.SysOpPhone.Set("123-4568");
  r.SysOpCallTime.Set("19-22");
  r.NetAddress.Set("2:5020/1");
  r.Location.Set(Cp("Москва"));
  r.Modem.Set("USR");
  r.MinSpeed.Set(2400);
  r.MaxSpeed.Set(28800);
  r.Terminal.Set("ANSI");
  r.OnlineAccess.Set("FidoNet");
  r.BbsSoftware.Set("Maximus");
  r.MailSoftware.Set("FrontDoor");
  r.HasRip = 0;
  r.HasIemsi = 1;
  r.IsPublic = 0;
  r.ExtraInfo.Set(Digits(100));
  return r;
}

TEST_F(FullInfoTest, ShowsEveryRowOfTheRecord) {
  Show(FullRecord());
  // The title begins at column 28: the corner is at 2, then 25 dashes run up to 27. The row makes
  // 1 + 25 + 25 + 26 + 1 = 78 cells.
  EXPECT_EQ(Row(1, 2, 79), "┌" + Repeat("─", 25) + " Полная информация о BBS " + Repeat("─", 26) + "┐");
  EXPECT_EQ(Attr(28, 1), 0x3F);
  EXPECT_EQ(Row(2, 52, 78), "Действительно до: 31/12/96 ");
  EXPECT_EQ(Attr(69, 2), 0x1A);
  EXPECT_EQ(Attr(70, 2), 0x1F);
  EXPECT_SHOWN(3, 3, " BBS, Телефон: Радуга, (095) 123-45-67 ");
  EXPECT_EQ(Attr(17, 3), 0x1A);
  EXPECT_EQ(Attr(18, 3), 0x1F);
  EXPECT_SHOWN(4, 4, "Рабочие дни: Пн Вт Сp Чт Пт");
  EXPECT_EQ(Row(5, 4, 78), "Ориентация: Файлы, почта" + Spaces(51));
  EXPECT_EQ(Attr(78, 5), 0x1F);
  // Two halves of 39 and 36 cells, the right one starting at column 43. Some letters are Latin
  // look-alikes, such as the p in "вpемя"; the comparison tells them apart, so they must be kept.
  EXPECT_EQ(Row(6, 4, 78), "↓ Рабочее вpемя ↓" + Spaces(22) + "↓ Рабочее вpемя в выходные ↓" + Spaces(8));
  EXPECT_EQ(Row(7, 4, 78), "00:00-24:00" + Spaces(28) + "10:00-18:00" + Spaces(25));
  EXPECT_EQ(Row(8, 4, 78), "↓ Время FREQ ↓" + Spaces(25) + "↓ Вpемя FREQ в выходные ↓" + Spaces(11));
  EXPECT_EQ(Row(9, 4, 78), "04:00-05:00" + Spaces(28) + "ZMH" + Spaces(33));
  EXPECT_EQ(Row(10, 4, 78), "↓ Почтовые часы ↓" + Spaces(22) + "↓ Почтовые часы в выходные ↓" + Spaces(8));
  EXPECT_EQ(Row(11, 4, 78), "03:00-04:00" + Spaces(28) + "-" + Spaces(35));
  for (int row = 6; row <= 11; ++row)
    for (int col : {4, 42, 43, 78}) EXPECT_EQ(Attr(col, row), row % 2 == 0 ? 0x1A : 0x1F) << row << "," << col;
  EXPECT_EQ(Row(13, 4, 78), "SysOp: Ivan Petrov, 123-4568, 19-22" + Spaces(40));
  EXPECT_EQ(Attr(10, 13), 0x1A);
  EXPECT_EQ(Attr(11, 13), 0x1F);
  EXPECT_EQ(Attr(78, 13), 0x1F);
  EXPECT_SHOWN(14, 4, "Адpес BBS: 2:5020/1 / Москва");
  EXPECT_SHOWN(16, 4, "Модем, теpминал: USR, 2400-28800, ANSI");
  EXPECT_SHOWN(17, 4, "Доступ в сети: FidoNet");
  EXPECT_SHOWN(18, 4, "BBS & Почтовое ПО: Maximus & FrontDoor");
  // The value after "IEMSI: " takes the same width for "Да" and "Hет", so the next label stays at
  // column 28.
  EXPECT_SHOWN(20, 4, "RIP: Hет   IEMSI: Да    Публичная BBS: Hет");
  EXPECT_EQ(Attr(8, 20), 0x1A);
  EXPECT_EQ(Attr(9, 20), 0x1F);
  EXPECT_EQ(Attr(21, 20), 0x1A);
  EXPECT_EQ(Attr(22, 20), 0x1F);
  EXPECT_EQ(Attr(42, 20), 0x1A);
  EXPECT_EQ(Attr(43, 20), 0x1F);
  EXPECT_SHOWN(22, 4, "↓ Дополнительная инфоpмация ↓");
  EXPECT_EQ(Attr(4, 22), 0x1A);
  // The 100 characters break after 75, the width of columns 4 to 78, and the other 25 go on the
  // next row.
  EXPECT_EQ(Row(23, 4, 78), Digits(75));
  EXPECT_EQ(Row(24, 4, 78), Digits(100).substr(75) + Spaces(50));
  EXPECT_EQ(Attr(78, 24), 0x1F);
  for (int row : {12, 15, 19, 21}) EXPECT_EQ(Row(row, 3, 78), Spaces(76)) << row;
  EXPECT_EQ(Row(25, 2, 2), "└");
  EXPECT_EQ(Row(25, 79, 79), "┘");
}

TEST_F(FullInfoTest, EmptyFieldsShowBareLabels) {
  db::BbsRecord r = MakeRecord("", "");
  r.WorkDays = 0;
  Show(r);
  EXPECT_EQ(Row(2, 52, 78), "Действительно до: " + Spaces(9));
  EXPECT_SHOWN(4, 4, "Рабочие дни: " + Spaces(14));
  // The separators stay between empty parts, and speeds of zero print as 0.
  EXPECT_SHOWN(16, 4, "Модем, теpминал: , 0-0, " + Spaces(3));
  EXPECT_SHOWN(20, 4, "RIP: Hет   IEMSI: Hет   Публичная BBS: Hет");
  EXPECT_EQ(Row(23, 3, 78), Spaces(76));
}

TEST_F(FullInfoTest, TheModemRowStopsAtTheFrame) {
  db::BbsRecord r = FullRecord();
  r.Modem.Set(std::string(25, 'M'));
  r.Terminal.Set(std::string(20, 'T'));
  r.MinSpeed.Set(115200);
  r.MaxSpeed.Set(-2147483647 - 1);
  Show(r);
  // 17 label characters and 75 - 17 of the value: the last cell inside the frame is column 78.
  const std::string value = std::string(25, 'M') + ", 115200--2147483648, " + std::string(20, 'T');
  EXPECT_EQ(Row(16, 4, 78), "Модем, теpминал: " + value.substr(0, 58));
  EXPECT_EQ(Row(16, 79, 80), "│ ");
  EXPECT_EQ(Attr(80, 16), 0x07);
  EXPECT_EQ(Row(17, 1, 18), " │ Доступ в сети: ");
}

TEST_F(FullInfoTest, OverlongLengthBytesAreReadToTheField) {
  db::BbsRecord r = FullRecord();
  r.ValidUntil.Set("123456789");
  r.ValidUntil.length = 255;  // capacity 9: the bytes after it belong to the next fields
  r.Name.Set(std::string(30, 'N'));
  r.Name.length = 200;
  Show(r);
  // The nine characters fill columns 70 to 78, so the frame follows at 79 without a gap.
  EXPECT_EQ(Row(2, 52, 79), "Действительно до: 123456789│");
  EXPECT_SHOWN(3, 4, "BBS, Телефон: " + std::string(30, 'N') + ", (095) 123-45-67 ");
}

TEST_F(FullInfoTest, AnyKeyClosesTheWindowAndIsConsumed) {
  for (uint16_t key : {tui::keys::Esc, tui::keys::Enter, tui::keys::F1, uint16_t{0x1E61}}) {
    // Show leaves the last round's window in video memory, so each round starts by clearing it.
    HeadlessBackend::ClearVideo();
    tui::WriteAt(1, 1, 0x4E, "under the window");
    tui::WriteAt(70, 25, 0x5A, "bottom");
    const Snapshot before = Take();
    const int depth = tui::ScreenStackDepth();
    const int read = backend_.KeysRead();
    Show(FullRecord(), key);
    EXPECT_EQ(std::memcmp(after_.cells, before.cells, sizeof before.cells), 0) << key;
    // Without this, a window that drew nothing would pass the check above.
    EXPECT_NE(std::memcmp(shown_.cells, before.cells, sizeof before.cells), 0) << key;
    EXPECT_EQ(tui::ScreenStackDepth(), depth) << key;
    EXPECT_EQ(backend_.KeysRead(), read + 1) << key;
    EXPECT_EQ(backend_.KeysLeft(), 0u) << key;
  }
}

}  // namespace
