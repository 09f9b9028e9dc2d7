/*
 * Checks the reading of the BBS list file and the CRC that guards its records. The file is a
 * header followed by fixed-size records; Open takes the header, and Select fetches a record by its
 * 1-based number and verifies its check value. A read past the data ends in a ProgramEnd with code
 * 100, a failed check in a DamagedRecord that carries the record number. The fixture writes a
 * fresh three-record list for each test, which some tests then shorten or alter.
 */
#include "db/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <random>
#include <vector>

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

// 0xCBF43926 is the standard check value of CRC-32 for the digits 1 to 9. Feeding them as 4 and
// then 5 bytes must give the same result, since the running value carries over between updates;
// Init has to come first and Final last.
TEST(Crc32, KnownVectorAndBlocks) {
  EXPECT_EQ(db::Crc32("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(db::Crc32("", 0), 0u);
  EXPECT_EQ(db::Crc32Bytewise("123456789", 9), 0xCBF43926u);
  uint32_t c;
  db::Crc32Init(c);
  db::Crc32Update(c, "1234", 4);
  db::Crc32Update(c, "56789", 5);
  db::Crc32Final(c);
  EXPECT_EQ(c, 0xCBF43926u);
  EXPECT_EQ(db::Crc32Table[1], 0x77073096u);
  EXPECT_EQ(db::Crc32Table[255], 0x2D02EF8Du);
}

// The fast CRC against the byte-at-a-time one: every length up to 4096 at every alignment
// within 16 bytes, over random bytes, and in pieces split at random points.
TEST(Crc32, EqualsTheBytewiseFormAtEveryLengthAndAlignment) {
  // A fixed seed gives the same bytes and split points on each run, so a reported failure can be
  // repeated.
  std::mt19937 random(813);
  // The 16 spare bytes keep the longest read inside the buffer: alignment 15 plus 4096 bytes ends
  // at 4111 of 4112.
  std::vector<uint8_t> bytes(4096 + 16);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  for (size_t length = 0; length <= 4096; ++length) {
    for (size_t align = 0; align < 16; ++align) {
      const uint8_t* p = bytes.data() + align;
      const uint32_t want = db::Crc32Bytewise(p, length);
      ASSERT_EQ(db::Crc32(p, length), want) << "length " << length << ", alignment " << align;
      // The split can be 0 or the full length, so an empty first or second piece is covered too.
      // Length 0 has only the one split.
      const size_t split = length == 0 ? 0 : random() % (length + 1);
      uint32_t c;
      db::Crc32Init(c);
      // The length parameter is cast to 16 bits, which 4096 at most fits without loss.
      db::Crc32Update(c, p, static_cast<uint16_t>(split));
      db::Crc32Update(c, p + split, static_cast<uint16_t>(length - split));
      db::Crc32Final(c);
      ASSERT_EQ(c, want) << "length " << length << ", alignment " << align << ", split at " << split;
    }
  }
}

// The bundled sample list keeps the check values it had when the CRC was computed byte by
// byte: every record's stored value is its bytewise CRC plus the addend, and is the one below.
TEST(Crc32, TheSampleListsCheckValuesAreUnchanged) {
  static constexpr uint32_t kValues[] = {
      0x30BE3065u, 0x3FDA0E37u, 0xA973D20Bu, 0x21E8107Fu, 0xD67F6BA0u, 0x583EEC65u,
      0x2A7E4D7Cu, 0x68EC9E1Fu, 0xE69C54C5u, 0x97C714D5u, 0x9E5CCAFEu, 0xDCFE6F94u,
      0xB8992A00u, 0x858C465Cu, 0x3D5A0C69u, 0x56CAFAA3u, 0x5F9848C9u, 0x529F1F89u,
      0xFBAD6AF0u, 0x6AA97197u, 0x7B738656u, 0x4B48BA94u, 0x7EC49221u, 0x2A06CA02u,
      0x371B8076u, 0x455D280Du, 0xC9C7F4DBu, 0xAE16F2EFu, 0xD54A4842u, 0xE52A06F3u,
      0x9C10006Du, 0xC8A64BEAu, 0x5095C298u, 0x724C74C4u, 0x4D2CC537u, 0x071FFBC0u,
      0xE1C757EBu, 0xD8D83A5Eu, 0xD3CD4E23u, 0x76B999C2u, 0x3D033218u, 0x007244B2u,
      0x2D048565u, 0xB7E70209u, 0x2C43406Eu, 0xDE67B189u, 0xB90D844Bu, 0xEF6A00AFu,
  };
  const std::string image = testing_support::ReadFile(testing_support::BuildDir() + "/RODO_ZEV.DAT");
  const size_t header = static_cast<size_t>(db::kHeaderSize), size = static_cast<size_t>(db::kRecordSize);
  // The exact size proves that there is one record per listed value and keeps the copies below
  // inside the image.
  ASSERT_EQ(image.size(), header + std::size(kValues) * size);
  for (size_t i = 0; i < std::size(kValues); ++i) {
    db::BbsRecord r;
    // Copying the bytes gives a properly typed record without casting a pointer into the string.
    std::memcpy(&r, image.data() + header + i * size, sizeof r);
    EXPECT_EQ(r.CheckValue.Get(), kValues[i]) << "record " << i + 1;
    EXPECT_EQ(db::RecordCheckValue(r), kValues[i]) << "record " << i + 1;
    // The sum is unsigned 32-bit arithmetic, so it wraps modulo 2^32 when the addend carries it
    // past the top.
    EXPECT_EQ(db::Crc32Bytewise(&r, db::kCheckedBytes) + db::kCheckAddend, kValues[i]) << "record " << i + 1;
  }
}

// Gives each test its own temporary directory with a valid list of Alpha, Beta and Gamma, numbered
// 1 to 3. Tests may damage the file freely, as SetUp writes it again for the next one.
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
      // No expected exit code here is negative, so -1 cannot be mistaken for one.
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
  // Going to the last record and back to the first shows that Select is not tied to reading
  // forward.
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
  // The header takes 88 bytes, so 87 is the longest file that is still too short.
  testing_support::WriteFile(dir_.File("SHORT.DAT"), std::string(87, '\0'));
  EXPECT_FALSE(d.Open(dir_.File("SHORT.DAT")));
  EXPECT_FALSE(d.Open(dir_.Path()));
}

TEST_F(DatabaseTest, ReadOnlyListOpens) {
  // Without write permission, an Open that asked for write access would normally be refused.
  ASSERT_EQ(::chmod(Path().c_str(), 0444), 0);
  db::BbsDatabase d;
  EXPECT_TRUE(d.Open(Path()));
  d.Select(3);
  EXPECT_EQ(d.CurrentRecord.Name.Get(), "Gamma");
}

TEST_F(DatabaseTest, ShortFileAndBeyondTheEndAreError100) {
  // The header's count is 5 while the data ends after 3, at 88 + 3 * 817 = 2539 bytes. Record 4
  // would start exactly there, so selecting it finds nothing to read.
  WriteList(Path(), 2450144, records_, 5);  // promises 5, holds 3
  db::BbsDatabase d;
  ASSERT_TRUE(d.Open(Path()));  // opens without complaint
  EXPECT_EQ(SelectEnd(d, 3), -1);
  EXPECT_EQ(SelectEnd(d, 4), 100);
  // A file that ends inside a record.
  std::string bytes = testing_support::ReadFile(Path());
  // Leaves record 3 with 807 of its 817 bytes. Record 2 is whole and still reads; the partial
  // record must end like a missing one.
  testing_support::WriteFile(Path(), bytes.substr(0, bytes.size() - 10));
  ASSERT_TRUE(d.Open(Path()));
  EXPECT_EQ(SelectEnd(d, 2), -1);
  EXPECT_EQ(SelectEnd(d, 3), 100);
}

TEST_F(DatabaseTest, AnyChangedByteFailsTheCheckAndNamesTheRecord) {
  const std::string good = testing_support::ReadFile(Path());
  const std::string screen(reinterpret_cast<const char*>(platform::Video().cells), platform::kScreenBytes);
  // 817 is the record size, so the loop touches every byte of record 2, the stored check value
  // included: altering either the data or the value must break the match.
  for (int offset = 0; offset < 817; ++offset) {
    // Starting again from the good bytes keeps the damage to one byte at a time.
    std::string bytes = good;
    const size_t at = 88 + 817 + static_cast<size_t>(offset);  // record 2
    // Flipping the lowest bit changes the byte whatever its value was, which writing a constant
    // could not promise.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    testing_support::WriteFile(Path(), bytes);
    db::BbsDatabase d;
    ASSERT_TRUE(d.Open(Path()));
    // The check is made per record, so damage in record 2 must not stop record 1 from being read.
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
    // The copy uses the same DbFile but has its own number and record. It is destroyed at the end
    // of this block, and main must still be able to read afterwards.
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
  // The length byte of a field comes from the file and can claim more than the field holds. Get
  // must stop at the capacity, here 20 of a claimed 200, or it would run into the fields that
  // follow.
  r.Phone.length = 200;  // capacity 20
  for (auto& c : r.Phone.chars) c = '7';
  EXPECT_EQ(r.Phone.Get(), std::string(20, '7'));
  // Nothing filled this field's characters for the test, so only the size is compared: 9, although
  // the length claims 255.
  r.ValidUntil.length = 255;
  EXPECT_EQ(r.ValidUntil.Get().size(), 9u);
}

}  // namespace
