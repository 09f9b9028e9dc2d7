// zalvor-db build: the value forms of the source, its error messages, and output that appears
// whole or not at all.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <thread>

#include "db/crc32.h"
#include "db/list_source.h"
#include "platform/cp866.h"
#include "support/list_tool.h"
#include "support/test_support.h"
#include "tools/tool_run.h"

using testing_support::Cp;
using testing_support::TempDir;

using tool_testing::Outcome;
using tool_testing::Tool;

namespace {

// One BBS under a fixed header; fields are the lines of its block.
db::BbsRecord ParseOne(const std::string& fields) {
  auto parsed = db::ParseSource("ListDate: 01/03/1996\n[BBS]\n" + fields + "\n");
  EXPECT_TRUE(parsed.errors.empty()) << (parsed.errors.empty() ? "" : parsed.errors[0].reason);
  EXPECT_EQ(parsed.list.records.size(), 1u);
  return parsed.list.records.empty() ? db::BbsRecord{} : parsed.list.records[0];
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // A directory iterator promises no order, so the names are sorted to compare with a fixed list.
  // The expected lists in the tests must be in the same byte order.
  std::sort(names.begin(), names.end());
  return names;
}

// Each row is parsed as the only field of its own BBS and read back through the row's getter, so
// no row can influence another. The getters have no captures, which lets them convert to the plain
// function pointer in Case.
TEST(BuildForms, NumbersDaysHoursAndFlags) {
  struct Case {
    const char* line;
    uint32_t expected;
    uint32_t (*get)(const db::BbsRecord&);
  };
  // Monday is bit 0 and Sunday bit 6. Friday to Monday therefore gives 0x10 + 0x20 + 0x40 + 0x01 =
  // 0x71, and Monday, Wednesday and Sunday give 0x01 + 0x04 + 0x40 = 0x45. A hexadecimal value is
  // stored as it is, even with a bit that belongs to no day.
  auto days = [](const db::BbsRecord& r) -> uint32_t { return r.WorkDays; };
  // Times are minutes since midnight: 9:05 is 9 * 60 + 5 = 545, and 24:00 is accepted as 1440, the
  // end of the day. The hexadecimal form can carry a value that is no time at all.
  auto start = [](const db::BbsRecord& r) -> uint32_t { return r.WorkStart.Get(); };
  auto rip = [](const db::BbsRecord& r) -> uint32_t { return r.HasRip; };
  // The signed speed is compared through its unsigned bits so that it fits the common getter type:
  // -1 becomes 0xFFFFFFFF.
  auto speed = [](const db::BbsRecord& r) -> uint32_t { return static_cast<uint32_t>(r.MinSpeed.Get()); };
  const Case cases[] = {
      {"WorkDays: Пн Вт Ср Чт Пт", 0x1F, days},
      {"WorkDays: Сб Вс", 0x60, days},
      {"WorkDays: Пн-Пт", 0x1F, days},
      {"WorkDays: Пн-Вс", 0x7F, days},
      {"WorkDays: Пт-Пн", 0x71, days},  // a range wraps past Sunday
      {"WorkDays: Сp", 0x04, days},     // the list's own Wednesday, Latin p
      {"WorkDays: ср", 0x04, days},
      {"WorkDays: mon, WED,sun", 0x45, days},
      {"WorkDays: Пн - Ср, Пт", 0x17, days},
      {"WorkDays: 0x80", 0x80, days},
      {"WorkDays:", 0x00, days},
      {"WorkStart: 00:00", 0, start},
      {"WorkStart: 9:05", 545, start},
      {"WorkStart: 22:00", 1320, start},
      {"WorkStart: 24:00", 1440, start},
      {"WorkStart: 0xFFFF", 65535, start},
      {"HasRip: yes", 1, rip},
      {"HasRip: No", 0, rip},
      {"HasRip: да", 1, rip},
      {"HasRip: Нет", 0, rip},
      {"HasRip: 2", 2, rip},
      {"HasRip: 0xFF", 255, rip},
      {"MinSpeed: 115200", 115200, speed},
      {"MinSpeed: -1", 0xFFFFFFFFu, speed},
      {"MinSpeed: -2147483648", 0x80000000u, speed},
  };
  for (const auto& c : cases) EXPECT_EQ(c.get(ParseOne(c.line)), c.expected) << c.line;
}

// Dates are written day first and stored as a running day number. The leap day 29.02.1996 gives
// 2450143 and 01/03/1996 the next number, 2450144. A bare integer is taken as the day number
// itself, and it may be negative.
TEST(BuildForms, ListDate) {
  const std::pair<const char*, int32_t> cases[] = {
      {"01/03/1996", 2450144}, {"1/3/1996", 2450144}, {"29.02.1996", 2450143}, {"2450144", 2450144}, {"-5", -5}};
  for (const auto& [text, n] : cases) {
    auto parsed = db::ParseSource(std::string("ListDate: ") + text + "\n");
    // ASSERT ends the test at the first bad form, since the header of a source with errors is not
    // worth comparing.
    ASSERT_TRUE(parsed.errors.empty()) << text;
    EXPECT_EQ(parsed.list.header.ListDate.Get(), n) << text;
  }
}

TEST(BuildForms, TextsAreCodePage866CharacterByCharacter) {
  // A Latin H inside a Russian word stays Latin; quotes keep the spaces; without quotes the
  // spaces around a value go; quotes inside a value or on one side only stay.
  db::BbsRecord r = ParseOne(
      "Name:   Hовая Звезда  \n"
      "Phone: \"  (095) 123-45-67 \"\n"
      "Modem: \"Kestrel\" 28800\n"
      "SysOpName: \"\"Ёж\"\"\n"
      "Terminal: #ANSI: VT100");
  EXPECT_EQ(r.Name.Get(), "H" + Cp("овая Звезда"));
  EXPECT_EQ(r.Phone.Get(), "  (095) 123-45-67 ");
  // The value begins with a quote but does not end with one, so no pair is taken off and both
  // quotes stay.
  EXPECT_EQ(r.Modem.Get(), "\"Kestrel\" 28800");
  // Only the outer pair of quotes is removed. The inner pair is part of the text.
  EXPECT_EQ(r.SysOpName.Get(), Cp("\"Ёж\""));
  // The first colon ends the field's name, so the second one belongs to the value. A # opens a
  // comment only at the start of a line, not inside a value.
  EXPECT_EQ(r.Terminal.Get(), "#ANSI: VT100");
  // The bytes behind a text, the unread bytes and every field left out are zero, and the
  // record carries its check value.
  db::BbsRecord expected{};
  expected.Name.Set("H" + Cp("овая Звезда"));
  expected.Phone.Set("  (095) 123-45-67 ");
  expected.Modem.Set("\"Kestrel\" 28800");
  expected.SysOpName.Set(Cp("\"Ёж\""));
  expected.Terminal.Set("#ANSI: VT100");
  db::SealRecord(expected);
  // Comparing the whole record catches what the getters cannot show, such as leftover bytes behind
  // a short text. It works because the expected record also starts from zeroes and is sealed after
  // its last change.
  EXPECT_EQ(std::memcmp(&r, &expected, sizeof r), 0);
}

// The source mixes a byte order mark, both kinds of line end, an indented comment and field names
// in different cases. The [bbs] line is followed directly by another block, and must still give a
// record with no fields set.
TEST(BuildForms, BlocksCommentsAndLineEnds) {
  auto parsed = db::ParseSource(
      "\xEF\xBB\xBF# a list\r\n"
      "ListDate: 01/03/1996\r\n"
      "\r\n"
      "[BBS]\r\n"
      "  # a comment inside a block\r\n"
      "name: First\r\n"
      "[bbs]\r\n"
      "[BBS]\n"
      "NAME: Third\n");
  // The message after << is evaluated only when the check fails, so errors[0] is read only when
  // there is an error to read.
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors[0].reason;
  ASSERT_EQ(parsed.list.records.size(), 3u);
  EXPECT_EQ(parsed.list.records[0].Name.Get(), "First");
  EXPECT_EQ(parsed.list.records[1].Name.Get(), "");
  EXPECT_EQ(parsed.list.records[2].Name.Get(), "Third");
  // The empty second record must be sealed too; a zeroed check value is not accepted in its place.
  for (const auto& r : parsed.list.records) EXPECT_EQ(r.CheckValue.Get(), db::RecordCheckValue(r));
}

TEST(BuildErrors, NameLineFieldAndReasonAndWriteNothing) {
  struct Case {
    const char* source;
    const char* message;  // expected in the error output after "src.txt:"
  };
  const std::string head = "ListDate: 01/03/1996\n[BBS]\n";
  const Case cases[] = {
      {"Nmae: X\n", "3: Nmae: unknown field"},
      {"Name: A\nPhone: 1\nName: B\n", "5: Name: given twice in one BBS (first at line 3)"},
      {"Name: 1234567890123456789012345678901\n", "3: Name: text of 31 characters is longer than the field's 30"},
      {"ValidUntil: \"31/12/1996\"\n", "3: ValidUntil: text of 10 characters is longer than the field's 9"},
      {"Name: Цена 5€\n", "3: Name: character 7 (U+20AC '€') is not in code page 866"},
      {"WorkStart: 25:00\n", "3: WorkStart: bad time '25:00'"},
      {"WorkEnd: 24:01\n", "3: WorkEnd: bad time '24:01'"},
      {"WorkEnd: 9:5\n", "3: WorkEnd: bad time '9:5'"},
      {"WorkEnd: 2200\n", "3: WorkEnd: bad time '2200'"},
      {"MinSpeed: 14.4\n", "3: MinSpeed: bad number '14.4'"},
      {"MaxSpeed: 2147483648\n", "3: MaxSpeed: bad number '2147483648'"},
      {"HasRip: maybe\n", "3: HasRip: bad boolean 'maybe'"},
      {"IsPublic: 256\n", "3: IsPublic: bad boolean '256'"},
      {"WorkDays: Пн Хз\n", "3: WorkDays: bad day 'Хз'"},
      {"WorkDays: Пн-\n", "3: WorkDays: bad day: a range needs a day at each end"},
      {"WorkDays: 31\n", "3: WorkDays: bad day '31'"},
      {"ListDate: 02/03/1996\n", "3: ListDate: the list's date belongs in the header"},
      {"Name A\n", "3: expected 'Field: value' or [BBS], found 'Name A'"},
      {"[Board]\n", "3: unknown line '[Board]'"},
  };
  for (const auto& c : cases) {
    // A fresh folder for each case means that the listing below shows just what this one run left
    // behind.
    TempDir dir;
    testing_support::WriteFile(dir.File("src.txt"), head + c.source);
    Outcome r = Tool({"build", dir.File("src.txt"), dir.File("out.dat")});
    EXPECT_EQ(r.rc, tool_testing::kExitFailed) << c.source;
    // The search includes the path and the line number, so a correct reason reported at the wrong
    // line fails.
    EXPECT_NE(r.err.find(dir.File("src.txt") + ":" + c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("is not written"), std::string::npos) << r.err;
    // The source must be the only file left: neither the target nor a temporary file may remain
    // after a refused build.
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"src.txt"}) << c.source;
    EXPECT_TRUE(r.out.empty());
  }
}

