/*
 * Checks the BoardList-style table byte by byte: its heading, how a record's fields are fitted to
 * their columns, and what a failed create throws. The tests go through Run, which queues the key
 * that accepts the default file name before the writer prompts, then reads the finished file back
 * as lines. Positions count code page 866 bytes, one to a character, so they equal screen columns.
 */
#include <cerrno>

#include "export/convert_menu.h"
#include "formats/output_file.h"
#include "export_fixture.h"
#include "platform/errors.h"

namespace export_testing {
namespace {

class BoardListTest : public ExportTest {
 protected:
  std::vector<std::string> Run() {
    AcceptDefault();
    exporting::WriteBoardListTable(database_);
    return Lines("BOARDLST.TXT");
  }
};

const std::vector<size_t> kWhole = {0, 28, 43, 64, 84, 105, 118, 127};
const std::vector<size_t> kSplit = {0, 28, 43, 64, 78, 84, 105, 118, 127};  // working time 13 + 5

TEST_F(BoardListTest, HeadingWithItsRegionRowAndClosingLine) {
  // With no records the closing line follows the heading at once, as lines[7].
  OpenNumbered(0);
  const std::vector<std::string> lines = Run();
  ASSERT_EQ(lines.size(), 9u);  // banner, six heading lines, closing line, empty line
  EXPECT_EQ(lines[0], formats::ExportBanner());
  for (size_t i = 1; i <= 7; ++i) {
    EXPECT_EQ(lines[i].size(), 128u) << i;
    EXPECT_EQ(Strokes(lines[i]), i < 6 ? kWhole : kSplit) << i;
  }
  EXPECT_EQ(lines[5].substr(0, 30), Cp("│ ■■ Zalvor & Zalvor Region │ "));
  EXPECT_EQ(lines[5].substr(30, 12), "095-xxx-xxxx");
  EXPECT_EQ(lines[2].substr(65, 19), " Working time, Zlv ");
  EXPECT_EQ(lines[3].substr(65, 19), " weekdays   weekend");
  EXPECT_EQ(lines[6].substr(64, 21), Cp("├─────────────┬─────┤"));
  EXPECT_EQ(lines[7].substr(0, 1), Cp("└"));
  EXPECT_EQ(lines[8], "");
}

TEST_F(BoardListTest, RowsAndTheWeekendCodes) {
  // Hours are minutes from midnight: 540 is 09:00. Weekend hours equal to the weekday ones give
  // "<<<" ahead of the other codes, so 0-1440 on both sides is not "24h" and 0-0 on both is not
  // "---".
  struct Case {
    uint16_t start, end, wstart, wend;
    std::string weekdays, code;
  } cases[] = {
      {0, 1440, 0, 1440, "00:00-24:00", "<<<"},   // as on weekdays, the whole day included
      {540, 1080, 0, 1440, "09:00-18:00", "24h"},
      {540, 1080, 0, 0, "09:00-18:00", "---"},
      {0, 0, 0, 0, "00:00-00:00", "<<<"},
      {540, 1080, 600, 960, "09:00-18:00", "???"},
      {1320, 360, 1320, 360, "22:00-06:00", "<<<"},
  };
  std::vector<db::BbsRecord> records;
  records.push_back(Rec("Zalvor Central BBS", "8-095-123-4567").Hours(540, 1080, 600, 960).With([](db::BbsRecord& r) {
    r.Modem.Set("USR Courier V.Everything");
    r.SysOpName.Set("Ivan Petrov/Oleg Sidorov");
    r.NetAddress.Set("2:5020/1234.5@fidonet");
    r.SysOpPhone.Set("8-095-765-4321");
  }));
  records.push_back(Rec("Short voice").With([](db::BbsRecord& r) {
    r.SysOpName.Set("/Oleg");
    r.SysOpPhone.Set("123456");
  }));
  for (const Case& c : cases) records.push_back(Rec("Hours").Hours(c.start, c.end, c.wstart, c.wend));
  Open(records);
  const std::vector<std::string> lines = Run();
  ASSERT_EQ(lines.size(), 7u + records.size() + 2);

  // The number loses its leading "8-", the modem is cut to 19 characters, the operator ends at the
  // "/", and the voice phone keeps its last eight characters.
  EXPECT_EQ(lines[7], Cp("│ Zalvor Central BBS        │ 095-123-4567 │ USR Courier V.Every│ 09:00-18:00 │ ??? │"
                         "Ivan Petrov         │            │765-4321│"));
  EXPECT_EQ(lines[8].substr(85, 20), std::string(20, ' '));  // an operator name that begins with "/"
  EXPECT_EQ(lines[8].substr(119, 8), std::string(8, ' '));   // a voice phone of six characters
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string& row = lines[9 + i];
    EXPECT_EQ(row.substr(66, 11), cases[i].weekdays) << i;
    EXPECT_EQ(row.substr(80, 3), cases[i].code) << i;
  }
  for (size_t i = 7; i < 7 + records.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 128u) << i;
    EXPECT_EQ(Strokes(lines[i]), Strokes(lines[6])) << i;
  }
  EXPECT_EQ(lines[7 + records.size()].substr(0, 1), Cp("└"));
}

TEST_F(BoardListTest, CreateFailureStopsWithItsNumber) {
  OpenNumbered(1);
  platform::InjectFileFault({platform::FileOp::kCreate, "BOARDLST.TXT", 1, EACCES, false});
  try {
    Run();
    // Without this, a writer that returned normally would pass the test.
    ADD_FAILURE() << "no error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.Code(), 5);
  }
}

}  // namespace
}  // namespace export_testing
