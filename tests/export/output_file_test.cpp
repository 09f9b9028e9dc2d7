/*
 * Checks the pieces that exports are built from: the texts for hours, operator and address, the
 * banner, the file name prompt and the output file. The text pieces are called directly, while the
 * prompt tests queue their keys first and then let the prompt run on a headless screen. The file
 * tests go through Create, writes and Close, and count on an older file keeping its contents when
 * Close is not reached. Faults injected at chosen file operations show which RuntimeError code
 * each failure raises.
 */
#include "formats/output_file.h"
#include "export/convert_menu.h"

#include <cerrno>

#include "export_fixture.h"
#include "platform/errors.h"
#include "tui/input_dialog.h"
#include "util/dates.h"

namespace export_testing {
namespace {

using platform::HeadlessBackend;

TEST(ExportPieces, HoursRangeIsTheClockTextOfBothEnds) {
  EXPECT_EQ(formats::HoursRange(0, 1440), "00:00-24:00");
  EXPECT_EQ(formats::HoursRange(540, 1080), "09:00-18:00");
  EXPECT_EQ(formats::HoursRange(0, 0), "00:00-00:00");
  // Every minute count, beyond a day included, reads as the clock text does.
  for (uint32_t m = 0; m <= 0xFFFF; ++m) {
    const auto v = static_cast<uint16_t>(m);
    const std::string expected = util::MinutesText(v) + "-" + util::MinutesText(static_cast<uint16_t>(0xFFFF - m));
    ASSERT_EQ(formats::HoursRange(v, static_cast<uint16_t>(0xFFFF - m)), expected) << m;
  }
}

// Both cuts are made at the first separator, "/" for the operator and "@" for the address, and
// later ones do not matter. A separator in first place gives an empty text, not the part after it.
TEST(ExportPieces, FirstSysOpAndBareAddress) {
  struct Case {
    std::string sysop, first, address, bare;
  } cases[] = {
      {"Ivan Petrov", "Ivan Petrov", "2:5020/123", "2:5020/123"},
      {"Ivan Petrov/Oleg Sidorov/X", "Ivan Petrov", "2:5020/123@fidonet, 7:1/2@other", "2:5020/123"},
      {"/Oleg", "", "@fidonet", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    db::BbsRecord r{};
    r.SysOpName.Set(c.sysop);
    r.NetAddress.Set(c.address);
    EXPECT_EQ(formats::FirstSysOp(r), c.first) << c.sysop;
    EXPECT_EQ(formats::BareAddress(r), c.bare) << c.address;
  }
}

// The 73 characters are the 38 of the lead-in, its closing space included, and the 35 of the
// notice. The size is asserted first because front and back need a text that is not empty.
TEST(ExportPieces, BannerIsTheLeadInAndA35CharacterNotice) {
  const std::string& banner = formats::ExportBanner();
  ASSERT_EQ(banner.size(), 73u);
  EXPECT_EQ(banner.substr(0, 38), "Converted from \"Zalvor BBS DataBase\". ");
  const std::string notice = banner.substr(38);
  EXPECT_NE(notice.front(), ' ');
  EXPECT_NE(notice.back(), ' ');
  for (char c : notice) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "not one plain line";
}

class OutputFilePrompt : public ExportTest {};

TEST_F(OutputFilePrompt, ShowsTheQuestionAndEscAcceptsTheDefault) {
  tui::FillScreen(0xB1, 0x17);
  // This has to be a copy of the cells, since drawing the prompt changes them and the end of the
  // test compares against the old picture.
  const std::string before(reinterpret_cast<const char*>(platform::Video().cells), platform::kScreenBytes);
  bool seen = false;
  // The checks run from inside the key read, while the prompt is on the screen; once AskOutputFile
  // has returned, the old screen is back. Only the first key read is looked at.
  backend_.OnReadKey([&] {
    if (seen) return;
    seen = true;
    // Three prompt lines over the field of 40: the frame from (18, 12) to (62, 18).
    EXPECT_EQ(HeadlessBackend::RowText(12, 18, 18), "┌");
    EXPECT_EQ(HeadlessBackend::RowText(18, 62, 62), "┘");
    EXPECT_NE(HeadlessBackend::RowText(12).find(" Конвертация... "), std::string::npos);
    EXPECT_NE(HeadlessBackend::RowText(14).find("Введите имя выходного файла:"), std::string::npos);
    // The field covers columns 20 to 59: ten characters of the default name, then thirty fill
    // characters.
    EXPECT_EQ(HeadlessBackend::RowText(16, 20, 59), "TERM30.FON" + testing_support::Utf8(std::string(30, tui::kEditFill)));
  });
  AcceptDefault();
  EXPECT_EQ(exporting::AskOutputFile("TERM30.FON"), "TERM30.FON");
  EXPECT_TRUE(seen);
  EXPECT_EQ(ScreenBytes(), before);
  EXPECT_EQ(tui::ScreenStackDepth(), 0);
}

TEST_F(OutputFilePrompt, TypedNameIsTrimmedAtBothEnds) {
  struct Case {
    std::string typed, result;
  } cases[] = {
      {"  my list.txt   ", "my list.txt"},
      {Cp("Список"), Cp("Список")},
      {"", ""},  // handed to the file service as it is
  };
  for (const Case& c : cases) {
    // An emptied field gives an empty name and does not fall back to the default, as Esc does.
    TypeName(c.typed);
    EXPECT_EQ(exporting::AskOutputFile("MBLIST"), c.result) << c.typed;
  }
}

class OutputFileTest : public ExportTest {};

TEST_F(OutputFileTest, ManyWritesOfAnySizeArriveInOrder) {
  std::string expected;
  {
    formats::OutputFile out;
    out.Create("out.bin");
    // Lengths run through 1 to 97 and letters through 26, so the same pair comes back only after
    // 2522 pieces. A lost piece or two swapped neighbours therefore show up in the comparison.
    for (int i = 0; i < 3000; ++i) {
      std::string piece(static_cast<size_t>(i % 97 + 1), static_cast<char>('a' + i % 26));
      out.Write(piece);
      expected += piece;
      if (i % 500 == 0) {
        // Six blocks, at i = 0, 500 and so on up to 2500, are each three bytes larger than the
        // buffer. The first consists of zero bytes, so a writer that stopped at a zero would fail.
        std::string big(formats::OutputFile::kBufferSize + 3, static_cast<char>(i));
        out.Write(big);
        expected += big;
      }
    }
    out.WriteLine("end");
    expected += "end\r\n";
    // Byte 0 is the first piece and the first big block starts at byte 1, so offset 2 lies in data
    // written long before. The two bytes are replaced in place and the length stays the same.
    out.Seek(2);
    out.Write("XY");
    expected.replace(2, 2, "XY");
    out.Close();
  }
  EXPECT_EQ(Bytes("out.bin"), expected);
}

TEST_F(OutputFileTest, NameTypedInTheCodePageIsANativeName) {
  formats::OutputFile out;
  out.Create(Cp("Список.txt"));
  out.Write(Cp("Да"));
  out.Close();
  EXPECT_TRUE(testing_support::FileExists(dir_.File("Список.txt")));
  EXPECT_EQ(Bytes("Список.txt"), "\x84\xA0");  // the contents stay code page 866
}

TEST_F(OutputFileTest, FailuresRaiseTheirRunTimeErrors) {
  struct Case {
    platform::FileOp op;
    int error;
    int dos;
  } cases[] = {
      {platform::FileOp::kCreate, EACCES, 5},
      {platform::FileOp::kWrite, ENOSPC, 101},
      {platform::FileOp::kSeek, EIO, 100},
      {platform::FileOp::kClose, EIO, 101},
  };
  // The write fault may come out of Write or of a later call, depending on when the buffer is
  // handed over, so one try covers the whole sequence. The operation counts as well as errno: EIO
  // gives 100 for a seek but 101 for a close.
  for (const Case& c : cases) {
    platform::ClearFileFaults();
    platform::InjectFileFault({c.op, "f.bin", 1, c.error, false});
    try {
      formats::OutputFile out;
      out.Create("f.bin");
      out.Write("abc");
      out.Seek(0);
      out.Close();
      ADD_FAILURE() << "no error for operation " << static_cast<int>(c.op);
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.Code(), c.dos) << static_cast<int>(c.op);
    }
  }
  // Names that cannot be created: in a folder that does not exist, and the empty name.
  for (const char* name : {"no such folder/f.bin", ""}) {
    formats::OutputFile out;
    try {
      out.Create(name);
      ADD_FAILURE() << "created " << name;
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.Code(), 2) << name;
    }
  }
}

// The exception destroys the output file without a Close. The old contents must then still be
// under the name, and the list of names shows that no working file is left beside it.
TEST_F(OutputFileTest, NothingOfAnUnfinishedFileStaysWhenTheProgramStops) {
  testing_support::WriteFile(dir_.File("cut.txt"), "the old file");
  try {
    formats::OutputFile out;
    out.Create("cut.txt");
    out.WriteLine("first");
    out.Write(std::string(formats::OutputFile::kBufferSize, 'x'));  // handed over to the disk
    throw platform::RuntimeError(100);  // e.g. a list record that cannot be read
  } catch (const platform::RuntimeError&) {
  }
  EXPECT_EQ(Bytes("cut.txt"), "the old file");
  EXPECT_EQ(Names(), std::vector<std::string>{"cut.txt"});

  // A failed write is not tried again on the way out.
  platform::ClearFileFaults();
  platform::InjectFileFault({platform::FileOp::kWrite, "full.txt", 1, ENOSPC, false});
  // The destructor runs while the exception is on its way out. A second attempt to write there
  // would raise the count to 2.
  EXPECT_THROW(
      {
        formats::OutputFile out;
        out.Create("full.txt");
        out.WriteLine("lost");
        out.Close();
      },
      platform::RuntimeError);
  EXPECT_EQ(platform::FileOperationCount(platform::FileOp::kWrite), 1);
}

}  // namespace
}  // namespace export_testing