// Bytes that are not UTF-8 are named by their values at their line and column, wherever they
// stand; the bytes themselves never reach the terminal.
TEST(BuildErrors, InvalidUtf8NamedByItsBytesAtLineAndColumn) {
  // Columns count characters from 1, not bytes. "Name: " takes six, so a bad first byte of the
  // value is at column 7; after the three letters of Жук, which are six bytes, the cut-off lead is
  // at column 10. One message names at most four bytes, which is why five stray continuation bytes
  // are reported as four.
  const std::pair<const char*, const char*> cases[] = {
      {"Name: \xC1\x81\n", "3:7: invalid UTF-8 (bytes C1 81)"},           // an overlong "A"
      {"Name: \xED\xA0\x80x\n", "3:7: invalid UTF-8 (bytes ED A0 80)"},   // a surrogate
      {"Name: \xF4\x90\x80\x80\n", "3:7: invalid UTF-8 (bytes F4 90 80 80)"},  // past U+10FFFF
      {"Name: A\xFF\n", "3:8: invalid UTF-8 (bytes FF)"},
      {"Name: Жук\xD0\n", "3:10: invalid UTF-8 (bytes D0)"},  // cut off at the line's end
      {"Name: \xE2\x82Z\n", "3:7: invalid UTF-8 (bytes E2 82)"},   // a continuation missing
      {"Name: \x80\x80\x80\x80\x80\n", "3:7: invalid UTF-8 (bytes 80 80 80 80)"},
      {"Na\xC0\xAFme: X\n", "3:3: invalid UTF-8 (bytes C0 AF)"},  // in the field's name
      {"[BBS\xC1\x81]\n", "3:5: invalid UTF-8 (bytes C1 81)"},     // in a line the reader does not know
  };
  for (const auto& [source, message] : cases) {
    TempDir dir;
    testing_support::WriteFile(dir.File("src.txt"), "ListDate: 01/03/1996\n[BBS]\n" + std::string(source));
    Outcome r = Tool({"build", dir.File("src.txt"), dir.File("out.dat")});
    EXPECT_EQ(r.rc, tool_testing::kExitFailed) << message;
    // The line break at the end of the expected text proves that the byte list stops there.
    // Without it, a message naming further bytes would also match.
    EXPECT_NE(r.err.find(dir.File("src.txt") + ":" + message + "\n"), std::string::npos) << r.err;
    // The conversion gives no value for malformed UTF-8, so running the whole error output through
    // it shows whether a raw byte slipped into a message.
    EXPECT_TRUE(platform::Utf8ToCp866(r.err).has_value()) << "raw bytes echoed: " << message;
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"src.txt"}) << message;
  }
}

