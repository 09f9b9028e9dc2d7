// zalvor-db export: the arguments, an OUT that exists, failures that keep the old file, and a
// damaged list. What each format writes is proved elsewhere: the six against the viewer's
// menu (tests/export), json and csv parsed back by python (tests/e2e/list_export_e2e.py).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "db/crc32.h"
#include "db/list_format.h"
#include "formats/output_file.h"
#include "platform/cp866.h"
#include "platform/file.h"
#include "support/list_tool.h"
#include "support/test_support.h"
#include "tools/tool_run.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using tool_testing::Outcome;
using tool_testing::Tool;

namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

const char* const kFormats[] = {"terminate30", "terminate15", "telemate", "mblist", "boardlist", "text", "json", "csv"};

class ExportCommand : public ::testing::Test {
 protected:
  ExportCommand() {
    std::vector<db::BbsRecord> records;
    for (int i = 1; i <= 5; ++i) records.push_back(testing_support::MakeRecord("BBS " + std::to_string(i)));
    testing_support::WriteList(List(), 2450144, records);
    platform::ClearFileFaults();
  }
  ~ExportCommand() override { platform::ClearFileFaults(); }
  std::string List() const { return dir_.File("list.dat"); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  TempDir dir_;
};

TEST_F(ExportCommand, BadArgumentsEndWith2AndWriteNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"export"},
      {"export", "json"},
      {"export", "json", "list.dat"},
      {"export", "json", "list.dat", "a", "b"},
      {"export", "xml", "list.dat", "out"},
      {"export", "csv", "list.dat", "out", "--compact"},   // an option of another format
      {"export", "text", "list.dat", "out", "--bom"},
      {"export", "json", "list.dat", "out", "--compact=yes"},
      {"export", "--compact", "json", "list.dat", "out"},  // before its format
      {"export", "telemate", "list.dat", "-"},             // two files cannot go to standard output
      {"export", "json", "list.dat", ""},                  // an empty file name, said as such
      {"export", "qodem", "", "out"},
  };
  for (const auto& args : cases) {
    Outcome r = Tool(args);
    EXPECT_EQ(r.rc, 2) << args.size() << " " << args.back();
    EXPECT_NE(r.err.find("Try 'zalvor-db export --help'."), std::string::npos) << r.err;
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"list.dat"});
  EXPECT_EQ(Tool({"export", "json", "list.dat", ""}).err.rfind("zalvor-db: OUT is an empty file name\n", 0), 0u);
  EXPECT_EQ(Tool({"export", "json", "", "x"}).err.rfind("zalvor-db: DATABASE is an empty file name\n", 0), 0u);
  Outcome help = Tool({"export", "--help"});
  EXPECT_EQ(help.rc, 0);
  for (const char* f : kFormats) EXPECT_NE(help.out.find(std::string("  zalvor-db export ") + f), std::string::npos) << f;
  EXPECT_EQ(Tool({"help", "export"}).out, help.out);
}

