// zalvor-db import: lists exported and read back byte for byte, CSV as spreadsheets write it,
// and the faults of bad files, each with its place, exit code 1 and nothing written.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "db/crc32.h"
#include "support/test_support.h"
#include "tools/tool_run.h"
#include "db/list_format.h"
#include "formats/list_import.h"
#include "platform/file_faults.h"

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using tool_testing::Outcome;
using tool_testing::Tool;

namespace {

uint8_t* Bytes(db::BbsRecord& r) { return reinterpret_cast<uint8_t*>(&r); }

// Fills a text field with length bytes of text, repeated as far as needed.
void Fill(db::BbsRecord& r, const db::FieldInfo& f, const std::string& cp866, size_t length) {
  uint8_t* p = Bytes(r) + f.offset;
  std::memset(p, 0, f.capacity + 1);
  p[0] = static_cast<uint8_t>(length);
  for (size_t i = 0; i < length; ++i) p[1 + i] = static_cast<uint8_t>(cp866[i % cp866.size()]);
}

// Records that an export finds hard to give back: every text at its capacity, of quotes,
// commas, semicolons, line breaks (CR LF among them), control bytes and Latin letters inside
// Russian words; every byte of the code page somewhere; the ends of every number's range.
std::vector<db::BbsRecord> AwkwardRecords() {
  const std::string mixed = testing_support::Cp("Сеpвеp \"Кpуг\", Залвоp;\r\n\tс\\пpобелом ");
  std::vector<db::BbsRecord> records;
  db::BbsRecord full{};
  size_t k = 0;
  for (const db::FieldInfo& f : db::Fields())
    if (f.kind == db::FieldKind::kText) Fill(full, f, mixed.substr(k++ % 7), f.capacity);
  full.WorkDays = 0x80;
  full.MinSpeed.Set(INT32_MIN);
  full.MaxSpeed.Set(INT32_MAX);
  full.WorkStart.Set(0);
  full.WorkEnd.Set(1440);
  full.WorkStartWeekend.Set(1441);
  full.WorkEndWeekend.Set(65535);
  full.HasRip = 7;
  full.IsPublic = 1;
  full.HasIemsi = 255;
  db::SealRecord(full);
  records.push_back(full);
  // Every byte of the code page, 160 to a text, from the NUL up.
  db::BbsRecord all{};
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  Fill(all, db::Fields()[19], every, 160);  // ExtraInfo
  Fill(all, db::Fields()[18], every.substr(160), 70);
  Fill(all, db::Fields()[0], every.substr(230), 26);
  all.WorkDays = 0xFF;
  db::SealRecord(all);
  records.push_back(all);
  // A text of spaces only, and an empty record.
  db::BbsRecord spaces{};
  Fill(spaces, db::Fields()[0], " ", 30);
  db::SealRecord(spaces);
  records.push_back(spaces);
  db::BbsRecord empty{};
  db::SealRecord(empty);
  records.push_back(empty);
  return records;
}

// Reads each document whole and a piece at a time, with pieces of any size and each set of
// options: the pieces take what the whole text gives (the same records, date and counts), and
// where the whole text has a fault (or whole_only says it is taken only whole) they give up,
// having made no more than the records before the fault.
void ExpectPiecesReadWhatTheWholeReads(
    const std::vector<std::string>& documents,
    const std::function<void(std::string&, const importing::ImportOptions&, importing::ImportedList&)>& read_whole,
    const std::function<bool(const importing::ReadPiece&, const importing::ImportOptions&, importing::ImportedList&,
                             size_t)>& read_pieces,
    const std::function<bool(const std::string&)>& whole_only) {
  for (const std::string& document : documents)
    for (const int options : {0, 3})
      for (const size_t piece : {size_t{1}, size_t{5}, size_t{64}, size_t{4096}, importing::kPieceSize}) {
        importing::ImportOptions o;
        o.cut = options & 1;
        o.ignore_unknown = options & 2;
        std::string text = document;
        importing::ImportedList whole, pieces;

        read_whole(text, o, whole);
        size_t at = 0;
        const bool taken = read_pieces(
            [&](char* into, size_t count) -> int64_t {
              // A read gives less than it is asked for now and then, as a pipe does.
              const size_t n = std::min({count, document.size() - at, 1 + at % 5000});
              std::memcpy(into, document.data() + at, n);
              at += n;
              return static_cast<int64_t>(n);
            },
            o, pieces, piece);
        const std::string what = "options " + std::to_string(options) + ", pieces of " + std::to_string(piece) +
                                 ":\n" + document.substr(0, 300);
        EXPECT_EQ(taken, !whole.Failed() && !whole_only(document)) << what;
        if (!whole.Failed()) {
          EXPECT_LE(pieces.records.size(), whole.records.size()) << what;
        }
        for (size_t i = 0; i < pieces.records.size() && i < whole.records.size(); ++i)
          EXPECT_EQ(std::memcmp(&pieces.records[i], &whole.records[i], sizeof(db::BbsRecord)), 0) << i << what;
        if (!taken) continue;
        EXPECT_EQ(pieces.records.size(), whole.records.size()) << what;
        EXPECT_EQ(pieces.list_date, whole.list_date) << what;
        EXPECT_EQ(pieces.cut, whole.cut) << what;
        EXPECT_EQ(pieces.passed_over, whole.passed_over) << what;
        EXPECT_EQ(pieces.error_count, 0u) << what;
      }
}

class ImportCommand : public ::testing::Test {
 protected:
  std::string File(const std::string& name) const { return dir_.File(name); }