TEST(BuildErrors, HeaderErrors) {
  const std::pair<const char*, const char*> cases[] = {
      {"[BBS]\nName: A\n", "1: ListDate: missing"},
      {"ListDate: 31/04/1996\n", "1: ListDate: bad date '31/04/1996'"},
      {"ListDate: 29/02/1995\n", "1: ListDate: bad date '29/02/1995'"},
      {"ListDate: 01/03/1996\nListDate: 01/03/1996\n", "2: ListDate: given twice (first at line 1)"},
      {"ListDate: 01/03/1996\nName: A\n[BBS]\n", "2: Name: a BBS's field before the first [BBS] line"},
  };
  for (const auto& [source, message] : cases) {
    auto parsed = db::ParseSource(source);
    ASSERT_FALSE(parsed.errors.empty()) << source;
    // Only the start of the formatted error is compared: the 2 covers "f:", and the rest is the
    // length of the expected message. Wording that follows the expected part is therefore not
    // tested.
    EXPECT_EQ("f:" + std::string(message), db::FormatError("f", parsed.errors[0]).substr(0, 2 + std::strlen(message)));
  }
}

TEST(BuildErrors, NoMoreBbsesThanTheHeaderCanCount) {
  std::string source = "ListDate: 01/03/1996\n";
  for (int i = 0; i < 65535; ++i) source += "[BBS]\n";
  EXPECT_TRUE(db::ParseSource(source).errors.empty());
  source += "[BBS]\nName: one too many\n";
  auto parsed = db::ParseSource(source);
  // Exactly one error is expected, so the Name line inside the surplus block must not add another.
  ASSERT_EQ(parsed.errors.size(), 1u);
  EXPECT_EQ(db::FormatError("f", parsed.errors[0]), "f:65537: more than 65535 BBSes: a list holds no more");
}