namespace export_testing {
namespace {

// An export never replaces a file the program holds open: the list it reads, or the other
// file of the same export (a Telemate name ending in ".MEM" is its own memo file).
class HeldOpenFilesTest : public ExportTest {};

TEST_F(HeldOpenFilesTest, TheOpenListAndTheExportsOtherFileAreNotReplaced) {
  OpenNumbered(3);
  const std::string list = Bytes("RODO_ZEV.DAT");
  // A lambda without captures converts to a plain function pointer, so the export that takes a
  // second argument fits the same table as the others.
  struct Case { std::string typed; void (*writer)(db::BbsDatabase); };
  const Case cases[] = {
      {"RODO_ZEV.DAT", exporting::WriteTextTable},
      {"RODO_ZEV.DAT", [](db::BbsDatabase d) { exporting::WriteTerminateDirectory(d, "3.00"); }},
      {"TELE.MEM", exporting::WriteTelemateDirectory},
  };
  // An export that ends in an error can leave saved screens on the stack. They are dropped after
  // each case so that the next prompt starts from an empty one.
  for (const Case& c : cases) {
    TypeName(c.typed);
    try {
      c.writer(database_);
      ADD_FAILURE() << c.typed << ": no error";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.Code(), 5) << c.typed;
    }
    while (tui::ScreenStackDepth() > 0) tui::DropSavedScreen();
  }
  EXPECT_EQ(Bytes("RODO_ZEV.DAT"), list) << "the list was written over";
  database_.Select(3);  // and it still reads
}

}  // namespace
}  // namespace export_testing