  // Exports list as format (with extra options), imports it back, and gives the new list's bytes.
  std::string RoundTrip(const std::string& list, const std::string& format, const std::string& option = "") {
    std::vector<std::string> out_args = {"export", format, list, File("out." + format), "--force"};
    if (!option.empty()) out_args.push_back(option);
    Outcome r = Tool(out_args);
    EXPECT_EQ(r.rc, 0) << r.err;
    r = Tool({"import", format, File("out." + format), File("back.dat"), "--force", "--date", "01/03/1996"});
    EXPECT_EQ(r.rc, 0) << r.err;
    return ReadFile(File("back.dat"));
  }

  TempDir dir_;
};

TEST_F(ImportCommand, ExportsReadBackByteForByte) {
  std::vector<std::string> lists;
  ASSERT_EQ(Tool({"build", tool_testing::SampleSource(), File("sample.dat")}).rc, 0);
  lists.push_back(File("sample.dat"));
  for (const char* seed : {"1", "7", "1996"}) {
    const std::string path = File(std::string("generated") + seed + ".dat");
    ASSERT_EQ(Tool({"generate", "300", path, "--seed", seed}).rc, 0);
    lists.push_back(path);
  }
  testing_support::WriteList(File("awkward.dat"), 2450144, AwkwardRecords());
  lists.push_back(File("awkward.dat"));
  testing_support::WriteList(File("empty.dat"), 2450144, {});
  lists.push_back(File("empty.dat"));
  for (const std::string& list : lists) {
    const std::string bytes = ReadFile(list);
    EXPECT_TRUE(RoundTrip(list, "json") == bytes) << list;
    EXPECT_TRUE(RoundTrip(list, "json", "--compact") == bytes) << list;
    EXPECT_TRUE(RoundTrip(list, "csv") == bytes) << list;
    EXPECT_TRUE(RoundTrip(list, "csv", "--bom") == bytes) << list;
  }
}

// The JSON read a piece at a time, with pieces of any size, takes what the whole text gives
// (the same records, date and counts); where the whole text has a fault it gives up, with no
// more than the records before the fault made.
TEST_F(ImportCommand, JsonInPiecesReadsWhatTheWholeTextReads) {
  std::vector<std::string> documents;
  ASSERT_EQ(Tool({"generate", "40", File("g.dat"), "--seed", "3"}).rc, 0);
  testing_support::WriteList(File("awkward.dat"), 2450144, AwkwardRecords());
  for (const char* list : {"g.dat", "awkward.dat"})
    for (const char* option : {"--force", "--compact"}) {
      ASSERT_EQ(Tool({"export", "json", File(list), File("l.json"), "--force", option}).rc, 0);
      documents.push_back(ReadFile(File("l.json")));
    }
  // Line breaks where a writer may put them, keys after the records, and in another order.
  documents.push_back("\n{\n\"records\"\n:\n[\n{\"Name\"\n:\n\"A\"}\n\n,\n{\"Name\": \"B\", \"WorkDays\": {\"byte\":\n3,\n"
                      "\"days\": [\n\"Mon\",\n\"Tue\"\n]\n}}\n]\n,\n\"list_date\": \"1996-03-02\"\n,\n"
                      "\"list_day_number\": 7\n}\n\n");
  documents.push_back("{\"list_day_number\": 9, \"Colour\": [1,\n2,\n{\"a\":\n[]}\n],\n\"records\": [\n],\n"
                      "\"x\": {\"records\": \"\\u0041\"}}");
  documents.push_back("{\"records\": [\n{\"Name\": \"0123456789012345678901234567890\"},\n{\"Colour\": [\n1]}\n]}");
  documents.push_back("{\"records\": [\n    {\n      \"number\": 1,\n      \"Name\":  \"A\",\n      \"Phone\": \n\"1\"\n    }\n]}");
  documents.push_back("{\"records\": []}");
  // Every form of a value, escapes of each kind, keys in no order, unknown keys (passed over
  // with --ignore-unknown, else a fault), and a text longer than its field (cut with --cut).
  documents.push_back(
      "{\"records\": [\n{\"Name\": \"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\\u0041\\u0416\\u2500\", \"Phone\": \"x\",\n"
      "\"Colour\": {\"deep\": [1, -20, {\"a\": null}, true], \"s\": \"\\u00e9 Ã©\"}, \"HasRip\": true, \"IsPublic\": false,\n"
      "\"HasIemsi\": 7, \"MinSpeed\": -2400, \"WorkDays\": \"Mon Tue\", \"WorkStart\": \"22:00\", \"WorkEnd\": 360,\n"
      "\"WorkStartWeekend\": {\"time\": null, \"minutes\": 61}, \"WorkEndWeekend\": {\"minutes\": 5, \"time\": \"00:05\"},\n"
      "\"number\": 1, \"CheckValue\": 12, \"verified\": false, \"dial_digits\": \"1\", \"phone_formatted\": null},\n"
      "{\"WorkDays\": {\"days\": [], \"byte\": 0}, \"Location\": null, \"ExtraInfo\": \"\", \"SysOpName\": \"ÐÑ Ð\"},\n"
      "{\"WorkDays\": [\"Sat\", \"Sun\"], \"Name\": \"ÐÐ»Ð¸Ð½Ð½Ð¾Ðµ Ð¸Ð¼Ñ "
      "ÑÑÐ°Ð½ÑÐ¸Ð¸, Ð´Ð»Ð¸Ð½Ð½ÐµÐµ Ð¿Ð¾Ð»Ñ\"}\n]}");
  // Faults: after some records, at the end of a piece, and after the document.
  documents.push_back("{\"records\": [\n{\"Name\": \"A\"},\n{\"Name\": \"B\"\n]}");
  documents.push_back("{\"records\": [\n{\"Name\": \"A\"},\n{\"Name\": 5},\n{}]}");
  documents.push_back("{\"records\": [\n{\"Name\": \"A\"},\n]}");
  documents.push_back("{\"records\": [\n{\"Name\": \"A\"},\n7\n]}");
  documents.push_back("{\"records\": [\n{\"Name\": \"A\", \"Woip\": [888888888888888888888888888888888888]},\n"
                      "{\"HasRip\": 99999999999999999999999999}\n]}");
  documents.push_back("{\"list_day_number\": 1,\n\"records\": [\n\n \n 1e3 ]\n}\n");
  documents.push_back("{\"records\": [\n{\"Name\": \"A\"}\n]}\n x");
  documents.push_back("{\"records\": [{\"Name\": \"A\"}], }");
  documents.push_back("{\"records\": [\n{\"Name\": \"A\"}\n], \"records\": [\n{}\n]}");
  documents.push_back("{\"records\": [\n{\"Name\": \"A\"}\n");
  documents.push_back("{\"records\": [\n{\"Name\": \"A\"},\n{\"Name\": \"\xD0\"}\n]}");
  documents.push_back("\xEF\xBB\xBF{\"records\": []}");
  documents.push_back("{\"records\": \n7}");
  documents.push_back("[{\"records\": []}]");
  // Faults inside a record: a control character in a string, a number of another kind or out
  // of its range, a key twice, bytes of no UTF-8 in a string not stored or in a text's part cut off.
  documents.push_back("{\"records\": [\n{\"Name\": \"A\"},\n{\"Name\": \"a\tb\"}\n]}");
  documents.push_back("{\"records\": [\n{\"MaxSpeed\": 1.5}\n]}");
  documents.push_back("{\"records\": [\n{\"HasRip\": 256}\n]}");
  documents.push_back("{\"records\": [\n{\"Name\": \"A\", \"Name\": \"B\"}\n]}");
  documents.push_back("{\"records\": [\n{\"dial_digits\": \"\xFF\"}\n]}");
  documents.push_back("{\"records\": [\n{\"Name\": \"0123456789012345678901234567890\xC3\"}\n]}");
  documents.push_back("{\"records\": [\n{\"WorkStart\": {\"time\": \"01:00\", \"time\": \"02:00\"}}\n]}");

  // Two arrays of records in one document are taken whole only.
  ExpectPiecesReadWhatTheWholeReads(
      documents, [](std::string& text, const importing::ImportOptions& o,
                    importing::ImportedList& out) { importing::ReadJsonList(text, o, out); },
      importing::ReadJsonListInPieces,
      [](const std::string& document) { return document.find("], \"records\"") != std::string::npos; });

  // The command: where the pieces give up after some records went to the file beside OUT, the
  // file read whole writes them again from the start.
  std::string two = "{\"records\": [\n";
  for (int i = 0; i < 600; ++i) two += i ? ",\n{}" : "{}";
  two += "], \"records\": [{\"Name\": \"x\"}]}";
  WriteFile(File("two.json"), two);
  const Outcome r = Tool({"import", "json", File("two.json"), File("two.dat")});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string list = ReadFile(File("two.dat"));
  ASSERT_EQ(list.size(), sizeof(db::DbHeader) + 601 * sizeof(db::BbsRecord));
  db::BbsRecord x{};
  x.Name.Set("x");
  db::SealRecord(x);
  EXPECT_EQ(list.substr(list.size() - sizeof x), std::string(reinterpret_cast<const char*>(&x), sizeof x));
}

// The CSV read a piece at a time, as the JSON: quoted cells over line breaks, lines of CR LF,
// LF or CR alone, blank rows, a byte order mark, and the faults.
TEST_F(ImportCommand, CsvInPiecesReadsWhatTheWholeTextReads) {
  std::vector<std::string> documents;
  ASSERT_EQ(Tool({"generate", "40", File("g.dat"), "--seed", "3"}).rc, 0);
  testing_support::WriteList(File("awkward.dat"), 2450144, AwkwardRecords());
  for (const char* list : {"g.dat", "awkward.dat"})
    for (const char* option : {"--force", "--bom"}) {
      ASSERT_EQ(Tool({"export", "csv", File(list), File("l.csv"), "--force", option}).rc, 0);
      documents.push_back(ReadFile(File("l.csv")));
    }
  documents.push_back("Name;ExtraInfo\r\n\"A\";\"one\r\ntwo \"\"q\"\"\n\"\r\n;\r\n\r\nB;x\r\n");
  documents.push_back("Name,Colour\nA,1\nB,2");
  documents.push_back("Name\rA\rB\r");
  documents.push_back("\n\nName\nA\n");
  documents.push_back("\n \n\t\n");
  documents.push_back("Name\n\"A\nB\n");
  documents.push_back("Name,Phone\nA,1\nB\n");
  documents.push_back("Name,HasRip\nA,yes\nB,maybe\n");
  documents.push_back("Name\n\"A\"x\n");
  documents.push_back("Name\"\nx\";;\n");  // the header's first line goes on to ";;", outside the quotes
  // The hours as the export writes them and in other forms, blank and signed numbers, doubled
  // and empty quotes, and two parts that disagree.
  documents.push_back("WorkStart.time,WorkStart.minutes,MaxSpeed,HasRip,Name\r\n01:00,60, ,true,\"a\"\"b\"\r\n"
                      "1:00,60,-5,false,\"\"\r\n100:00,6000,7,1,x\r\n,,,,\"\"\r\n02:00,60,1,true,y\r\n");
  documents.push_back("\xFF\xFEN\0a\0m\0e\0\n\0");
  documents.push_back("");
  ExpectPiecesReadWhatTheWholeReads(
      documents, [](std::string& text, const importing::ImportOptions& o,
                    importing::ImportedList& out) { importing::ReadCsvList(text, o, out); },
      importing::ReadCsvListInPieces, [](const std::string&) { return false; });
}

// The JSON carries the list's date: a date of the calendar, or the day number where there is
// none (list_date null), and --date overrides it.
TEST_F(ImportCommand, JsonKeepsTheListsDate) {
  for (const int32_t day : {2450144, 0, -5, INT32_MAX}) {
    testing_support::WriteList(File("list.dat"), day, {testing_support::MakeRecord("A")});
    ASSERT_EQ(Tool({"export", "json", File("list.dat"), File("l.json"), "--force"}).rc, 0);
    Outcome r = Tool({"import", "json", File("l.json"), File("back.dat"), "--force"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_TRUE(ReadFile(File("back.dat")) == ReadFile(File("list.dat"))) << day;
  }
  ASSERT_EQ(Tool({"import", "json", File("l.json"), File("back.dat"), "--force", "--date", "02/01/2000"}).rc, 0);
  testing_support::WriteList(File("list.dat"), 2451546, {testing_support::MakeRecord("A")});
  EXPECT_TRUE(ReadFile(File("back.dat")) == ReadFile(File("list.dat")));
}

// The cells of an RFC 4180 text with commas, for remaking it as a spreadsheet would.
std::vector<std::vector<std::string>> SplitCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string cell;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') cell += text[++i];
      else if (c == '"') quoted = false;
      else cell += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(cell);
      cell.clear();
    } else if (c == '\r' && text[i + 1] == '\n') {
      rows.back().push_back(cell);
      cell.clear();
      rows.emplace_back();
      ++i;
    } else {
      cell += c;
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

struct Sheet {
  const char* name;
  char separator = ',';
  bool bom = false;
  const char* line_end = "\r\n";
  bool quote_all = false;
  // The columns in their new order, as indexes of the export's.
  std::function<std::vector<size_t>(size_t)> order = nullptr;
};

std::string WriteSheet(const std::vector<std::vector<std::string>>& rows, const Sheet& s) {
  std::string out = s.bom ? "\xEF\xBB\xBF" : "";
  const size_t width = rows[0].size();
  std::vector<size_t> order;
  if (s.order) order = s.order(width);
  else for (size_t i = 0; i < width; ++i) order.push_back(i);
  for (const auto& row : rows) {
    for (size_t k = 0; k < order.size(); ++k) {
      const std::string& cell = row[order[k]];
      const bool quote = s.quote_all || cell.find_first_of(std::string("\"\r\n") + s.separator) != std::string::npos;
      if (k > 0) out += s.separator;
      if (!quote) {
        out += cell;
        continue;
      }
      out += '"';
      for (const char c : cell) out += c == '"' ? std::string("\"\"") : std::string(1, c);
      out += '"';
    }
    out += s.line_end;
  }
  return out;
}

TEST_F(ImportCommand, CsvAsSpreadsheetsWriteItGivesTheSameList) {
  std::vector<db::BbsRecord> records = AwkwardRecords();
  records.erase(records.begin() + 1);  // its NUL and lone CR would not survive a spreadsheet anyway
  for (int i = 0; i < 3; ++i) records.push_back(testing_support::MakeRecord(testing_support::Cp("Звезда ") + "; 1,2"));
  testing_support::WriteList(File("list.dat"), 2450144, records);
  ASSERT_EQ(Tool({"export", "csv", File("list.dat"), File("out.csv")}).rc, 0);
  const auto rows = SplitCsv(ReadFile(File("out.csv")));
  ASSERT_EQ(rows.size(), records.size() + 1);

  const Sheet sheets[] = {
      {"semicolons (LibreOffice and Excel of a decimal comma)", ';'},
      {"tabs", '\t'},
      {"a byte order mark (Excel's CSV UTF-8)", ',', true},
      {"LF line ends", ',', false, "\n"},
      {"every cell quoted, numbers too", ';', true, "\r\n", true},
      {"a column moved: Name last", ',', false, "\r\n", false,
       [](size_t width) {
         std::vector<size_t> o;
         for (size_t i = 0; i < width; ++i)
           if (i != 1) o.push_back(i);
         o.push_back(1);
         return o;
       }},
      {"every column backwards", ';', false, "\n", false,
       [](size_t width) {
         std::vector<size_t> o;
         for (size_t i = width; i-- > 0;) o.push_back(i);
         return o;
       }},
      {"the derived columns and the minutes left out", ',', false, "\r\n", false,
       [&rows](size_t width) {
         std::vector<size_t> o;
         for (size_t i = 1; i < width; ++i) {
           const std::string& name = rows[0][i];
           if (name.find(".minutes") == std::string::npos && name != "CheckValue" && name != "verified" &&
               name != "phone_formatted" && name != "dial_digits")
             o.push_back(i);
         }
         return o;
       }},
  };
  const std::string want = ReadFile(File("list.dat"));
  for (const Sheet& sheet : sheets) {
    WriteFile(File("sheet.csv"), WriteSheet(rows, sheet));
    Outcome r = Tool({"import", "csv", File("sheet.csv"), File("back.dat"), "--force", "--date", "01/03/1996"});
    ASSERT_EQ(r.rc, 0) << sheet.name << "\n" << r.err;
    EXPECT_TRUE(ReadFile(File("back.dat")) == want) << sheet.name;
  }
}

// Values as a person writes them: names of days in Russian and ranges, hours as minutes, flags
// as words, and a spreadsheet's empty rows.
TEST_F(ImportCommand, ValuesInTheirOtherForms) {
  WriteFile(File("a.csv"),
            "Name;WorkDays;WorkStart;WorkEnd.minutes;HasRip;IsPublic;MaxSpeed\n"
            "A;Пн-Пт;22:00;360;TRUE;да;\" 14400 \"\n"
            ";;;;;;\n"
            "B;0x80;0;1440;0;no;-1\n");
  Outcome r = Tool({"import", "csv", File("a.csv"), File("a.dat"), "--date", "01/03/1996"});
  ASSERT_EQ(r.rc, 0) << r.err;
  WriteFile(File("a.json"),
            R"({"list_date": "01/03/1996", "records": [
                {"Name": "A", "WorkDays": ["Пн", "Tue", "ср", "Thu", "Fri"], "WorkStart": "22:00",
                 "WorkEnd": {"minutes": 360}, "HasRip": true, "IsPublic": 1, "MaxSpeed": 14400, "Phone": null},
                {"Name": "B", "WorkDays": 128, "WorkStart": 0, "WorkEnd": {"time": "24:00"}, "HasRip": false,
                 "MinSpeed": 0, "MaxSpeed": -1}]})");
  r = Tool({"import", "json", File("a.json"), File("b.dat")});
  ASSERT_EQ(r.rc, 0) << r.err;
  db::BbsRecord a{}, b{};
  a.Name.Set("A");
  a.WorkDays = 0x1F;
  a.WorkStart.Set(1320);
  a.WorkEnd.Set(360);
  a.HasRip = 1;
  a.IsPublic = 1;
  a.MaxSpeed.Set(14400);
  b.Name.Set("B");
  b.WorkDays = 0x80;
  b.WorkEnd.Set(1440);
  b.MaxSpeed.Set(-1);
  db::SealRecord(a);
  db::SealRecord(b);
  testing_support::WriteList(File("want.dat"), 2450144, {a, b});
  EXPECT_TRUE(ReadFile(File("a.dat")) == ReadFile(File("want.dat")));
  EXPECT_TRUE(ReadFile(File("b.dat")) == ReadFile(File("want.dat")));
  EXPECT_NE(r.err.find("2 BBSes from json"), std::string::npos) << r.err;
}

TEST_F(ImportCommand, BadFilesAreRefusedWithTheirPlace) {
  std::string many_json = "{\"records\": [", many_csv = "Name\n";
  for (int i = 0; i < 70000; ++i) {
    many_json += i ? ",\n{}" : "{}";
    many_csv += "x\n";
  }
  many_json += "]}";
  // A minicom directory of 65536 entries: its header (magic and version in this machine's byte
  // order), then records named "x"; the records made before the fault are already handed on.
  std::string many_minicom(14, '\0');
  const uint16_t magic = 0x55AA, version = 6;
  std::memcpy(many_minicom.data(), &magic, 2);
  std::memcpy(many_minicom.data() + 2, &version, 2);
  many_minicom[5] = static_cast<char>(215);
  std::string record(215, '\0');
  record[0] = 'x';
  for (int i = 0; i < 65536; ++i) many_minicom += record;
  const std::string header = "Name,Phone,WorkDays.days,WorkDays.byte\r\n";
  struct Case {
    const char* format;
    std::string text;
    const char* message;  // the whole line, after the file's name
  };
  const Case cases[] = {
      {"json", "{\"records\": [\n  {\"Name\": \"A\"},\n  {\"Name\": \"B\"\n]}", ":4:1: not valid JSON: a ']' that closes nothing open here"},
      {"json", "{\"records\": []} x", ":1:17: not valid JSON: more text after the document"},
      {"json", "{\"records\": [{\"Name\": \"A\"}] x", ":1:1: not valid JSON: the object opened here is never closed"},
      {"json", "{\"records\": [{\"Name\": \"A\"}}", ":1:27: not valid JSON: a '}' that closes nothing open here"},
      {"json", "{\"records\": [\n  {\"Name\":\n      5}]}", ":3:7: records[0].Name: expected a text (a string), not a number"},
      {"json", "{\"records\": [{}, {\"Nmae\": \"x\"}]}", ":1:19: records[1].Nmae: unknown key: no field of a BBS has this name"},
      {"json", "{\"records\": [], \"date\": 5}", ":1:17: date: unknown key"},
      {"json", "{\"records\": [{\"WorkStart\": 70000}]}", "records[0].WorkStart: 70000 is out of range (minutes 0 to 65535)"},
      {"json", "{\"records\": [{\"HasRip\": 256}]}", "records[0].HasRip: 256 is out of range (a byte 0 to 255)"},
      {"json", "{\"records\": [{\"MaxSpeed\": 1.5}]}", "records[0].MaxSpeed: 1.5 is not a whole number"},
      {"json", "{\"records\": [{\"WorkEnd\": {\"time\": \"22:00\", \"minutes\": 1}}]}",
       "records[0].WorkEnd: the time '22:00' and the minutes 1 say different things"},
      {"json", "{\"list_date\": \"1996-02-30\", \"records\": []}", ":1:15: list_date: '1996-02-30' is no date"},
      {"json", "{\"records\": [{\"Name\": \"\xD0\xB0\xFF\"}]}", ":1:25: invalid UTF-8"},
      {"json", "{\"records\": [{\"Name\": \"0123456789012345678901234567890\"}]}",
       ":1:23: records[0].Name: text of 31 characters is longer than the field's 30 (--cut cuts it)"},
      {"json", "{\"records\": [{\"Location\": \"Москва €\"}]}",
       "records[0].Location: character 8 (U+20AC '€') is not in code page 866"},
      {"json", "", ":1:1: an empty file"},
      {"json", "[]", "the document is an array, not an object"},
      {"json", "{\"records\": [{\"Name\": \"x}]}", ":1:23: not valid JSON: a string without its closing quote"},
      {"json", many_json, ":65536:1: records[65535]: more than 65535 records"},
      {"json", "{\"records\": [], \"x\": " + std::string(5000, '[') + std::string(5000, ']') + "}",
       ":1:86: x: nested more than 64 levels deep"},
      {"csv", "", ":1:1: an empty file: no header row"},
      {"csv", header + "A,1,Mon,1\r\nB,2,Mon\r\n", ":3:1: row 3: 3 cells, but the header has 4 columns"},
      {"csv", header + "A,1,Mon,1,\r\n", ":2:1: row 2: 5 cells, but the header has 4 columns"},
      {"csv", header + "A,\"1\r\n\r\n", ":2:3: row 2, column Phone: a quote opened here is never closed"},
      {"csv", header + "A,\"1\"x,,\r\n", "row 2, column Phone: text after the closing quote"},
      {"csv", "Name,Nmae\r\n", ":1:6: row 1, column 2: 'Nmae' names no field of a BBS"},
      {"csv", header + "A,1,Mon Tue,1\r\n", "row 2, column WorkDays: the days 'Mon Tue' and the byte 1 say different things"},
      {"csv", header + "\"Сеpвеp\xE2\x82\xAC\",1,,\r\n", ":2:1: row 2, column Name: character 7 (U+20AC"},
      {"csv", header + "A,\xFF,,\r\n", ":2:3: row 2, column Phone: invalid UTF-8 at character 1"},
      {"csv", "MaxSpeed;HasIemsi\n14 400;1\n1;maybe\n", ":2:1: row 2, column MaxSpeed: bad number '14 400'"},
      {"csv", many_csv, ":65537:1: row 65537: more than 65535 records"},
      {"minicom", many_minicom, ": entry 65536: more than 65535 entries, all that a list holds"},
  };
  WriteFile(File("old.dat"), "the old list");
  for (const Case& c : cases) {
    WriteFile(File("bad"), c.text);
    Outcome r = Tool({"import", c.format, File("bad"), File("new.dat")});
    EXPECT_EQ(r.rc, 1) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << "\n" << r.err;
    EXPECT_NE(r.err.find("new.dat is not written"), std::string::npos) << r.err;
    EXPECT_FALSE(testing_support::FileExists(File("new.dat"))) << c.message;
    r = Tool({"import", c.format, File("bad"), File("old.dat"), "--force"});
    EXPECT_EQ(r.rc, 1) << c.message;
    EXPECT_EQ(ReadFile(File("old.dat")), "the old list") << c.message;
  }
}

// --cut and --ignore-unknown take what they name and count it; the other faults stay faults.
TEST_F(ImportCommand, CutAndIgnoreUnknownCountWhatTheyDid) {
  WriteFile(File("a.json"), R"({"records": [{"Name": "0123456789012345678901234567890123", "Colour": [1, {"a": null}]},
                                            {"Phone": "123456789012345678901", "Name": "x"}], "comment": "mine"})");
  Outcome r = Tool({"import", "json", File("a.json"), File("a.dat"), "--cut", "--ignore-unknown"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.err.find("2 texts cut to fit; 2 passed over"), std::string::npos) << r.err;
  db::BbsRecord a{}, b{};
  a.Name.Set("012345678901234567890123456789");
  b.Phone.Set("12345678901234567890");
  b.Name.Set("x");
  db::SealRecord(a);
  db::SealRecord(b);
  testing_support::WriteList(File("want.dat"), 2450144, {a, b});
  EXPECT_EQ(ReadFile(File("a.dat")).substr(88), ReadFile(File("want.dat")).substr(88));

  WriteFile(File("a.csv"), "Name,Colour\n\"Сеpвеp, слишком длинное название\",red\n");
  r = Tool({"import", "csv", File("a.csv"), File("b.dat"), "--cut", "--ignore-unknown", "--date", "01/03/1996"});
  ASSERT_EQ(r.rc, 0) << r.err;
  // --ignore-unknown passes over keys and columns, never a bad value or bad JSON.
  WriteFile(File("a.json"), R"({"records": [{"Colour": [tru]}]})");
  EXPECT_EQ(Tool({"import", "json", File("a.json"), File("c.dat"), "--ignore-unknown"}).rc, 1);
}

