/*
 * Exports small lists to a boxed text table and checks the result position by position. Each test
 * opens a list through the shared fixture first, because the writer works on the fixture's
 * database_. Run then accepts the default file name, calls the writer and returns the finished
 * file as lines. The column strokes are compared with those StrokesOfWidths works out, the cells
 * with cut-outs at fixed offsets.
 */
#include <cerrno>

#include "export/convert_menu.h"
#include "formats/output_file.h"
#include "export_fixture.h"
#include "platform/errors.h"

namespace export_testing {
namespace {

class MbListTest : public ExportTest {
 protected:
  // The answer to the file name prompt has to be given before the writer starts, since the prompt
  // comes up inside it. MBLIST is the default name accepted there.
  std::vector<std::string> Run() {
    AcceptDefault();
    exporting::WriteMbListTable(database_);
    return Lines("MBLIST");
  }
};

// The stroke positions (from 0) that the column widths give, with the working-time column
// split in two where split is set.
std::vector<size_t> StrokesOfWidths(bool split) {
  // Each width w puts the next stroke at start + w + 1, which gives 0, 28, 43, 64, 72, 100, 121,
  // 136, 141 and 156: a line of 157 characters.
  std::vector<size_t> at = {0};
  for (size_t w : {27, 14, 20, 7, 27, 20, 14, 4, 14}) {
    const size_t start = at.back();
    // Two columns are 27 wide; the size test picks the second one, reached when five strokes are
    // set. Its left stroke is at 72, so the extra one lands at 86 and leaves two halves of 13.
    if (split && w == 27 && at.size() == 5) at.push_back(start + 14);
    at.push_back(start + w + 1);
  }
  return at;
}

TEST_F(MbListTest, HeadingAndClosingLinesFrameTheColumns) {
  OpenNumbered(0);
  const std::vector<std::string> lines = Run();
  ASSERT_EQ(lines.size(), 7u);  // banner, four heading lines, closing line, empty line
  EXPECT_EQ(lines[0], formats::ExportBanner());
  for (size_t i = 1; i <= 5; ++i) EXPECT_EQ(lines[i].size(), 157u) << i;
  EXPECT_EQ(Strokes(lines[1]), StrokesOfWidths(false));
  EXPECT_EQ(Strokes(lines[2]), StrokesOfWidths(false));
  EXPECT_EQ(Strokes(lines[3]), StrokesOfWidths(false));
  EXPECT_EQ(Strokes(lines[4]), StrokesOfWidths(true));
  EXPECT_EQ(Strokes(lines[5]), StrokesOfWidths(true));
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[1].substr(0, 3), Cp("┌──"));
  EXPECT_EQ(lines[2].substr(0, 12), Cp("│ BBS name  "));
  EXPECT_EQ(lines[3].substr(73, 27), Cp(" weekdays          weekend "));
  EXPECT_EQ(lines[4].substr(86, 1), Cp("┬"));
  EXPECT_EQ(lines[5].substr(154), Cp("──┘"));
}

TEST_F(MbListTest, RowsHoldTheirPiecesUnderTheHeadingBars) {
  Open({Rec("Zalvor Central BBS", "8-095-123-4567")
            .Hours(540, 1080, 600, 960)
            .With([](db::BbsRecord& r) {
              r.Modem.Set("USR Courier V.Everything");
              r.MinSpeed.Set(2400);
              r.SysOpName.Set("Ivan Petrov/Oleg Sidorov");
              r.NetAddress.Set("2:5020/1234.5@fidonet");
              r.FreqTime.Set("10:00-18:00");
              r.SysOpPhone.Set("8-095-765-4321");
            }),
        Rec("A name longer than twenty-six", "1").With([](db::BbsRecord& r) {
          r.MinSpeed.Set(1234567);
          r.SysOpName.Set("/Oleg");
          r.NetAddress.Set("2:5020/1234.5678, 7:1");
          r.FreqTime.Set("     ");
        }),
        Rec("Third").With([](db::BbsRecord& r) { r.SysOpName.Set("Aleksandr Konstantinovich"); })});
  const std::vector<std::string> lines = Run();
  ASSERT_EQ(lines.size(), 10u);

  // Long values are cut to their cells: the modem stops after 19 characters, the operator at the
  // "/", the address at the "@". The phone loses its leading "8-".
  EXPECT_EQ(lines[5], Cp("│ Zalvor Central BBS        │ 095-123-4567 │ USR Courier V.Every│ 2400  │ "
                         "09:00-18:00 │ 10:00-16:00 │Ivan Petrov         │2:5020/1234.5 │ Yes│ 095-765-4321 │"));

  const std::string& second = lines[6];
  EXPECT_EQ(second.substr(2, 26), "A name longer than twenty-");
  EXPECT_EQ(second.substr(30, 12), std::string(12, ' '));  // a phone of fewer than three characters
  EXPECT_EQ(second.substr(66, 6), "123456");
  EXPECT_EQ(second.substr(74, 11), "00:00-24:00");  // no short form for the whole day
  EXPECT_EQ(second.substr(88, 11), "00:00-24:00");
  EXPECT_EQ(second.substr(101, 20), std::string(20, ' '));  // an operator name that begins with "/"
  EXPECT_EQ(second.substr(122, 14), "2:5020/1234.56");       // no "@": whole, cut to 14
  EXPECT_EQ(second.substr(138, 5), Cp("No │ "));              // FREQ hours of spaces only

  EXPECT_EQ(lines[7].substr(101, 20), "Aleksandr Konstantin");
  EXPECT_EQ(lines[7].substr(138, 5), Cp("No │ "));  // empty FREQ hours

  for (size_t i = 5; i <= 7; ++i) {
    ASSERT_EQ(lines[i].size(), 157u) << i;
    EXPECT_EQ(Strokes(lines[i]), Strokes(lines[4])) << i;
  }
  EXPECT_EQ(lines[8].substr(0, 1), Cp("└"));
  EXPECT_EQ(lines[9], "");
}

TEST_F(MbListTest, WriteFailureStopsWithItsNumber) {
  OpenNumbered(1);
  // The code depends on errno: EROFS gives 150 here, while ENOSPC on a write gives 101 in the
  // other export tests.
  platform::InjectFileFault({platform::FileOp::kWrite, "MBLIST", 1, EROFS, false});
  try {
    Run();
    ADD_FAILURE() << "no error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.Code(), 150);
  }
}

}  // namespace
}  // namespace export_testing