TEST(BuildErrors, EveryErrorIsReportedAndAnExistingListStays) {
  TempDir dir;
  testing_support::WriteFile(dir.File("out.dat"), "the previous list");
  testing_support::WriteFile(dir.File("src.txt"), "ListDate: 01/03/1996\n[BBS]\nWorkStart: 30:00\n[BBS]\nHasRip: x\n");
  Outcome r = Tool({"build", dir.File("src.txt"), dir.File("out.dat")});
  EXPECT_EQ(r.rc, tool_testing::kExitFailed);
  EXPECT_NE(r.err.find("src.txt:3: WorkStart:"), std::string::npos);
  EXPECT_NE(r.err.find("src.txt:5: HasRip:"), std::string::npos);
  EXPECT_NE(r.err.find("2 errors"), std::string::npos);
  EXPECT_EQ(testing_support::ReadFile(dir.File("out.dat")), "the previous list");
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"out.dat", "src.txt"}));
}

TEST(BuildWrite, ReplacesTheListWholeAndKeepsItsPermissions) {
  TempDir dir;
  testing_support::WriteFile(dir.File("out.dat"), "old");
  // The mode is set before the build and checked after it, since a file put in place of the old
  // one would otherwise take its mode from its own creation.
  std::filesystem::permissions(dir.File("out.dat"), std::filesystem::perms(0640));
  testing_support::WriteFile(dir.File("src.txt"), "ListDate: 01/03/1996\n[BBS]\nName: A\n[BBS]\nName: B\n");
  Outcome r = Tool({"build", dir.File("src.txt"), dir.File("out.dat")});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, dir.File("out.dat") + ": 2 BBSes, list of 01/03/1996\n");
  const std::string bytes = testing_support::ReadFile(dir.File("out.dat"));
  // The size follows from the layout: a header of 88 bytes and 817 bytes for each of the two
  // records.
  ASSERT_EQ(bytes.size(), 88u + 2 * 817u);
  db::DbHeader h;
  // Copying the bytes into a real header avoids reading the string's buffer through a pointer of
  // another type.
  std::memcpy(&h, bytes.data(), sizeof h);
  EXPECT_EQ(h.ListDate.Get(), 2450144);
  EXPECT_EQ(h.RecordCount.Get(), 2);
  EXPECT_EQ(std::filesystem::status(dir.File("out.dat")).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"out.dat", "src.txt"}));
}