// The list goes out a piece at a time while the file is read: a write that fails on the way
// (the disk full after the first records) is reported, and OUT stays as it was, with nothing
// left beside it.
TEST_F(ImportCommand, AWriteThatFailsOnTheWayKeepsTheOldList) {
  ASSERT_EQ(Tool({"generate", "300", File("generated.dat"), "--seed", "5"}).rc, 0);
  WriteFile(File("old.dat"), "the old list");
  for (const char* format : {"json", "csv"}) {
    const std::string file = File(std::string("list.") + format);
    ASSERT_EQ(Tool({"export", format, File("generated.dat"), file, "--force"}).rc, 0);
    for (const int nth : {2, 3, 4}) {  // the first piece of records, the last one, the header
      platform::ClearFileFaults();
      platform::InjectFileFault({platform::FileOp::kWrite, "old.dat", nth, ENOSPC, false});
      const Outcome r = Tool({"import", format, file, File("old.dat"), "--force"});
      platform::ClearFileFaults();
      EXPECT_EQ(r.rc, 1) << format << nth;
      EXPECT_NE(r.err.find("old.dat: cannot write: " + std::string(std::strerror(ENOSPC))), std::string::npos)
          << r.err;
      EXPECT_EQ(ReadFile(File("old.dat")), "the old list") << format << nth;
      const std::set<std::string> ours = {"generated.dat", "list.json", "list.csv", "old.dat"};
      for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
        EXPECT_TRUE(ours.count(entry.path().filename())) << entry.path() << " left after " << format << nth;
    }
  }
}

