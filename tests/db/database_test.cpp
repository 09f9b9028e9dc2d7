#include "db/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "db/crc32.h"
#include "platform/errors.h"
#include "platform/headless.h"
#include "support/test_support.h"
#include "platform/video.h"

using testing_support::Cp;
using testing_support::MakeRecord;
using testing_support::TempDir;
using testing_support::WriteList;

namespace {

TEST(Crc32, KnownVectorAndBlocks) {
  EXPECT_EQ(db::Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(db::Crc32("", 0), 0u);
  uint32_t c;
  db::Crc32Init(c);
  db::Crc32Update(c, "1234", 4);
  db::Crc32Update(c, "56789", 5);
  db::Crc32Final(c);
  EXPECT_EQ(c, 0xCBF43926u);
  EXPECT_EQ(db::Crc32Table[1], 0x77073096u);
  EXPECT_EQ(db::Crc32Table[255], 0x2D02EF8Du);
}

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    records_ = {MakeRecord("Alpha"), MakeRecord("Beta"), MakeRecord("Gamma")};
    WriteList(dir_.File("RODO_ZEV.DAT"), 2450144, records_);
  }
  std::string Path() const { return dir_.File("RODO_ZEV.DAT"); }
  // Runs Select and returns the exit code of the end it raises, or -1 when it returns.
  static int SelectEnd(db::BbsDatabase& d, int32_t n) {
    try {
      d.Select(n);
      return -1;
    } catch (const platform::ProgramEnd& end) {
      return end.ExitCode();
    }
  }
  platform::HeadlessBackend backend_;
  TempDir dir_;
  std::vector<db::BbsRecord> records_;
};

TEST_F(DatabaseTest, OpenReadsTheHeaderAndSelectReadsRecords) {
  db::BbsDatabase d;
  ASSERT_TRUE(d.Open(Path()));
  EXPECT_TRUE(d.CheckFileStamp());
  EXPECT_EQ(d.Header.ListDate.Get(), 2450144);
  EXPECT_EQ(d.RecordCount(), 3);
  EXPECT_EQ(d.CurrentNumber, 1);
  d.Select(2);
  EXPECT_EQ(d.CurrentRecord.Name.Get(), "Beta");
  EXPECT_EQ(d.CurrentNumber, 2);
  d.Select(3);
  d.Select(1);
  EXPECT_EQ(d.CurrentRecord.Name.Get(), "Alpha");
  d.Rewind();
  EXPECT_EQ(d.CurrentNumber, 1);
  EXPECT_EQ(d.CurrentRecord.Name.Get(), "Alpha");  // Rewind reads nothing
}

TEST_F(DatabaseTest, OpenRefusesMissingShortAndDirectory) {
  db::BbsDatabase d;
  EXPECT_FALSE(d.Open(dir_.File("MISSING.DAT")));
  testing_support::WriteFile(dir_.File("SHORT.DAT"), std::string(87, '\0'));
  EXPECT_FALSE(d.Open(dir_.File("SHORT.DAT")));
  EXPECT_FALSE(d.Open(dir_.Path()));
}

TEST_F(DatabaseTest, ReadOnlyListOpens) {
  ASSERT_EQ(::chmod(Path().c_str(), 0444), 0);
  db::BbsDatabase d;
  EXPECT_TRUE(d.Open(Path()));
  d.Select(3);
  EXPECT_EQ(d.CurrentRecord.Name.Get(), "Gamma");
}

TEST_F(DatabaseTest, ShortFileAndBeyondTheEndAreError100) {
  WriteList(Path(), 2450144, records_, 5);  // promises 5, holds 3
  db::BbsDatabase d;
  ASSERT_TRUE(d.Open(Path()));  // opens without complaint
  EXPECT_EQ(SelectEnd(d, 3), -1);
  EXPECT_EQ(SelectEnd(d, 4), 100);
  // A file that ends inside a record.
  std::string bytes = testing_support::ReadFile(Path());
  testing_support::WriteFile(Path(), bytes.substr(0, bytes.size() - 10));
  ASSERT_TRUE(d.Open(Path()));
  EXPECT_EQ(SelectEnd(d, 2), -1);
  EXPECT_EQ(SelectEnd(d, 3), 100);
}

TEST_F(DatabaseTest, AnyChangedByteFailsTheCheckAndNamesTheRecord) {
  const std::string good = testing_support::ReadFile(Path());
  const std::string screen(reinterpret_cast<const char*>(platform::Video().cells), platform::kScreenBytes);
  for (int offset = 0; offset < 817; ++offset) {
    std::string bytes = good;
    const size_t at = 88 + 817 + static_cast<size_t>(offset);  // record 2
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    testing_support::WriteFile(Path(), bytes);
    db::BbsDatabase d;
    ASSERT_TRUE(d.Open(Path()));
    EXPECT_EQ(SelectEnd(d, 1), -1);
    try {
      d.Select(2);
      ADD_FAILURE() << "byte " << offset << " passed the check";
    } catch (const db::DamagedRecord& damaged) {
      EXPECT_EQ(damaged.Number(), 2) << "byte " << offset;
      EXPECT_EQ(damaged.ExitCode(), 1);
    }
  }
  // The list's layer only reports: the stop's box is the viewer's (its tests show it).
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(platform::Video().cells), platform::kScreenBytes), screen);
  EXPECT_EQ(backend_.KeysRead(), 0);
}

TEST_F(DatabaseTest, ACopySharesTheFileAndKeepsItsOwnCurrentRecord) {
  db::BbsDatabase main;
  ASSERT_TRUE(main.Open(Path()));
  main.Select(2);
  {
    db::BbsDatabase copy = main;
    EXPECT_EQ(copy.DbFile, main.DbFile);
    copy.Rewind();
    copy.Select(3);
    EXPECT_EQ(copy.CurrentRecord.Name.Get(), "Gamma");
  }
  EXPECT_EQ(main.CurrentNumber, 2);
  EXPECT_EQ(main.CurrentRecord.Name.Get(), "Beta");
  main.Select(1);  // the shared position moved; every Select seeks first
  EXPECT_EQ(main.CurrentRecord.Name.Get(), "Alpha");
}

TEST(CountedText, LengthBeyondCapacityIsCutToTheField) {
  db::BbsRecord r = MakeRecord("Name");
  r.Phone.length = 200;  // capacity 20
  for (auto& c : r.Phone.chars) c = '7';
  EXPECT_EQ(r.Phone.Get(), std::string(20, '7'));
  r.ValidUntil.length = 255;
  EXPECT_EQ(r.ValidUntil.Get().size(), 9u);
}

}  // namespace