// Standard output carries the export alone: every summary is a message on standard error, where
// standard output is named as such and a file name's control characters are shown escaped.
TEST_F(ExportCommand, SummariesAreMessagesAndNamesArePrintable) {
  const std::string odd = dir_.File("a\x1B[2Jb\x07\xC2\x9B.out");  // ESC, BEL and the C1 CSI
  const std::string shown = dir_.File("a\\x1B[2Jb\\x07\\xC2\\x9B.out");
  for (const char* format : {"mblist", "json", "qodem"}) {
    SCOPED_TRACE(format);
    const Outcome r = Tool({"export", format, List(), odd, "--force"});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_EQ(r.err.rfind("zalvor-db: " + shown + ": ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find_first_of("\x1B\x07"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(std::filesystem::exists(odd));
  // Standard output is named as such, also when it takes nothing.
  const std::string tool = testing_support::BuildDir() + "/zalvor-db";
  const std::string err = dir_.File("err");
  for (const char* format : {"qodem", "csv", "text"}) {
    SCOPED_TRACE(format);
    const std::string command = tool + " export " + format + " '" + List() + "' - 2>'" + err + "'";
    EXPECT_EQ(WEXITSTATUS(std::system((command + " >/dev/null").c_str())), 0);
    EXPECT_EQ(ReadFile(err).rfind("zalvor-db: standard output: ", 0), 0u) << ReadFile(err);
    EXPECT_EQ(WEXITSTATUS(std::system((command + " >/dev/full").c_str())), 1);
    EXPECT_EQ(ReadFile(err), "zalvor-db: standard output: No space left on device\n");
  }
}

TEST_F(ExportCommand, AnExistingOutIsReplacedOnlyWithForce) {
  for (const char* f : kFormats) {
    const std::string out = dir_.File(std::string("out.") + f);
    WriteFile(out, "old");
    Outcome r = Tool({"export", f, List(), out});
    EXPECT_EQ(r.rc, 1) << f;
    EXPECT_EQ(r.err, "zalvor-db: " + out + " exists; --force replaces it\n") << f;
    EXPECT_EQ(ReadFile(out), "old") << f;
    r = Tool({"export", f, List(), out, "--force"});
    EXPECT_EQ(r.rc, 0) << f << r.err;
    EXPECT_NE(ReadFile(out), "old") << f;
  }
  // The Telemate memo file counts too.
  WriteFile(dir_.File("new.MEM"), "old memo");
  Outcome r = Tool({"export", "telemate", List(), dir_.File("new.FON")});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "zalvor-db: " + dir_.File("new.MEM") + " exists; --force replaces it\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("new.FON")));
  // The list itself is never written over, under any name.
  std::filesystem::create_symlink("list.dat", dir_.File("alias.dat"));
  r = Tool({"export", "text", List(), dir_.File("alias.dat"), "--force"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("is the list being read"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(List()).size(), 88u + 5 * 817u);
}

TEST_F(ExportCommand, AFailedWriteNamesTheFileAndKeepsTheOldOne) {
  struct Case {
    platform::FileOp op;
    int error;
    const char* reason;
  } cases[] = {
      {platform::FileOp::kWrite, ENOSPC, "No space left on device"},
      {platform::FileOp::kCreate, EROFS, "Read-only file system"},
      {platform::FileOp::kCreate, EACCES, "Permission denied"},
      {platform::FileOp::kClose, EIO, "Input/output error"},
  };
  for (const char* f : kFormats) {
    for (const Case& c : cases) {
      const std::string out = dir_.File("old.out");
      WriteFile(out, "the old file");
      platform::ClearFileFaults();
      for (int n = 1; n <= 3; ++n) platform::InjectFileFault({c.op, "old.out", n, c.error, false});
      Outcome r = Tool({"export", f, List(), out, "--force"});
      EXPECT_EQ(r.rc, 1) << f << " " << c.reason;
      EXPECT_EQ(r.err, "zalvor-db: " + out + ": " + c.reason + "\n") << f;
      EXPECT_EQ(ReadFile(out), "the old file") << f << " " << c.reason;
      EXPECT_EQ(Names(), (std::vector<std::string>{"list.dat", "old.out"})) << f << " " << c.reason;
    }
  }
}

TEST_F(ExportCommand, ADamagedListIsReportedAsCheckReportsIt) {
  std::string bytes = ReadFile(List());
  bytes[88 + 817 * 3 + 5] ^= 1;  // record 4
  WriteFile(List(), bytes);
  for (const char* f : kFormats) {
    const std::string out = dir_.File(std::string("out.") + f);
    Outcome r = Tool({"export", f, List(), out});
    EXPECT_EQ(r.rc, 1) << f;
    EXPECT_NE(r.err.find("zalvor-db: " + List() + ": record 4: damaged: its check value does not match"),
              std::string::npos)
        << f << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << f;
  }
  // --keep-going writes every record, the damaged one marked.
  Outcome r = Tool({"export", "json", List(), dir_.File("all.json"), "--keep-going", "--compact"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.err.find("record 4: damaged"), std::string::npos);
  const std::string json = ReadFile(dir_.File("all.json"));
  EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 1);
  const size_t fourth = json.find("{\"number\":4,");
  ASSERT_NE(fourth, std::string::npos);
  EXPECT_NE(json.find("\"verified\":false", fourth), std::string::npos);
  EXPECT_EQ(json.find("\"verified\":false"), json.find("\"verified\":false", fourth));

  // A list that ends before its last record, and one that is not a list.
  WriteFile(List(), bytes.substr(0, 88 + 817 * 2 + 100));
  for (const char* f : {"text", "csv"}) {
    r = Tool({"export", f, List(), dir_.File("cut.out")});
    EXPECT_EQ(r.rc, 1) << f;
    EXPECT_NE(r.err.find(": record 3: missing"), std::string::npos) << f << ": " << r.err;
  }
  for (const char* f : {"text", "csv"}) {
    EXPECT_EQ(Tool({"export", f, dir_.File("nothing.dat"), dir_.File("x.out")}).rc, 1) << f;
    EXPECT_EQ(Tool({"export", f, dir_.Path(), dir_.File("x.out")}).rc, 1) << f;
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"all.json", "list.dat"}));
}

// JSON and CSV are written as the list is read: a damaged record found after much of the
// output has gone to the new file still leaves the old OUT as it was, and nothing beside it.
TEST_F(ExportCommand, ADamagedRecordFarIntoTheListLeavesTheOldOut) {
  std::vector<db::BbsRecord> records;
  for (int i = 1; i <= 1500; ++i) {
    records.push_back(testing_support::MakeRecord("BBS " + std::to_string(i)));
    records.back().ExtraInfo.Set(std::string(150, 'e'));
    db::SealRecord(records.back());
  }
  testing_support::WriteList(List(), 2450144, records);
  std::string bytes = ReadFile(List());
  bytes[88 + 817 * 1399 + 700] ^= 1;  // record 1400
  WriteFile(List(), bytes);
  for (const char* f : {"json", "csv"}) {
    const std::string out = dir_.File(std::string("old.") + f);
    WriteFile(out, "the old file");
    Outcome r = Tool({"export", f, List(), out, "--force"});
    EXPECT_EQ(r.rc, 1) << f;
    EXPECT_EQ(r.err, "zalvor-db: " + List() + ": record 1400: damaged: its check value does not match\n" +
                         "zalvor-db: 1 damaged record; " + out +
                         " is not written (--keep-going writes them, marked)\n")
        << f;
    EXPECT_EQ(ReadFile(out), "the old file") << f;
    r = Tool({"export", f, List(), out, "--force", "--keep-going"});
    EXPECT_EQ(r.rc, 0) << f << r.err;
    EXPECT_GT(ReadFile(out).size(), formats::OutputFile::kBufferSize) << f;
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"list.dat", "old.csv", "old.json"}));
}

// The longest value of every field, in records enough to fill many of the pieces in which the
// output is handed on: each text at its capacity (a length byte beyond it), of the characters
// that take the most room (a control character escaped in JSON, a letter of three UTF-8 bytes
// with a quote among them in CSV), and the widest numbers.
TEST_F(ExportCommand, TheLongestValuesComeOutWhole) {
  db::BbsRecord escaped{}, lettered{};
  for (const db::FieldInfo& t : db::Fields()) {
    if (t.kind != db::FieldKind::kText) continue;
    auto* p = reinterpret_cast<uint8_t*>(&escaped) + t.offset;
    p[0] = 255;
    std::memset(p + 1, 0x01, t.capacity);
    p = reinterpret_cast<uint8_t*>(&lettered) + t.offset;
    p[0] = static_cast<uint8_t>(t.capacity);
    std::memset(p + 1, 0xB0, t.capacity);  // a box-drawing shade, three bytes in UTF-8
    p[1] = '"';
  }
  for (db::BbsRecord* r : {&escaped, &lettered}) {
    r->WorkDays = 0xFF;
    r->MinSpeed.Set(INT32_MIN);
    r->MaxSpeed.Set(INT32_MIN);
    r->WorkStart.Set(65535);
    r->HasRip = 255;
    db::SealRecord(*r);
  }
  std::vector<db::BbsRecord> records;
  for (int i = 0; i < 150; ++i) records.insert(records.end(), {escaped, lettered});
  testing_support::WriteList(List(), 2450144, records);
  const std::string shade = "\xE2\x96\x91";
  std::string shades;
  for (int i = 0; i < 159; ++i) shades += shade;
  for (const char* compact : {"", "--compact"}) {
    std::vector<std::string> args = {"export", "json", List(), dir_.File("out.json"), "--force"};
    if (*compact) args.push_back(compact);
    Outcome r = Tool(args);
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string json = ReadFile(dir_.File("out.json"));
    std::string control;
    for (int i = 0; i < 160; ++i) control += "\\u0001";
    const std::string sep = *compact ? ":" : ": ";
    EXPECT_EQ(Count(json, "\"ExtraInfo\"" + sep + "\"" + control + "\""), 150u) << compact;
    EXPECT_EQ(Count(json, "\"ExtraInfo\"" + sep + "\"\\\"" + shades + "\""), 150u) << compact;
    EXPECT_EQ(Count(json, "\"MinSpeed\"" + sep + "-2147483648"), 300u) << compact;
    EXPECT_EQ(Count(json, "\"time\"" + sep + "\"1092:15\""), 300u) << compact;
  }
  Outcome r = Tool({"export", "csv", List(), dir_.File("out.csv"), "--force"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string csv = ReadFile(dir_.File("out.csv"));
  EXPECT_EQ(Count(csv, ",\"\"\"" + shades + "\","), 150u);
  EXPECT_EQ(Count(csv, "\r\n"), 301u);
}

// A comma, a double quote, CR or LF quotes a CSV value wherever it stands in the text, among
// Latin letters or beside a Cyrillic one, and a text of none of them stays bare.
TEST_F(ExportCommand, CsvQuotesATextForEachSpecialCharacterAtAnyPlace) {
  struct Base {
    std::string cp866, utf8;
  };
  const Base bases[] = {{"abcdefghijklmnopqrst", "abcdefghijklmnopqrst"},
                        {"abcdefghi\xE0klmnopqrst", "abcdefghi\xD1\x80klmnopqrst"}};
  std::vector<db::BbsRecord> records;
  std::vector<std::string> expected;
  // Each special character, what stands for it in the value, and whether the value is quoted:
  // the control characters that CSV cannot carry are written as their pictures.
  const struct {
    char special;
    std::string written;
    bool quoted;
  } specials[] = {{',', ",", true},   {'"', "\"", true},         {'\r', "\r", true},         {'\n', "\n", true},
                  {'-', "-", false},  {'\0', "\u2400", false},   {'\x1B', "\u241B", false},   {'\x7F', "\u2421", false},
                  {'\t', "\t", false}, {'\x01', "\u2401", false}};
  for (const Base& base : bases) {
    for (const auto& [special, written, quoted] : specials) {
      for (size_t at = 0; at < base.cp866.size(); ++at) {
        if (base.cp866[at] == '\xE0') continue;
        std::string text = base.cp866;
        text[at] = special;
        db::BbsRecord r = testing_support::MakeRecord("x");
        r.Name.Set(text);
        db::SealRecord(r);
        records.push_back(r);
        std::string value = base.utf8;
        value.replace(at < 9 || base.utf8 == base.cp866 ? at : at + 1, 1, written);
        if (quoted) {
          std::string with_quotes = "\"";
          for (const char c : value) with_quotes += c == '"' ? std::string("\"\"") : std::string(1, c);
          value = with_quotes + "\"";
        }
        expected.push_back(std::to_string(records.size()) + "," + value + ",");
      }
    }
  }
  testing_support::WriteList(List(), 2450144, records);
  Outcome r = Tool({"export", "csv", List(), dir_.File("out.csv")});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string csv = ReadFile(dir_.File("out.csv"));
  for (const std::string& row : expected) EXPECT_EQ(Count(csv, "\r\n" + row), 1u) << row;
  for (const char raw : {'\0', '\x1B', '\x7F', '\x01'}) EXPECT_EQ(csv.find(raw), std::string::npos) << int(raw);
}

// Every pair of bytes inside Russian words, at every place of the blocks in which texts are
// converted, comes out as its two characters would one by one: the letters that go through
// the byte shuffle, the ASCII beside them, the other characters through the table, the
// control characters as their pictures, and the value quoted when one of the pair asks for it.
TEST_F(ExportCommand, CsvWritesEveryPairOfBytesAsItsTwoCharacters) {
  std::string words;
  while (words.size() < 170) words += testing_support::Cp("Залвоp пpивет Узел Hовые файлы Щит эхо юг ");
  const auto character = [](unsigned char b) {
    if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F) {
      std::string picture;
      platform::AppendUtf8(picture, b == 0x7F ? U'\u2421' : static_cast<char32_t>(0x2400 + b));
      return picture;
    }
    return platform::Cp866ToUtf8(std::string(1, static_cast<char>(b)));
  };
  std::vector<const db::FieldInfo*> texts;
  for (const db::FieldInfo& f : db::Fields())
    if (f.kind == db::FieldKind::kText) texts.push_back(&f);
  std::vector<db::BbsRecord> records;
  std::vector<std::string> expected;
  for (unsigned pair = 0; pair < 0x10000; ++pair) {
    const db::FieldInfo& f = *texts[pair % texts.size()];
    if (pair % texts.size() == 0) records.emplace_back();
    const size_t before = pair / 7 % (f.capacity - 1), length = std::min(f.capacity, before + 2 + pair % 19);
    std::string text = words.substr(0, before) + static_cast<char>(pair >> 8) + static_cast<char>(pair & 0xFF);
    text += words.substr(before, length - text.size());
    auto* p = reinterpret_cast<uint8_t*>(&records.back()) + f.offset;
    p[0] = static_cast<uint8_t>(text.size());
    std::memcpy(p + 1, text.data(), text.size());
    std::string value;
    bool quoted = false;
    for (const char c : text) {
      quoted |= c == ',' || c == '"' || c == '\r' || c == '\n';
      value += c == '"' ? std::string("\"\"") : character(static_cast<unsigned char>(c));
    }
    if (quoted) value = "\"" + value + "\"";
    if (pair % texts.size() == 0) expected.push_back("\r\n" + std::to_string(records.size()));
    expected.back() += "," + value;
  }
  for (db::BbsRecord& r : records) db::SealRecord(r);
  testing_support::WriteList(List(), 2450144, records);
  Outcome r = Tool({"export", "csv", List(), dir_.File("out.csv")});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string csv = ReadFile(dir_.File("out.csv"));
  size_t at = 0;
  for (const std::string& row : expected) {
    at = csv.find(row + ",", at);
    ASSERT_NE(at, std::string::npos) << row;
  }
}

}  // namespace