TEST_F(ImportCommand, ArgumentsStandardInputAndAnExistingOut) {
  EXPECT_EQ(Tool({"import"}).rc, 2);
  EXPECT_EQ(Tool({"import", "xml", "a", "b"}).rc, 2);
  EXPECT_EQ(Tool({"import", "json", "a", "b", "--colour"}).rc, 2);
  EXPECT_EQ(Tool({"import", "json", "a", "b", "--date", "30/02/1996"}).rc, 2);
  EXPECT_EQ(Tool({"import", "json", "a", "-"}).rc, 2);
  Outcome r = Tool({"import", "json", File("none.json"), File("x.dat")});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("none.json: cannot read: No such file or directory"), std::string::npos) << r.err;
  WriteFile(File("a.json"), R"({"records": []})");
  WriteFile(File("x.dat"), "mine");
  r = Tool({"import", "json", File("a.json"), File("x.dat")});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("x.dat exists; --force replaces it"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(File("x.dat")), "mine");
  const Outcome help = Tool({"import", "--help"});
  EXPECT_EQ(help.rc, 0);
  EXPECT_NE(help.out.find("Usage: zalvor-db import FORMAT FILE OUT"), std::string::npos);
}

}  // namespace

namespace {

// A phone book exported and imported gives back every field its entries and notes carried: the
// list made from it exports to the same file.
TEST_F(ImportCommand, PhoneBooksGiveBackWhatTheExportWrote) {
  ASSERT_EQ(Tool({"build", tool_testing::SampleSource(), File("sample.dat")}).rc, 0);
  ASSERT_EQ(Tool({"generate", "200", File("generated.dat"), "--seed", "11"}).rc, 0);
  for (const char* list : {"sample.dat", "generated.dat"}) {
    for (const char* format : {"qodem", "icyterm", "minicom", "syncterm"}) {
      ASSERT_EQ(Tool({"export", format, File(list), File("book"), "--force"}).rc, 0);
      Outcome r = Tool({"import", format, File("book"), File("back.dat"), "--force"});
      ASSERT_EQ(r.rc, 0) << format << r.err;
      ASSERT_EQ(Tool({"check", File("back.dat")}).rc, 0);
      ASSERT_EQ(Tool({"export", format, File("back.dat"), File("again"), "--force"}).rc, 0);
      // SyncTERM keeps its notes in ASCII in one line of 1023 bytes: what a record of 160
      // characters of ExtraInfo cannot take back is cut.
      if (std::string(format) != "syncterm") {
        EXPECT_TRUE(ReadFile(File("book")) == ReadFile(File("again"))) << format;
      }
    }
  }
  // The qodem entry's notes in their fields, as the list had them.
  ASSERT_EQ(Tool({"export", "qodem", File("sample.dat"), File("book"), "--force"}).rc, 0);
  ASSERT_EQ(Tool({"import", "qodem", File("book"), File("back.dat"), "--force", "--date", "01/03/1996"}).rc, 0);
  ASSERT_EQ(Tool({"dump", File("back.dat")}).rc, 0);
  const std::string dumped = Tool({"dump", File("back.dat")}).out, original = Tool({"dump", File("sample.dat")}).out;
  for (const char* field : {"Name: ", "Phone: ", "WorkTime: ", "FreqTimeWeekend: ", "Modem: ", "SysOpName: ",
                            "SysOpPhone: ", "SysOpCallTime: ", "NetAddress: ", "Location: ", "BbsSoftware: ",
                            "MailSoftware: ", "Orientation: ", "ExtraInfo: ", "ValidUntil: ", "WorkDays: ",
                            "MinSpeed: ", "MaxSpeed: "}) {
    std::string a, b;
    for (size_t at = 0; (at = original.find(std::string("\n") + field, at)) != std::string::npos; ++at)
      a += original.substr(at, original.find('\n', at + 1) - at);
    for (size_t at = 0; (at = dumped.find(std::string("\n") + field, at)) != std::string::npos; ++at)
      b += dumped.substr(at, dumped.find('\n', at + 1) - at);
    EXPECT_EQ(a, b) << field;
  }
}

// Entries of other kinds are kept with their address; long names are cut and lacking letters
// become '?', each counted; a file that is not of its format names its line.
TEST_F(ImportCommand, PhoneBookEntriesOfAnyKind) {
  WriteFile(File("syncterm.lst"),
            "[Telnet BBS]\n\tConnectionType=Telnet\n\tAddress=bbs.example.org\n\tPort=2323\n\tComment=mine\n"
            "[A name longer than thirty characters]\n\tConnectionType=Modem\n\tAddress=2741908\n");
  Outcome r = Tool({"import", "syncterm", File("syncterm.lst"), File("s.dat"), "--date", "01/03/1996"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.err.find("2 BBSes from syncterm"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1 entry of another kind, its address in ExtraInfo"), std::string::npos) << r.err;
  const std::string dump = Tool({"dump", File("s.dat")}).out;
  EXPECT_NE(dump.find("ExtraInfo: Telnet bbs.example.org:2323; mine"), std::string::npos) << dump;
  EXPECT_NE(dump.find("Phone: 2741908"), std::string::npos) << dump;

  WriteFile(File("fonebook.txt"),
            "[entry]\nname=Звезда € и очень длинное название станции\naddress=ssh.example.org\nmethod=SSH\n"
            "notes=<<<END\nЛюбая заметка\nEND\nkeybindings_filename=\n");
  r = Tool({"import", "qodem", File("fonebook.txt"), File("q.dat")});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.err.find("1 text cut to fit; 1 character not in code page 866 as '?'; 1 entry of another kind"),
            std::string::npos)
      << r.err;
  const std::string q = Tool({"dump", File("q.dat")}).out;
  EXPECT_NE(q.find("Name: Звезда ? и очень длинное назв"), std::string::npos) << q;
  EXPECT_NE(q.find("ExtraInfo: SSH ssh.example.org; Любая заметка"), std::string::npos) << q;

  WriteFile(File("bad.txt"), "[entry]\nname=x\n[entry]\n");
  r = Tool({"import", "qodem", File("bad.txt"), File("b.dat")});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("bad.txt:3: [entry] inside the entry of line 1"), std::string::npos) << r.err;
  EXPECT_FALSE(testing_support::FileExists(File("b.dat")));
}

}  // namespace
