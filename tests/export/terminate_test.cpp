#include <cerrno>

#include "export/convert_menu.h"
#include "export_fixture.h"
#include "platform/errors.h"

namespace export_testing {
namespace {

class TerminateTest : public ExportTest {
 protected:
  std::string Run(const char* version, const std::string& file) {
    AcceptDefault();
    exporting::WriteTerminateDirectory(database_, version);
    return Bytes(file);
  }
};

// A counted text as the directory stores it: length byte, characters, zeros to the capacity.
std::string Counted(const std::string& text, size_t capacity) {
  std::string field(capacity + 1, '\0');
  field[0] = static_cast<char>(text.size());
  field.replace(1, text.size(), text);
  return field;
}

TEST_F(TerminateTest, EntriesHoldEveryFieldAtItsOffset) {
  const std::string name30 = Cp("Станция \"Полночь\" и Компания!!");
  const std::string sysop40 = "Ivan Petrovich Sidorov-Zadunaisky 2nd Jr";
  const std::string address40 = "2:5020/1234.56@fidonet, 500:95/1@zalvor.";
  ASSERT_EQ(name30.size(), 30u);
  ASSERT_EQ(sysop40.size(), 40u);
  ASSERT_EQ(address40.size(), 40u);
  Open({Rec(name30, "8-095-123-45-67 ext9")
            .Hours(540, 1080, 600, 960)
            .With([&](db::BbsRecord& r) {
              r.MaxSpeed.Set(0x01020304);
              r.SysOpName.Set(sysop40);
              r.NetAddress.Set(address40);
            }),
        Rec("Short", "12345").With([](db::BbsRecord& r) { r.MaxSpeed.Set(-1); })});
  const std::string file = Run("3.00", "TERM30.FON");
  ASSERT_EQ(file.size(), 101u + 247u * 3);

  // The blank entry comes first.
  EXPECT_EQ(file.substr(101, 247), std::string(247, '\0'));

  std::string first(247, '\0');
  first.replace(0, 31, Counted(name30, 30));
  first.replace(31, 25, Counted("123-45-67 ext9      ", 24));  // from the seventh character, filled to 20
  first.replace(57, 4, "\x04\x03\x02\x01");
  first[74] = 1;
  first[75] = 1;
  first.replace(101, 4, "\x1C\x02\x38\x04");  // 540 and 1080
  first[105] = 1;
  first.replace(106, 41, Counted(sysop40, 40));
  first.replace(147, 41, Counted(address40, 40));
  first[219] = 1;
  first[220] = 7;
  EXPECT_EQ(file.substr(101 + 247, 247), first);

  // A phone of fewer than seven characters gives twenty spaces; the short texts leave zeros.
  const std::string second = file.substr(101 + 2 * 247, 247);
  EXPECT_EQ(second.substr(0, 31), Counted("Short", 30));
  EXPECT_EQ(second.substr(31, 25), Counted(std::string(20, ' '), 24));
  EXPECT_EQ(second.substr(57, 4), "\xFF\xFF\xFF\xFF");
  EXPECT_EQ(second.substr(101, 4), std::string("\x00\x00\xA0\x05", 4));  // 0 and 1440
}

TEST_F(TerminateTest, HeaderCountsTheEntriesAndNamesTheVersion) {
  OpenNumbered(3);
  const std::string v30 = Run("3.00", "TERM30.FON");
  const std::string v15 = Run("1.50", "TERM15.FON");
  ASSERT_EQ(v30.size(), 101u + 247u * 4);
  ASSERT_EQ(v15.size(), v30.size());

  EXPECT_EQ(v30.substr(0, 5), std::string(5, '\0'));
  EXPECT_EQ(v30.substr(5, 6), std::string("\x04" "3.00\0", 6));
  EXPECT_EQ(static_cast<uint8_t>(v30[11]), 30);
  for (size_t i = 12; i < 42; ++i) EXPECT_TRUE(v30[i] >= 0x20 && v30[i] < 0x7F) << "notice byte " << i;
  EXPECT_EQ(Word(v30, 42), 2u);  // records written minus one
  EXPECT_EQ(v30.substr(44, 49), std::string(49, '\0'));
  EXPECT_EQ(v30.substr(93, 8), std::string("\x01\x00\x01\x01\x01\x00", 6) + v30.substr(42, 2));

  // The two versions differ only in the version characters.
  for (size_t i = 0; i < v30.size(); ++i) {
    if (i < 6 || i > 9) {
      ASSERT_EQ(v30[i], v15[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(v15.substr(6, 4), "1.50");

  // The entries keep the order of the records.
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(v30.substr(101 + 247 * n, 6), Counted("BBS " + std::to_string(n), 30).substr(0, 6));
}

TEST_F(TerminateTest, SizesAndCountWordsFromEmptyToBeyondTheRoom) {
  struct Case {
    int records, entries;
    unsigned count_word;
  } cases[] = {{620, 500, 499}, {0, 0, 0}, {1, 1, 0}, {250, 250, 249}, {500, 500, 499}};
  // The same name each time: every export replaces the file before it, a longer one included.
  for (const Case& c : cases) {
    OpenNumbered(c.records);
    const std::string file = Run("3.00", "TERM30.FON");
    ASSERT_EQ(file.size(), 101u + 247u * static_cast<size_t>(c.entries + 1)) << c.records;
    EXPECT_EQ(Word(file, 42), c.count_word) << c.records;
    EXPECT_EQ(Word(file, 99), c.count_word) << c.records;
    if (c.entries > 0) {
      const std::string last = "BBS " + std::to_string(c.entries);
      EXPECT_EQ(file.substr(101 + 247 * static_cast<size_t>(c.entries), last.size() + 1), Counted(last, 30).substr(0, last.size() + 1));
    }
  }
}

TEST_F(TerminateTest, FailuresStopWithTheirNumberAndLeaveTheOldDirectory) {
  OpenNumbered(2);
  // The header is the last write: when it fails, the directory before stays as it was.
  testing_support::WriteFile(dir_.File("TERM30.FON"), "the old directory");
  platform::InjectFileFault({platform::FileOp::kWrite, "TERM30.FON", 2, ENOSPC, false});
  try {
    Run("3.00", "TERM30.FON");
    ADD_FAILURE() << "no error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.Code(), 101);
  }
  EXPECT_EQ(Bytes("TERM30.FON"), "the old directory");
  EXPECT_EQ(Names(), (std::vector<std::string>{"RODO_ZEV.DAT", "TERM30.FON"}));

  platform::ClearFileFaults();
  platform::InjectFileFault({platform::FileOp::kCreate, "TERM15.FON", 1, EROFS, false});
  try {
    Run("1.50", "TERM15.FON");
    ADD_FAILURE() << "no error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.Code(), 150);
  }
}

}  // namespace
}  // namespace export_testing
