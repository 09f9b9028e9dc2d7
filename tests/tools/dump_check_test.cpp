// zalvor-db dump and check: a dump builds the same bytes again, what a source cannot express is
// reported, and check names every damaged and missing record.
#include <gtest/gtest.h>

#include <cstring>

#include "db/crc32.h"
#include "db/list_format.h"
#include "db/list_reader.h"
#include "platform/plain_file.h"
#include "support/list_tool.h"
#include "support/test_support.h"
#include "tools/tool_run.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

using tool_testing::Outcome;
using tool_testing::Tool;

namespace {

// dump, then build that dump: the bytes that come back.
std::string RoundTrip(const TempDir& dir, const std::string& list) {
  // The dump must succeed with nothing on the error stream: a warning means that the source could
  // not express part of the list, and a comparison of bytes would then say little. The rebuilt
  // list goes to a name of its own, so the input stays as it was.
  Outcome dumped = Tool({"dump", list});
  EXPECT_EQ(dumped.rc, 0) << dumped.err;
  EXPECT_TRUE(dumped.err.empty()) << dumped.err;
  WriteFile(dir.File("dumped.txt"), dumped.out);
  Outcome built = Tool({"build", dir.File("dumped.txt"), dir.File("again.dat")});
  EXPECT_EQ(built.rc, 0) << built.err;
  return ReadFile(dir.File("again.dat"));
}

// Fills a field to its capacity with bytes that depend on the seed and the position. For seed 1
// they begin 37, 48, 59; the step of 11 is odd, so values do not repeat within 256 positions.
template <size_t N>
void Fill(util::CountedText<N>& field, unsigned seed) {
  field.length = static_cast<uint8_t>(N);
  for (size_t i = 0; i < N; ++i) {
    auto b = static_cast<uint8_t>((seed * 37 + i * 11) % 256);
    if (b == '\n' || b == '\r') b = 'x';  // no line break: a source line cannot hold one
    field.chars[i] = b;
  }
}

// Every text at its full length over the whole code page (control bytes, NUL, tabs and the
// code page's pseudo-graphics included), texts that begin or end with blanks or quotes, and
// numbers that no screen shows.
db::BbsRecord OddRecord() {
  db::BbsRecord r{};
  unsigned k = 1;
  // The comma operator runs the calls from left to right, so the fields get the seeds 1 to 21 in
  // the order written and differ from one another.
  Fill(r.Name, k++), Fill(r.Phone, k++), Fill(r.WorkTime, k++), Fill(r.FreqTime, k++), Fill(r.MailTime, k++);
  Fill(r.WorkTimeWeekend, k++), Fill(r.FreqTimeWeekend, k++), Fill(r.MailTimeWeekend, k++), Fill(r.Modem, k++);
  Fill(r.SysOpName, k++), Fill(r.SysOpPhone, k++), Fill(r.SysOpCallTime, k++), Fill(r.NetAddress, k++);
  Fill(r.BbsSoftware, k++), Fill(r.Terminal, k++), Fill(r.Location, k++), Fill(r.MailSoftware, k++);
  Fill(r.OnlineAccess, k++), Fill(r.Orientation, k++), Fill(r.ExtraInfo, k++), Fill(r.ValidUntil, k++);
  // These characters stand at the edges of full fields, where a reader could take them for quoting
  // or for blanks to trim. Index 29 is the last of Name's 30 characters.
  r.Name.chars[0] = '"', r.Name.chars[29] = '"';
  r.Phone.chars[0] = ' ', r.Phone.chars[19] = ' ';
  r.Modem.chars[0] = '\t', r.Modem.chars[24] = '\t';
  r.ValidUntil.chars[0] = '#';
  r.SysOpPhone.chars[0] = ':';
  // The numbers from here on lie at or past the edges of ordinary values: a day bit outside the
  // seven days, negative speeds, 1441 as one minute past 24:00, and flags other than 0 and 1.
  r.WorkDays = 0x80;
  r.MinSpeed.Set(-2400);
  r.MaxSpeed.Set(INT32_MIN);
  r.WorkStart.Set(65535);
  r.WorkEnd.Set(1440);
  r.WorkStartWeekend.Set(1441);
  r.WorkEndWeekend.Set(1);
  r.HasRip = 2;
  r.IsPublic = 255;
  r.HasIemsi = 1;
  db::SealRecord(r);
  return r;
}

TEST(DumpRoundTrip, SampleListGivesTheSameBytes) {
  TempDir dir;
  Outcome built = Tool({"build", tool_testing::SampleSource(), dir.File("list.dat")});
  ASSERT_EQ(built.rc, 0) << built.err;
  const std::string bytes = ReadFile(dir.File("list.dat"));
  EXPECT_EQ(RoundTrip(dir, dir.File("list.dat")), bytes);
}

TEST(DumpRoundTrip, FullLengthFieldsAndOddValuesGiveTheSameBytes) {
  TempDir dir;
  db::BbsRecord semi{};  // mixed: a few fields, the rest empty
  // A text of two blanks comes back only if the dump puts it in quotes, since blanks around an
  // unquoted value are dropped.
  semi.Name.Set("  ");
  semi.WorkDays = 0x7F;
  semi.MaxSpeed.Set(115200);
  semi.WorkEnd.Set(360);
  db::SealRecord(semi);
  // The texts hold every byte value but the two line breaks.
  const db::BbsRecord odd = OddRecord();
  bool seen[256] = {};
  const auto* bytes_of = reinterpret_cast<const uint8_t*>(&odd);
  for (const auto& f : db::Fields())
    for (size_t i = 1; i <= f.capacity; ++i) seen[bytes_of[f.offset + i]] = true;
  for (int b = 0; b < 256; ++b) EXPECT_EQ(seen[b], b != '\n' && b != '\r') << b;

  // The extremes of the signed range and the values around zero check that a day number without an
  // ordinary calendar date also survives.
  for (int32_t date : {2450144, -1, 0, INT32_MIN, INT32_MAX}) {
    db::ListImage list;
    list.header.ListDate.Set(date);
    list.records = {OddRecord(), db::BbsRecord{}, semi};
    // Even an all-zero record needs its check value; without it the dump would warn and RoundTrip
    // would fail.
    db::SealRecord(list.records[1]);
    const std::string bytes = db::ListBytes(list);
    WriteFile(dir.File("odd.dat"), bytes);
    EXPECT_EQ(RoundTrip(dir, dir.File("odd.dat")), bytes) << date;
  }
}

// With no records the file is the header alone, and the dump is a source without a [BBS] block.
TEST(DumpRoundTrip, AnEmptyList) {
  TempDir dir;
  db::ListImage list;
  list.header.ListDate.Set(2450144);
  WriteFile(dir.File("empty.dat"), db::ListBytes(list));
  EXPECT_EQ(RoundTrip(dir, dir.File("empty.dat")), ReadFile(dir.File("empty.dat")));
}

TEST(DumpWarnings, BytesTheSourceCannotExpressAreNamed) {
  db::ListImage base;
  base.header.ListDate.Set(2450144);
  for (const char* name : {"One", "Two", "Three"}) {
    db::BbsRecord r{};
    r.Name.Set(name);
    r.Phone.Set("12345");
    db::SealRecord(r);
    base.records.push_back(r);
  }
  struct Case {
    const char* what;
    void (*change)(std::string& bytes);
    const char* warning;
  };
  // Record 2 starts after the 88-byte header and one record of 817 bytes. The cases count from
  // there: Name takes 31 bytes and Phone's length byte one more, so the further 10 lands beyond
  // the five characters of "12345".
  auto rec2 = [](std::string& b) { return reinterpret_cast<db::BbsRecord*>(&b[88 + 817]); };
  const Case cases[] = {
      {"length byte", [](std::string& b) { b[88 + 817] = 31; }, "record 2: Name: its length byte 31 is beyond"},
      {"behind a text", [](std::string& b) { b[88 + 817 + 31 + 1 + 10] = 'z'; },
       "record 2: Phone: the bytes behind its text are not zero"},
      {"unread bytes", [](std::string& b) { b[88 + 817 + 805] = 1; }, "record 2: its unread bytes 802-809"},
      {"line break", [](std::string& b) { b[88 + 817 + 2] = '\n'; }, "record 2: Name: its text holds a line break"},
      {"header", [](std::string& b) { b[3] = 7; }, "the header's unread bytes"},
      {"trailing", [](std::string& b) { b += "xyz"; }, "3 bytes after the last record"},
      {"truncated", [](std::string& b) { b.resize(b.size() - 100); },
       "the header counts 3 records but the file ends after 2 whole ones"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string bytes = db::ListBytes(base);
    c.change(bytes);
    // Sealing again keeps the check value valid, so the warning comes from the change and not from
    // a mismatch. The size test makes sure that record 2 is whole before it is touched.
    if (bytes.size() >= 88 + 2 * 817) db::SealRecord(*rec2(bytes));  // only the change itself is odd
    WriteFile(dir.File("l.dat"), bytes);
    Outcome r = Tool({"dump", dir.File("l.dat")});
    EXPECT_EQ(r.rc, tool_testing::kExitIncomplete) << c.what;
    EXPECT_NE(r.err.find(std::string("warning: ") + c.warning), std::string::npos) << c.what << "\n" << r.err;
    // The same warning must also stand in the dump as a comment, so that it stays with the source
    // when the error output is gone.
    EXPECT_NE(r.out.find(std::string("# WARNING: ") + c.warning), std::string::npos) << c.what << "\n" << r.out;
    EXPECT_NE(r.err.find("does not give back the same file"), std::string::npos) << c.what;
  }
  // A record whose check value does not match.
  TempDir dir;
  std::string bytes = db::ListBytes(base);
  // This record is deliberately not sealed again, so its stored check value no longer fits its
  // bytes.
  bytes[88 + 2 * 817 + 100] = 1;
  WriteFile(dir.File("l.dat"), bytes);
  Outcome r = Tool({"dump", dir.File("l.dat")});
  EXPECT_EQ(r.rc, tool_testing::kExitIncomplete);
  EXPECT_NE(r.err.find("record 3: its check value does not match"), std::string::npos) << r.err;
}

TEST(DumpErrors, NotAList) {
  TempDir dir;
  // One byte fewer than the header's 88, the largest size that still cannot be a list.
  WriteFile(dir.File("short.dat"), std::string(87, '\0'));
  Outcome r = Tool({"dump", dir.File("short.dat")});
  EXPECT_EQ(r.rc, tool_testing::kExitFailed);
  EXPECT_NE(r.err.find("not a list: 87 bytes"), std::string::npos) << r.err;
  r = Tool({"dump", dir.File("none.dat")});
  EXPECT_EQ(r.rc, tool_testing::kExitFailed);
  EXPECT_NE(r.err.find("none.dat: cannot read"), std::string::npos) << r.err;
}

db::ListImage FiveRecords() {
  db::ListImage list;
  list.header.ListDate.Set(2450144);
  for (int i = 1; i <= 5; ++i) list.records.push_back(testing_support::MakeRecord("BBS " + std::to_string(i)));
  return list;
}

TEST(Check, AGoodList) {
  TempDir dir;
  WriteFile(dir.File("l.dat"), db::ListBytes(FiveRecords()) + "tail");
  Outcome r = Tool({"check", dir.File("l.dat")});
  // Bytes after the last record do not fail a check, although dump gives kExitIncomplete for them:
  // they damage no record but would be lost in a rebuild.
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.out, dir.File("l.dat") + ": 5 records, list of 01/03/1996: all good (4 bytes after the last record are not read)\n");
}

TEST(Check, NamesEachDamagedAndMissingRecord) {
  TempDir dir;
  std::string bytes = db::ListBytes(FiveRecords());
  bytes[88 + 817 + 802] = 1;  // record 2, an unread byte: covered by the check all the same
  // Byte 816 is the last of the record's 817. Flipping a bit is certain to change it, whatever
  // value was there.
  bytes[88 + 2 * 817 + 816] ^= 0x40;  // record 3, its check value itself
  // Record 4 starts at 88 + 3 * 817 = 2539, so 400 of its bytes remain and record 5 has none. The
  // two need different messages, while the summary still counts the five that the header promises.
  bytes.resize(88 + 3 * 817 + 400);   // the file ends inside record 4
  WriteFile(dir.File("l.dat"), bytes);
  Outcome r = Tool({"check", dir.File("l.dat")});
  EXPECT_EQ(r.rc, tool_testing::kExitFailed);
  const std::string p = dir.File("l.dat") + ": ";
  EXPECT_EQ(r.out, p + "record 2: damaged: its check value does not match\n" +
                       p + "record 3: damaged: its check value does not match\n" +
                       p + "record 4: missing (the file ends inside it)\n" +
                       p + "record 5: missing\n" +
                       p + "5 records, list of 01/03/1996: 2 damaged, 2 missing\n");
}

TEST(Check, AMissingHeaderOrFile) {
  TempDir dir;
  WriteFile(dir.File("l.dat"), std::string(50, '\0'));
  Outcome r = Tool({"check", dir.File("l.dat")});
  EXPECT_EQ(r.rc, tool_testing::kExitFailed);
  // A short file is a finding of the check and goes to the results; a file that cannot be read is
  // reported on the error stream.
  EXPECT_EQ(r.out, dir.File("l.dat") + ": header: missing (the file holds 50 of its 88 bytes)\n");
  r = Tool({"check", dir.File("none.dat")});
  EXPECT_EQ(r.rc, tool_testing::kExitFailed);
  EXPECT_NE(r.err.find("cannot read"), std::string::npos);
}

}  // namespace
