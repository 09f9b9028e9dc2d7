/*
 * Exports lists to a dialing directory of fixed-length entries and a memo file with one line of
 * working hours per entry, and compares both with expected contents. Each test opens a list,
 * queues the answer to the name prompt and then calls the writer, which derives the memo's name
 * from the directory's. The two files are treated as a pair: they hold the same entries in the
 * same order, and a failure in either must leave both old ones untouched.
 */
#include <sys/stat.h>

#include <cerrno>

#include "export/convert_menu.h"
#include "export_fixture.h"
#include "platform/errors.h"

namespace export_testing {
namespace {

class TelemateTest : public ExportTest {
 protected:
  // Makes the first operation of the kind on the one file fail, whether the fault seam counts
  // the operations of all files or of the matching file alone.
  static void FailFirst(platform::FileOp op, const std::string& suffix, int error) {
    // If operations are counted over both files, the wanted one may be the first or the second of
    // its kind, so a fault is set for each number.
    platform::InjectFileFault({op, suffix, 1, error, false});
    platform::InjectFileFault({op, suffix, 2, error, false});
  }
};

// Columns 85 to 130 of every entry.
const std::string kSettings = " 57600N810     0  ..-..-.. AMNNNYNNNN0YN 00Z\r\n";

// An entry as the directory holds it: the name from column 0, the phone from column 64.
std::string Entry(const std::string& name, const std::string& phone) {
  // The 85 blanks and the 46 characters of kSettings, line end included, make an entry of 131
  // bytes. Each replace swaps equal lengths, so the later columns do not move.
  std::string entry(85, ' ');
  entry.replace(0, name.size(), name);
  entry.replace(64, phone.size(), phone);
  return entry + kSettings;
}

TEST_F(TelemateTest, EntriesAndMemoLines) {
  const std::string name30 = Cp("Полуночная Станция Связи №1 !!");
  // In the code page each letter is one byte, so the size is the number of columns the name fills.
  ASSERT_EQ(name30.size(), 30u);
  Open({Rec(name30, "(095) 123-45-67"),  // all day on all days
        Rec("Nine", "123456789").Hours(540, 1080, 540, 1080),
        Rec("Ten", "7 096 123 45 67").Hours(540, 1080, 0, 1440),
        Rec("No digit", "abc").Hours(0, 1440, 0, 0),
        Rec("Night", "123-4567, 7654321").Hours(1320, 360, 600, 960)});
  AcceptDefault();
  exporting::WriteTelemateDirectory(database_);

  const std::string directory = Bytes("TELE_ZBD.FON");
  ASSERT_EQ(directory.size(), 5u * 131);
  // The phones show the rules: area code 095 is dropped while 096 stays in brackets, a leading 7
  // goes, and nine digits are kept as they are. A phone without digits leaves blanks, and of two
  // numbers the first is taken.
  EXPECT_EQ(directory.substr(0, 131), Entry(name30, "123-4567"));
  EXPECT_EQ(directory.substr(131, 131), Entry("Nine", "123456789"));
  EXPECT_EQ(directory.substr(262, 131), Entry("Ten", "(096) 123-4567"));
  EXPECT_EQ(directory.substr(393, 131), Entry("No digit", ""));
  EXPECT_EQ(directory.substr(524, 131), Entry("Night", "123-4567"));

  const std::vector<std::string> memo = Lines("TELE_ZBD.MEM");
  // The weekend part is written only when its hours differ from the weekday ones. Minutes 0 to
  // 1440 become "24h", but 0 to 0 is still written as a range, and 1320 to 360 runs past midnight
  // as 22:00-06:00.
  const std::vector<std::string> expected = {"1:24h", "2:09:00-18:00", "3:09:00-18:00, WE: 24h",
                                             "4:24h, WE: 00:00-00:00", "5:22:00-06:00, WE: 10:00-16:00"};
  EXPECT_EQ(memo, expected);
}

TEST_F(TelemateTest, EmptyListAndTheThousandEntryRoom) {
  // An empty list still creates both files, each with a length of zero.
  OpenNumbered(0);
  AcceptDefault();
  exporting::WriteTelemateDirectory(database_);
  EXPECT_TRUE(testing_support::FileExists(dir_.File("TELE_ZBD.FON")));
  EXPECT_EQ(Bytes("TELE_ZBD.FON"), "");
  EXPECT_TRUE(testing_support::FileExists(dir_.File("TELE_ZBD.MEM")));
  EXPECT_EQ(Bytes("TELE_ZBD.MEM"), "");

  // Of 1200 systems the first 1000 are written, 131000 bytes in all. The last entry starts at 999
  // * 131 = 130869, and the memo stops at the same number, so the two files stay in step.
  OpenNumbered(1200);
  AcceptDefault();
  exporting::WriteTelemateDirectory(database_);
  const std::string directory = Bytes("TELE_ZBD.FON");
  ASSERT_EQ(directory.size(), 131000u);
  EXPECT_EQ(directory.substr(999 * 131, 131), Entry("BBS 1000", "123-4567"));
  const std::vector<std::string> memo = Lines("TELE_ZBD.MEM");
  ASSERT_EQ(memo.size(), 1000u);
  EXPECT_EQ(memo.front(), "1:24h");
  EXPECT_EQ(memo.back(), "1000:24h");
}

TEST_F(TelemateTest, MemoFileLiesBesideTheDirectoryFile) {
  OpenNumbered(2);
  // The folder has to exist beforehand, because creating a file in a missing one raises an error.
  ASSERT_EQ(::mkdir(dir_.File("lists").c_str(), 0777), 0);
  struct Case {
    std::string typed, directory, memo;
  } cases[] = {
      {"  lists/zalvor  ", "lists/zalvor", "lists/zalvor.MEM"},  // no extension: used as typed
      {"lists/tm.dir", "lists/tm.dir", "lists/tm.MEM"},
      {"here.fon", "here.fon", "here.MEM"},
      // Only the last extension is replaced: two directories never share one memo file.
      {"x.1.fon", "x.1.fon", "x.1.MEM"},
      {"x.2.fon", "x.2.fon", "x.2.MEM"},
      {"lists/a.b.c", "lists/a.b.c", "lists/a.b.MEM"},
      {".fon", ".fon", ".fon.MEM"},
  };
  // The dot of ".fon" has no name before it and does not count as the start of an extension, so
  // .MEM is added there and not put in its place.
  for (const Case& c : cases) {
    TypeName(c.typed);
    exporting::WriteTelemateDirectory(database_);
    EXPECT_EQ(Bytes(c.directory).size(), 2u * 131) << c.typed;
    EXPECT_EQ(Lines(c.memo), (std::vector<std::string>{"1:24h", "2:24h"})) << c.typed;
  }
  EXPECT_FALSE(testing_support::FileExists(dir_.File("zalvor.MEM")));
  EXPECT_FALSE(testing_support::FileExists(dir_.File("tm.MEM")));
}

// In the last case the directory file fails at its close, when the memo is already complete. The
// new memo must not have replaced the old one by then, or the pair would no longer match.
TEST_F(TelemateTest, AFailureOfEitherFileLeavesTheOldPairAsItWas) {
  OpenNumbered(2);
  const struct {
    platform::FileOp op;
    const char* file;
    int error, code;
  } cases[] = {
      {platform::FileOp::kCreate, "TELE_ZBD.MEM", EACCES, 5},
      {platform::FileOp::kWrite, "TELE_ZBD.FON", ENOSPC, 101},
      {platform::FileOp::kWrite, "TELE_ZBD.MEM", ENOSPC, 101},
      {platform::FileOp::kClose, "TELE_ZBD.FON", EIO, 101},  // after the memo file is whole
  };
  for (const auto& c : cases) {
    // Both old files are written afresh for each case, so that one case cannot hide damage done by
    // another.
    testing_support::WriteFile(dir_.File("TELE_ZBD.FON"), "old directory");
    testing_support::WriteFile(dir_.File("TELE_ZBD.MEM"), "old memo");
    platform::ClearFileFaults();
    FailFirst(c.op, c.file, c.error);
    AcceptDefault();
    try {
      exporting::WriteTelemateDirectory(database_);
      ADD_FAILURE() << c.file << ": no error";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.Code(), c.code) << c.file;
    }
    EXPECT_EQ(Bytes("TELE_ZBD.FON"), "old directory") << c.file;
    EXPECT_EQ(Bytes("TELE_ZBD.MEM"), "old memo") << c.file;
    // The full list of names shows that no working file of either export file is left behind.
    EXPECT_EQ(Names(), (std::vector<std::string>{"RODO_ZEV.DAT", "TELE_ZBD.FON", "TELE_ZBD.MEM"})) << c.file;
  }
}

}  // namespace
}  // namespace export_testing
