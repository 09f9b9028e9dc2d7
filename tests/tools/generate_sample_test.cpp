// zalvor-db generate, the command line, and the sample list's promise to show every rule of
// the screens and exports.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>

#include "db/crc32.h"
#include "db/list_generator.h"
#include "db/list_source.h"
#include "platform/cp866.h"
#include "support/list_tool.h"
#include "support/test_support.h"
#include "tools/tool_run.h"
#include "util/dates.h"

using testing_support::ReadFile;
using testing_support::TempDir;

using tool_testing::Outcome;
using tool_testing::Tool;

namespace {

// Equality covers the whole file, header included. No --date is given, so runs a and b match only
// if both take the same default list date. The two spellings of the option, "--seed 42" and
// "--seed=42", must parse alike, and seed 43 shows that the seed really reaches the records.
TEST(Generate, TheSameSeedGivesTheSameList) {
  TempDir dir;
  ASSERT_EQ(Tool({"generate", "300", dir.File("a.dat"), "--seed", "42"}).rc, 0);
  ASSERT_EQ(Tool({"generate", "300", dir.File("b.dat"), "--seed=42"}).rc, 0);
  ASSERT_EQ(Tool({"generate", "300", dir.File("c.dat"), "--seed", "43"}).rc, 0);
  const std::string a = ReadFile(dir.File("a.dat"));
  // A list is an 88-byte header followed by 817 bytes a record, so 300 records make 88 + 245100 =
  // 245188 bytes.
  EXPECT_EQ(a.size(), 88u + 300 * 817u);
  EXPECT_EQ(a, ReadFile(dir.File("b.dat")));
  EXPECT_NE(a, ReadFile(dir.File("c.dat")));
  // The generated file goes back through the check command, so a list that is repeatable but
  // malformed still fails here.
  Outcome check = Tool({"check", dir.File("a.dat")});
  EXPECT_EQ(check.rc, 0) << check.out;
  // The first records are the same whatever the count.
  ASSERT_EQ(Tool({"generate", "10", dir.File("d.dat"), "--seed", "42"}).rc, 0);
  // The comparison skips the first 88 bytes because the header stores the record count, 10 here
  // against 300 in a. The 8170 bytes after it must be the first ten records of a, so the generator
  // may not let COUNT influence what it draws for a record.
  EXPECT_EQ(ReadFile(dir.File("d.dat")).substr(88), a.substr(88, 10 * 817));
}

// Covers both ends of the COUNT range: 0 through the command, with an explicit date, and 65535
// through the generator itself.
TEST(Generate, DateCountLimitsAndDefaults) {
  TempDir dir;
  // The option takes day.month.year, while DateToDayNumber below takes month, day, year. Both
  // spell 15 June 1997.
  Outcome r = Tool({"generate", "0", dir.File("e.dat"), "--date", "15.06.1997"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string e = ReadFile(dir.File("e.dat"));
  // This must be an ASSERT: the memcpy below reads a whole header out of e, and a shorter file
  // would be read past its end.
  ASSERT_EQ(e.size(), 88u);
  db::DbHeader h;
  std::memcpy(&h, e.data(), sizeof h);
  EXPECT_EQ(h.ListDate.Get(), util::DateToDayNumber(6, 15, 1997));
  EXPECT_EQ(h.RecordCount.Get(), 0);

  // 65535 is the largest COUNT the command accepts; 65536 is refused in HelpAndBadArguments.
  // Calling the generator directly keeps the 53542183 bytes in memory instead of writing a file.
  db::ListImage big = db::GenerateList(65535, 1, 2450144);
  EXPECT_EQ(big.records.size(), 65535u);
  EXPECT_EQ(db::ListBytes(big).size(), 88u + 65535u * 817u);
}

// The seed is fixed, so the same 2000 records are judged on every run and a rare kind cannot come
// and go by chance.
TEST(Generate, RecordsAreVaried) {
  const db::ListImage list = db::GenerateList(2000, 7, 2450144);
  // A label printed on failure and a test of one record. std::function lets lambdas of different
  // types share one array.
  struct Kind {
    const char* what;
    std::function<bool(const db::BbsRecord&)> is;
  };
  // Indexing [0] is allowed on an empty name or operator, since std::string yields a zero
  // character there, which matches none of these tests. Bytes are cast to uint8_t because char may
  // be signed, and a CP866 Cyrillic letter would then compare as negative. In WorkDays the low
  // five bits are weekdays and 0x60 is the weekend, so 0x80 has no day set. Hours are minutes from
  // midnight: 1440 is the end of the day, and an end below the start runs past midnight.
  const Kind kinds[] = {
      {"a Latin name", [](const db::BbsRecord& r) { return r.Name.Get()[0] >= 'A' && r.Name.Get()[0] <= 'Z'; }},
      {"a Cyrillic name", [](const db::BbsRecord& r) { return static_cast<uint8_t>(r.Name.Get()[0]) >= 0x80; }},
      {"a name behind digits", [](const db::BbsRecord& r) { return std::isdigit(static_cast<uint8_t>(r.Name.Get()[0])); }},
      {"a name behind a quote", [](const db::BbsRecord& r) { return r.Name.Get()[0] == '"'; }},
      {"a 095 phone", [](const db::BbsRecord& r) { return r.Phone.Get().rfind("(095) ", 0) == 0; }},
      {"a phone without 095", [](const db::BbsRecord& r) { return r.Phone.Get().find("095") == std::string::npos && !r.Phone.Get().empty(); }},
      {"two phones", [](const db::BbsRecord& r) { return r.Phone.Get().find(',') != std::string::npos; }},
      {"no phone", [](const db::BbsRecord& r) { return r.Phone.Get().empty(); }},
      {"all day", [](const db::BbsRecord& r) { return r.WorkStart.Get() == 0 && r.WorkEnd.Get() == 1440; }},
      {"across midnight", [](const db::BbsRecord& r) { return r.WorkEnd.Get() < r.WorkStart.Get(); }},
      {"weekends only", [](const db::BbsRecord& r) { return r.WorkDays == 0x60; }},
      {"no day", [](const db::BbsRecord& r) { return r.WorkDays == 0x80; }},
      {"blank FREQ hours", [](const db::BbsRecord& r) { return r.FreqTime.Get() == "    "; }},
      {"several operators", [](const db::BbsRecord& r) { return r.SysOpName.Get().find('/') != std::string::npos && r.SysOpName.Get()[0] != '/'; }},
      {"an operator behind /", [](const db::BbsRecord& r) { return r.SysOpName.Get()[0] == '/'; }},
      {"an address with a domain", [](const db::BbsRecord& r) { return r.NetAddress.Get().find('@') != std::string::npos; }},
      {"160 characters of extra information", [](const db::BbsRecord& r) { return r.ExtraInfo.length == 160; }},
      {"RIP", [](const db::BbsRecord& r) { return r.HasRip != 0; }},
      {"no RIP", [](const db::BbsRecord& r) { return r.HasRip == 0; }},
  };
  // Each kind must occur at least once and must also be missing from at least one record. The
  // upper bound catches a generator that gives every record the same trait.
  for (const auto& k : kinds) {
    size_t n = 0;
    for (const auto& r : list.records) n += k.is(r) ? 1 : 0;
    EXPECT_GT(n, 0u) << k.what;
    EXPECT_LT(n, list.records.size()) << k.what;
  }
  // The stored check value is recomputed from the finished record, so a field changed after
  // sealing would show up here. ASSERT stops at the first mismatch instead of printing up to 2000.
  for (const auto& r : list.records) ASSERT_EQ(r.CheckValue.Get(), db::RecordCheckValue(r));
}

TEST(CommandLine, HelpAndBadArguments) {
  // Asking for help is a success: exit code 0, with the usage text at the very start of standard
  // output.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"help"}, {"-h"}, {"build", "--help"}, {"help", "dump"}, {"check", "-h"}, {"generate", "--help"}}) {
    Outcome r = Tool(args);
    EXPECT_EQ(r.rc, 0) << args[0];
    EXPECT_EQ(r.out.rfind("Usage: zalvor-db", 0), 0u) << r.out;
  }
  // The prefix test above would also pass if "help dump" printed some general text, so this looks
  // for the command's own argument line.
  EXPECT_NE(Tool({"help", "dump"}).out.find("dump DATABASE"), std::string::npos);

  // Each message is a fragment looked up in standard error. An empty command line prints the usage
  // there and fails, unlike --help. "-1" starts with a dash, so it is taken for an option before
  // COUNT's range is looked at. 18446744073709551616 is 2^64, one above the largest unsigned
  // 64-bit seed, and must be refused rather than wrap to 0. February has no 31st.
  const std::pair<std::vector<std::string>, const char*> bad[] = {
      {{}, "Usage: zalvor-db"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"build", "only-one"}, "build takes 2 arguments, not 1"},
      {{"dump"}, "dump takes 1 argument, not 0"},
      {{"check", "a", "b"}, "check takes 1 argument, not 2"},
      {{"build", "a", "b", "--seed", "1"}, "unknown option '--seed'"},
      {{"generate", "65536", "x.dat"}, "COUNT must be a number from 0 to 65535"},
      {{"generate", "-1", "x.dat"}, "unknown option '-1'"},
      {{"generate", "ten", "x.dat"}, "COUNT must be a number"},
      {{"generate", "10", "x.dat", "--seed", "x"}, "--seed must be a whole number"},
      {{"generate", "10", "x.dat", "--seed", "18446744073709551616"}, "--seed must be a whole number"},
      {{"generate", "10", "x.dat", "--date", "31/02/1996"}, "--date must be a date"},
      {{"generate", "10", "x.dat", "--date"}, "option --date needs a value"},
  };
  for (const auto& [args, message] : bad) {
    Outcome r = Tool(args);
    EXPECT_EQ(r.rc, tool_testing::kExitUsage) << message;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
  // Arguments must be refused before the output is created. The name is relative, so a leftover
  // x.dat in the current directory would fail this too.
  EXPECT_FALSE(testing_support::FileExists("x.dat"));
}

// The sample list must keep the cases that the screens and the exports are shown with.
TEST(SampleList, ShowsEveryRule) {
  const std::string path = tool_testing::SampleSource();
  auto parsed = db::ParseSource(ReadFile(path));
  // The streamed message is evaluated only when the assertion fails, so errors[0] is never read
  // from an empty vector.
  ASSERT_TRUE(parsed.errors.empty()) << db::FormatError(path, parsed.errors[0]);
  const auto& records = parsed.list.records;
  EXPECT_GE(records.size(), 40u);
  EXPECT_LE(records.size(), 60u);
  EXPECT_EQ(util::DayNumberToDate(parsed.list.header.ListDate.Get()).year, 1996);

  // Counts digits and skips punctuation: "(095) 123-45-67" gives 10.
  auto digits = [](const std::string& s) {
    size_t n = 0;
    for (char c : s) n += (c >= '0' && c <= '9') ? 1 : 0;
    return n;
  };
  // The length of the decimal text: 9600 gives 4, 28800 gives 5 and 115200 gives 6. A minus sign
  // would count as well.
  auto speed_digits = [](int32_t v) { return std::to_string(v).size(); };
  struct Kind {
    const char* what;
    std::function<bool(const db::BbsRecord&)> is;
  };
  // Unlike the generated list, presence is enough here, so opposites such as RIP on and RIP off
  // have separate entries. The 11-digit entry rules out commas, since the digits of two numbers
  // would be added together. "(096" has no closing bracket, so longer codes that begin that way
  // count too. Empty FREQ hours and hours of spaces are told apart by the stored length.
  const std::vector<Kind> kinds = {
      {"a 24-hour board", [](const db::BbsRecord& r) { return r.WorkDays == 0x7F && r.WorkStart.Get() == 0 && r.WorkEnd.Get() == 1440; }},
      {"22:00 to 06:00", [](const db::BbsRecord& r) { return r.WorkStart.Get() == 1320 && r.WorkEnd.Get() == 360; }},
      {"a weekend-only board", [](const db::BbsRecord& r) { return r.WorkDays == 0x60; }},
      {"a (095) phone", [](const db::BbsRecord& r) { return r.Phone.Get().rfind("(095) ", 0) == 0; }},
      {"another area code", [](const db::BbsRecord& r) { return r.Phone.Get().rfind("(096", 0) == 0; }},
      {"an 11-digit phone", [&](const db::BbsRecord& r) { return r.Phone.Get().find(',') == std::string::npos && digits(r.Phone.Get()) == 11; }},
      {"two phones", [](const db::BbsRecord& r) { return r.Phone.Get().find(", ") != std::string::npos; }},
      {"a 30-character name", [](const db::BbsRecord& r) { return r.Name.length == 30; }},
      {"160 characters of extra information", [](const db::BbsRecord& r) { return r.ExtraInfo.length == 160; }},
      {"about 100 characters of extra information", [](const db::BbsRecord& r) { return r.ExtraInfo.length >= 95 && r.ExtraInfo.length <= 110; }},
      {"about 50 characters of extra information", [](const db::BbsRecord& r) { return r.ExtraInfo.length >= 45 && r.ExtraInfo.length <= 55; }},
      {"no extra information", [](const db::BbsRecord& r) { return r.ExtraInfo.length == 0; }},
      {"several operators", [](const db::BbsRecord& r) { return r.SysOpName.Get().find('/') != std::string::npos && r.SysOpName.Get()[0] != '/'; }},
      {"an operator behind /", [](const db::BbsRecord& r) { return r.SysOpName.Get().rfind('/', 0) == 0; }},
      {"an address with @domain", [](const db::BbsRecord& r) { return r.NetAddress.Get().find('@') != std::string::npos; }},
      {"an address without", [](const db::BbsRecord& r) { return r.NetAddress.length > 0 && r.NetAddress.Get().find('@') == std::string::npos; }},
      {"no address", [](const db::BbsRecord& r) { return r.NetAddress.length == 0; }},
      {"empty FREQ hours", [](const db::BbsRecord& r) { return r.FreqTime.length == 0; }},
      {"FREQ hours of spaces", [](const db::BbsRecord& r) { return r.FreqTime.length > 0 && r.FreqTime.Get().find_first_not_of(' ') == std::string::npos; }},
      {"RIP on", [](const db::BbsRecord& r) { return r.HasRip != 0; }},
      {"RIP off", [](const db::BbsRecord& r) { return r.HasRip == 0; }},
      {"public", [](const db::BbsRecord& r) { return r.IsPublic != 0; }},
      {"private", [](const db::BbsRecord& r) { return r.IsPublic == 0; }},
      {"IEMSI on", [](const db::BbsRecord& r) { return r.HasIemsi != 0; }},
      {"IEMSI off", [](const db::BbsRecord& r) { return r.HasIemsi == 0; }},
      {"a 4-digit speed", [&](const db::BbsRecord& r) { return speed_digits(r.MaxSpeed.Get()) == 4; }},
      {"a 5-digit speed", [&](const db::BbsRecord& r) { return speed_digits(r.MaxSpeed.Get()) == 5; }},
      {"a 6-digit speed", [&](const db::BbsRecord& r) { return speed_digits(r.MaxSpeed.Get()) == 6; }},
      {"a Latin name", [](const db::BbsRecord& r) { return r.Name.Get()[0] >= 'A' && r.Name.Get()[0] <= 'Z'; }},
      {"a Cyrillic name", [](const db::BbsRecord& r) { return static_cast<uint8_t>(r.Name.Get()[0]) >= 0x80; }},
      {"a name behind digits", [](const db::BbsRecord& r) { return r.Name.Get()[0] >= '0' && r.Name.Get()[0] <= '9'; }},
      {"a name behind quotes", [](const db::BbsRecord& r) { return r.Name.Get()[0] == '"' || r.Name.Get()[0] == '\''; }},
      {"no operator phone", [](const db::BbsRecord& r) { return r.SysOpPhone.length == 0; }},
  };
  // When a sample record is edited or removed, the label printed here names the case that no
  // remaining record shows.
  for (const auto& k : kinds) {
    bool found = false;
    for (const auto& r : records) found = found || k.is(r);
    EXPECT_TRUE(found) << k.what;
  }
  // Every hours text tells the minutes that the working-now marks and the exports use, and a
  // board without weekday hours works on no weekday.
  for (const auto& r : records) {
    const std::string week = r.WorkTime.Get(), weekend = r.WorkTimeWeekend.Get();
    // The name is stored in CP866; the conversion serves only the failure messages.
    const std::string name = platform::Cp866ToUtf8(r.Name.Get());
    if (!week.empty()) {
      // The text must equal the two numbers written out, so editing one without the other fails.
      // For the overnight board the numbers are 1320 and 360, that is 22 * 60 and 6 * 60.
      EXPECT_EQ(week, util::MinutesText(r.WorkStart.Get()) + "-" + util::MinutesText(r.WorkEnd.Get())) << name;
    } else {
      // 0x1F masks the five weekday bits. A weekend-only board, 0x60, gives 0 and passes, while
      // 0x7F would leave 0x1F and fail.
      EXPECT_EQ(r.WorkDays & 0x1F, 0) << name;
    }
    // Weekend hours are compared only when present; an empty text puts no condition on WorkDays.
    if (!weekend.empty()) {
      EXPECT_EQ(weekend, util::MinutesText(r.WorkStartWeekend.Get()) + "-" + util::MinutesText(r.WorkEndWeekend.Get()))
          << name;
    }
  }
}

}  // namespace