TEST(BuildWrite, UnwritableTargetsFailWithoutLeavingAnything) {
  TempDir dir;
  testing_support::WriteFile(dir.File("src.txt"), "ListDate: 01/03/1996\n[BBS]\nName: A\n");
  std::filesystem::create_directory(dir.File("folder"));
  // The three targets fail in different ways: a parent folder that does not exist, a name that is
  // already a folder, and a path ending in a slash, which names no file.
  for (const std::string& target : {dir.File("missing/out.dat"), dir.File("folder"), dir.Path()}) {
    Outcome r = Tool({"build", dir.File("src.txt"), target});
    EXPECT_EQ(r.rc, tool_testing::kExitFailed) << target;
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
  }
  EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"folder", "src.txt"}));
  // The listing of the outer folder does not look into this one, so a temporary file left here
  // needs its own check.
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("folder")));

  Outcome missing = Tool({"build", dir.File("nothing.txt"), dir.File("out.dat")});
  EXPECT_EQ(missing.rc, tool_testing::kExitFailed);
  EXPECT_NE(missing.err.find("nothing.txt: cannot read"), std::string::npos);
}

// Every command that writes a list treats a target that is not a regular file as cp does: a
// link is followed and the file it names replaced, a FIFO or a device written through, a
// folder refused; none of them is ever replaced by a regular file.
TEST(BuildWrite, LinksFifosAndDevicesAreWrittenThroughNeverReplaced) {
  TempDir dir;
  testing_support::WriteFile(dir.File("src.txt"), "ListDate: 01/03/1996\n[BBS]\nName: A\n");
  // Both commands in the loop below write one record, so a single size serves for each kind of
  // target.
  const size_t size = 88 + 817;
  // On Linux, character device 1:7 is the full device, whose writes fail for lack of space, and
  // 1:3 is the null device. Making them needs a privilege that an ordinary user lacks; in that
  // case the device part is left out and the rest still runs.
  bool devices = ::mknod(dir.File("full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) == 0 &&
                 ::mknod(dir.File("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
  if (devices) {
    // A folder mounted nodev keeps the devices but will not open them: leave them out.
    const int probe = ::open(dir.File("null").c_str(), O_WRONLY);
    if (probe < 0) {
      devices = false;
      // The nodes have to go as well, because the listing at the end expects them only when
      // devices is true.
      std::filesystem::remove(dir.File("full"));
      std::filesystem::remove(dir.File("null"));
    } else {
      ::close(probe);
    }
  }
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"build", dir.File("src.txt")}, std::vector<std::string>{"generate", "1"}}) {
    const std::string what = command[0];
    // A link: the list lands in the file it names, and the link stays.
    testing_support::WriteFile(dir.File("real.dat"), "old");
    // The second command finds the link of the first still there, and create_symlink fails on a
    // name that exists.
    std::filesystem::remove(dir.File("link.dat"));
    // The link's target is relative, so it is resolved from the link's folder and not from the
    // working folder.
    std::filesystem::create_symlink("real.dat", dir.File("link.dat"));
    std::vector<std::string> args = command;
    args.push_back(dir.File("link.dat"));
    Outcome r = Tool(args);
    EXPECT_EQ(r.rc, 0) << what << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.dat"))) << what;
    EXPECT_EQ(testing_support::ReadFile(dir.File("real.dat")).size(), size) << what;

    // A FIFO: a reader gets the list, and the FIFO stays one.
    std::filesystem::remove(dir.File("fifo"));
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    std::string got;
    // Opening a FIFO for reading waits until a writer opens it, and the other way round. The
    // reader therefore needs a thread of its own, started before the tool; in a single thread the
    // test would hang.
    std::thread reader([&] { got = testing_support::ReadFile(dir.File("fifo")); });
    args.back() = dir.File("fifo");
    r = Tool(args);
    // The reader ends when the writer closes the FIFO. Joining it first makes got complete before
    // its size is checked.
    reader.join();
    EXPECT_EQ(r.rc, 0) << what << r.err;
    EXPECT_EQ(got.size(), size) << what;
    EXPECT_TRUE(std::filesystem::is_fifo(dir.File("fifo"))) << what;

    // Devices of this folder (where one may be made): written through; a full one is an error.
    if (devices) {
      args.back() = dir.File("null");
      EXPECT_EQ(Tool(args).rc, 0) << what;
      args.back() = dir.File("full");
      r = Tool(args);
      EXPECT_EQ(r.rc, tool_testing::kExitFailed) << what;
      EXPECT_NE(r.err.find(dir.File("full") + ": cannot write: No space left on device"), std::string::npos) << r.err;
      EXPECT_TRUE(std::filesystem::is_character_file(dir.File("full"))) << what;
      EXPECT_TRUE(std::filesystem::is_character_file(dir.File("null"))) << what;
    }

    // A folder: refused by name.
    std::filesystem::create_directories(dir.File("folder"));
    args.back() = dir.File("folder");
    r = Tool(args);
    EXPECT_EQ(r.rc, tool_testing::kExitFailed) << what;
    EXPECT_NE(r.err.find(dir.File("folder") + ": cannot write: Is a directory"), std::string::npos) << r.err;
  }
  std::vector<std::string> expected = {"fifo", "folder", "link.dat", "real.dat", "src.txt"};
  if (devices) expected = {"fifo", "folder", "full", "link.dat", "null", "real.dat", "src.txt"};
  EXPECT_EQ(FilesIn(dir.Path()), expected) << "a temporary file stayed";
}

}  // namespace
