// The dialing directories of SyncTERM, qodem, minicom and IcyTerm: golden files of a list with
// the awkward cases, what each program's loader needs of every entry, and --merge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include <toml++/toml.h>

#include "formats/phonebook.h"
#include "formats/registry.h"
#include "formats/syncterm.h"
#include "platform/cp866.h"
#include "db/crc32.h"
#include "support/test_support.h"

namespace {

using formats::PhonebookEntry;
using formats::PhonebookFile;
using formats::PhonebookFormat;
using formats::PhonebookFormatError;
using formats::PhonebookPiece;
using testing_support::Cp;

db::BbsRecord Record(const std::string& name, const std::string& phone, void (*more)(db::BbsRecord&) = nullptr) {
  db::BbsRecord r = testing_support::MakeRecord(name, phone);
  if (more) more(r);
  db::SealRecord(r);
  return r;
}

// The awkward list: Cyrillic and Latin look-alikes, names equal after the transliteration or
// the cut, an empty number, notes that hold END and line breaks, the bytes 0xFF and "[]|".
std::vector<db::BbsRecord> AwkwardList() {
  return {
      Record(Cp("Северный Ветер"), "(095) 123-45-67",
             [](db::BbsRecord& r) {
               r.Modem.Set("USR Courier");
               r.MinSpeed.Set(2400);
               r.MaxSpeed.Set(28800);
               r.SysOpName.Set(Cp("Иван Петров"));
               r.NetAddress.Set("2:5020/999@fidonet");
               r.WorkTime.Set("22:00-06:00");
             }),
      Record("CEBEP", "8-095-274-19-08"),      // Latin letters that look Cyrillic
      Record(Cp("СЕВЕР"), "274-19-09"),        // the Cyrillic word they look like
      Record(Cp("Ёлка"), "(0962) 31-77-05"),   // Ё and Е both give E
      Record(Cp("Елка"), "31-77-06"),
      Record("ELKA", "31-77-07"),              // the same name ignoring case
      Record(Cp("Щедрый Хуторок Цветущих Яблонь №1"), "123-4567"),  // 30 bytes that cut alike
      Record(Cp("Щедрый Хуторок Цветущих Яблонь №2"), "123-4568"),
      Record(Cp("Без номера"), "",
             [](db::BbsRecord& r) { r.ExtraInfo.Set(Cp("END\r\nE\nEN\x01\x7F конец")); }),
      Record(Cp("Ярь") + "\xFF" + Cp("[Медь]|Line"), "(812) 555-0101",
             [](db::BbsRecord& r) {
               r.Location.Set(Cp("Питер") + "\xFF\xFF");
               r.Orientation.Set(Cp("\"кавычки\" \\ и таб\tтут"));
             }),
      Record("", "555-0102"),  // no name at all
  };
}

std::vector<PhonebookEntry> Entries(const std::vector<db::BbsRecord>& records) {
  std::vector<PhonebookEntry> entries;
  for (size_t i = 0; i < records.size(); ++i) entries.push_back(formats::PhonebookEntryOf(records[i], i + 1));
  return entries;
}

std::string GoldenPath(const std::string& name) {
  // __FILE__ is relative to the source folder where the build maps it (-ffile-prefix-map).
  return (std::filesystem::path(ZALVOR_SOURCE_DIR) / std::filesystem::path(__FILE__).parent_path() / "golden" / name)
      .string();
}

struct FormatCase {
  const char* format;
  const char* golden;
  // A directory of the user's own: entries of their own, comments after and among them, a
  // modem entry of a name the list writes (replaced) beside an entry of that name of another
  // kind (kept), and no line end after the last line. The awkward list's two names cut alike
  // stand twice in every format but SyncTERM's, which makes its names unique.
  std::string own;
  size_t own_pieces;                    // as read: entries and the comments after them
  size_t kept, replaced, twice;         // what the merge with the awkward list counts
  std::vector<std::string> comments;    // the user's comment lines, each to stand in the result
  std::string bad;   // a file that cannot be read as the format
  size_t bad_where;  // its line or record number
};

std::string MinicomRecord(const std::string& name, const std::string& number) {
  std::string r(215, '\0');
  r.replace(0, name.size(), name);
  r.replace(32, number.size(), number);
  r[160] = 1;
  r.replace(161, 4, "9600");
  r[169] = 'E';
  r[173] = '7';
  r.replace(175, 8, "20261224");
  r[196] = 5;
  r[213] = '1';
  return r;
}

const std::string kMinicomHeader("\xAA\x55\x06\x00\x00\xD7\0\0\0\0\0\0\0\0", 14);

std::vector<FormatCase> Cases() {
  return {
      {"syncterm", "awkward.syncterm.lst",
       "; my own list\n[Vertrauen]\n\tConnectionType=Telnet\n\tAddress=vert.synchro.net\n; its old address: x.org\n\n"
       "[Local Shell]\n  ConnectionType = Shell\n  ; runs bash\n  Address = bash\n\n"
       "[severnyi veter]\nConnectionType=Telnet\n; about severnyi veter\nAddress=999\n; after it\n!eof\n\n"
       "[Last One]\nAddress=1",
       6, 3, 1, 0,
       {"; my own list\n", "; its old address: x.org\n", "  ; runs bash\n", "; about severnyi veter\n", "; after it\n",
        "!eof\n"},
       "[Good]\nAddress=1\nthis line is no key\n", 3},
      {"qodem", "awkward.fonebook.txt",
       "# Qodem Phonebook\n#\n[entry]\nname=Local shell\naddress=\nmethod=LOCAL\nusername=\npassword=\n"
       "notes=<<<END\n# a note, no comment\n\nmy notes\nEND\nkeybindings_filename=\n# after local shell\n\n"
       "[entry]\nname=Северный Ветер\naddress=sv.example\nmethod=TELNET\nusername=\npassword=\nkeybindings_filename=\n\n"
       "[entry]\nname=Северный Ветер\naddress=999\n# among its lines\nmethod=MODEM\nusername=\npassword=\n"
       "keybindings_filename=\n# after the modem one\n"
       "[entry]\nname=Last One\naddress=1\nusername=\npassword=\nkeybindings_filename=",
       6, 3, 1, 2, {"# Qodem Phonebook\n", "# after local shell\n", "# among its lines\n", "# after the modem one\n"},
       "[entry]\nname=A\nusername=\npassword=\n[entry]\nname=B\nkeybindings_filename=\n", 5},
      {"minicom", "awkward.dialdir",
       kMinicomHeader + MinicomRecord("My modem pool", "5551234") + MinicomRecord("Северный Ветер", "555") +
           MinicomRecord("Северный Ветер", "999") + MinicomRecord("Last One", "1"),
       // Every entry is a modem entry: the first of the name is replaced, the second stays.
       4, 3, 1, 2, {},
       kMinicomHeader + MinicomRecord("A", "1") + std::string(100, '\0'), 2},
      {"icyterm", "awkward.phonebook.toml",
       "version = \"1.1.0\"\n# my phone book\n\n[[addresses]]\nsystem_name = \"Telnet BBS\"\naddress = \"bbs.example:23\"\n"
       "is_favored = true\n# mine\n\n[[addresses]]\nsystem_name = 'Literal'\naddress = \"x\"\ncomment = \"\"\"\n"
       "# no comment, inside a string\n[[addresses]] inside a string\"\"\"\n\n"
       "[[addresses]]\nsystem_name = \"Северный Ветер\"\naddress = \"sv.example:23\"\nprotocol = \"Telnet\"\n\n"
       "[[addresses]]\nsystem_name = \"Северный Ветер\"\n  # among its lines\naddress = \"999\"\nprotocol = \"Modem\"\n"
       "# after the modem one\n\n"
       "[[addresses]]\nsystem_name = \"Last One\"\naddress = \"1\"",
       7, 4, 1, 2, {"# my phone book\n", "# mine\n", "# no comment, inside a string\n", "  # among its lines\n",
                    "# after the modem one\n"},
       "version = \"1.1.0\"\n\n[[addresses]]\nsystem_name = \"A\"\naddress = = \"1\"\n", 5},
  };
}

const PhonebookFormat& Format(const char* name) { return *formats::FindFormat(name)->phonebook; }

std::string Write(const char* format, const std::vector<PhonebookEntry>& entries, const PhonebookFile* existing = nullptr,
                  formats::MergeCounts* counts = nullptr) {
  return Format(format).write(entries, existing, counts);
}

TEST(PhonebookEntry, NumberIsTheDialledDigitsAndNotesHoldWhatTheFieldsCannot) {
  const std::vector<PhonebookEntry> e = Entries(AwkwardList());
  EXPECT_EQ(e[0].name, "Северный Ветер");
  EXPECT_EQ(e[0].digits, "1234567");  // the home area code is not dialled
  EXPECT_EQ(e[1].digits, "2741908");  // nor the long-distance prefix
  EXPECT_EQ(e[3].digits, "0962317705");
  EXPECT_EQ(e[8].digits, "");
  EXPECT_EQ(e[10].name, "BBS 11");
  const std::vector<std::string> want = {
      "Телефон: (095) 123-45-67",
      "Рабочие дни: Пн Вт Сp Чт Пт Сб Вс",
      "Часы работы: пн-пт 22:00-06:00",
      "Модем: USR Courier, 2400-28800",
      "SysOp: Иван Петров",
      "Сетевой адрес: 2:5020/999@fidonet",
  };
  EXPECT_EQ(e[0].notes, want);
  // Control characters and the no-break space (0xFF) are spaces; spaces are trimmed.
  EXPECT_EQ(e[8].notes.back(), "Дополнительно: END  E EN   конец");
  EXPECT_EQ(e[9].name, "Ярь [Медь]|Line");
  EXPECT_EQ(e[9].notes[2], "Местонахождение: Питер");
  EXPECT_EQ(e[9].notes[3], "Направление: \"кавычки\" \\ и таб тут");
}

// Each text field in the notes as its plain text (control characters, 0x7F and 0xFF made
// spaces, the spaces at both ends left out), whatever its length, wherever such a byte stands in
// it and whatever follows its text in the record: the fields are copied in blocks of 16 bytes.
TEST(PhonebookEntry, NotesHoldEachFieldAsItsPlainText) {
  const auto plain = [](std::string s) {
    for (char& c : s) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x20 || b == 0x7F || b == 0xFF) c = ' ';
    }
    const size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first, s.find_last_not_of(' ') - first + 1);
  };
  // The field's text (its length byte as given, up to 255), the bytes behind it made garbage.
  const auto put = []<size_t N>(util::CountedText<N>& field, const std::string& text, size_t length) {
    std::memset(field.chars, 0x01, N);
    std::memcpy(field.chars, text.data(), std::min(text.size(), N));
    field.length = static_cast<uint8_t>(length);
  };
  const auto line = [](const db::BbsRecord& r, std::string_view label) {
    formats::PhonebookNotes notes;
    formats::MakePhonebookNotes(r, notes);
    for (size_t i = 0; i < notes.lines; ++i)
      if (notes.Line(i).substr(0, label.size()) == label) return std::string(notes.Line(i).substr(label.size()));
    return std::string();
  };
  std::vector<std::string> texts = {"", " ", "\xFF", "a", " a", "a ", "\x7F" "a", "a\x1F", "  two  words  ",
                                    Cp("Ярь") + "\xFF" + Cp("Медь"), std::string(1, '\0') + "z"};
  // A byte to make a space at each place of a text of 1, 15, 16, 17, 33 and 160 bytes.
  const char made[] = {'\x01', '\x1F', '\x7F', '\xFF', '\0', ' '};
  for (const size_t n : {1, 15, 16, 17, 33, 160})
    for (size_t i = 0; i < n; ++i) {
      std::string text(n, '\xAA');  // "к"
      text[i] = made[i % sizeof made];
      texts.push_back(text);
    }
  const auto check = [&]<size_t N>(util::CountedText<N> db::BbsRecord::*field, std::string_view label) {
    for (const std::string& text : texts)
      for (const size_t length : {text.size(), size_t{255}}) {
        db::BbsRecord r{};
        put(r.*field, text, length);
        const std::string want = plain(text.substr(0, std::min(length, N)));
        EXPECT_EQ(line(r, label), want) << label << " " << testing::PrintToString(text) << " length " << length;
      }
  };
  check(&db::BbsRecord::Phone, Cp("Телефон: "));                // the first field
  check(&db::BbsRecord::NetAddress, Cp("Сетевой адрес: "));     // 40 bytes: two blocks and a part
  check(&db::BbsRecord::Orientation, Cp("Направление: "));
  check(&db::BbsRecord::ExtraInfo, Cp("Дополнительно: "));      // 160 bytes: ten whole blocks
  check(&db::BbsRecord::ValidUntil, Cp("Действительно до: "));  // the last, 9 bytes
}

TEST(Syncterm, TransliteratesByThePassportTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"Жук Хвощ Цапля Щука Юла Яма", "Zhuk Khvoshch Tsaplia Shchuka Iula Iama"},
      {"ЖУК ЩИТ ЮГ", "ZHUK SHCHIT IUG"},
      {"объявление Подъезд мышь Ёж", "obieiavlenie Podieezd mysh Ezh"},
      {"Їжак Єва Ўсход", "Izhak Ieva Usk" "hod"},
      {"[a|b] №5 ─│┌", "(a/b) No5 -!+"},
      {"Latin СЕВЕР CEBEP", "Latin SEVER CEBEP"},
      {"tab\tend\x7f", "tab end "},
      {"\xC2\xA0nbsp\xFF", " nbsp?"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(formats::SynctermText(in), want) << in;
}

// The text made straight from code page 866, a pair of bytes at a time from a table, is the
// character-by-character transliteration of its UTF-8 form: every pair of bytes at both
// alignments, beside capitals, small letters and other characters, and cut at every length.
TEST(Syncterm, TextFromCodePage866IsTheTransliterationOfItsUtf8) {
  const auto put = [](std::string_view cp866, size_t max) {
    std::string out(max + 40, '\0');
    out.resize(static_cast<size_t>(formats::PutSynctermText(out.data(), cp866, max) - out.data()));
    return out;
  };
  const std::string beside[] = {"", "A", "a", " ", Cp("Ж"), Cp("ж"), Cp("ЩЪ")};
  for (const std::string& before : beside)
    for (const std::string& after : beside) {
      for (const std::string_view odd : {"", "x"}) {
        std::string text(odd);
        for (unsigned a = 0; a < 256; ++a)
          for (unsigned b = 0; b < 256; ++b) {
            text += before;
            text += static_cast<char>(a);
            text += static_cast<char>(b);
            text += after;
          }
        const std::string want = formats::SynctermText(platform::Cp866ToUtf8(text));
        const std::string got = put(text, want.size());
        ASSERT_EQ(got.size(), want.size());
        const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
        ASSERT_EQ(diff.first, got.end()) << "at " << (diff.first - got.begin()) << " of '" << before << "', '"
                                         << after << "', '" << odd << "'";
      }
    }
  const std::string text = Cp("ЩИТ Щука ЖЁЛТЫЙ ж ЖЖ Ъ Ю") + "ab\x01\xFF[|]";
  const std::string whole = formats::SynctermText(platform::Cp866ToUtf8(text));
  for (size_t max = 0; max <= whole.size() + 2; ++max) EXPECT_EQ(put(text, max), whole.substr(0, max)) << max;
}

class PhonebookFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PhonebookFormatTest, AwkwardListMatchesItsGoldenFile) {
  const std::string written = Write(GetParam().format, Entries(AwkwardList()));
  const std::string path = GoldenPath(GetParam().golden);
  if (std::getenv("ZALVOR_WRITE_GOLDEN")) testing_support::WriteFile(path, written);
  EXPECT_EQ(written, testing_support::ReadFile(path)) << path;
}

TEST_P(PhonebookFormatTest, ReadsBackItsOwnFileEntryByEntry) {
  const std::string written = Write(GetParam().format, Entries(AwkwardList()));
  const PhonebookFile file = Format(GetParam().format).read(written);
  ASSERT_EQ(file.pieces.size(), AwkwardList().size());
  std::string joined(file.head);
  for (const auto& p : file.pieces) {
    ASSERT_TRUE(p.name.has_value());
    joined += p.bytes;
  }
  EXPECT_EQ(joined, written);
}

// Whether python's own TOML reader (tomllib) reads the text, as IcyTerm's would.
bool TomllibReads(const std::string& toml) {
  testing_support::TempDir dir;
  testing_support::WriteFile(dir.File("p.toml"), toml);
  const std::string command = "python3 -c 'import sys, tomllib; tomllib.load(open(sys.argv[1], \"rb\"))' '" +
                              dir.File("p.toml") + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

TEST_P(PhonebookFormatTest, MergeKeepsEveryLineOfTheUsersButTheModemEntriesItReplaces) {
  const FormatCase& c = GetParam();
  const PhonebookFile own = Format(c.format).read(c.own);
  ASSERT_EQ(own.pieces.size(), c.own_pieces);
  formats::MergeCounts counts;
  const std::string merged = Write(c.format, Entries(AwkwardList()), &own, &counts);
  EXPECT_EQ(counts.kept, c.kept);
  EXPECT_EQ(counts.replaced, c.replaced);
  EXPECT_EQ(counts.twice, c.twice);

  // It reads back as the format (and as TOML by another reader), with every entry.
  const PhonebookFile back = Format(c.format).read(merged);
  if (std::string(c.format) == "icyterm") {
    EXPECT_TRUE(TomllibReads(merged));
  }
  size_t named = 0;
  for (const auto& p : back.pieces) named += p.name.has_value();
  EXPECT_EQ(named, c.kept + AwkwardList().size());
  EXPECT_EQ(back.head, own.head);
  // Every piece of the user's but the replaced entries stands byte for byte, in its order (the
  // last with the line end it lacked); the replaced one is the list's now.
  size_t at = 0, replaced = 0;
  for (size_t i = 0; i < own.pieces.size(); ++i) {
    const PhonebookPiece& p = own.pieces[i];
    std::string bytes(p.bytes);
    if (i + 1 == own.pieces.size() && std::string(c.format) != "minicom") bytes += "\n";
    const size_t found = merged.find(bytes, at);
    if (found == std::string::npos) {
      EXPECT_TRUE(p.kind != formats::EntryKind::kOther && p.name) << "lost: " << p.bytes;
      ++replaced;
      continue;
    }
    at = found + bytes.size();
  }
  EXPECT_EQ(replaced, c.replaced);
  // Every comment stands, in its order.
  at = 0;
  for (const std::string& comment : c.comments) {
    const size_t found = merged.find(comment, at);
    EXPECT_NE(found, std::string::npos) << comment;
    if (found != std::string::npos) at = found + comment.size();
  }
  // Merging the same list again changes nothing.
  EXPECT_EQ(Write(c.format, Entries(AwkwardList()), &back), merged);
}

// A directory whose last line has no line end, as an editor may leave it: the merge gives it
// one before what follows, so the bytes are those of a merge into the same file with it, and
// no entry of the list lands on the user's last line.
TEST(PhonebookMerge, AFileWithoutItsLastLineEndMergesAsWithIt) {
  for (const FormatCase& c : Cases()) {
    if (std::string(c.format) == "minicom") continue;  // records, not lines
    SCOPED_TRACE(c.format);
    ASSERT_NE(c.own.back(), '\n');  // the users' books end without their last line end
    const std::string with_it = c.own + "\n";
    const PhonebookFile own = Format(c.format).read(c.own), whole = Format(c.format).read(with_it);
    const std::string merged = Write(c.format, Entries(AwkwardList()), &own);
    EXPECT_EQ(merged, Write(c.format, Entries(AwkwardList()), &whole));
    const PhonebookFile back = Format(c.format).read(merged);
    ASSERT_EQ(own.pieces.size(), c.own_pieces);
    const std::string last(own.pieces.back().bytes);  // without its line end
    const size_t at = merged.find(last);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(merged.substr(at, last.size() + 1), last + "\n");
  }
}

TEST_P(PhonebookFormatTest, RefusesAFileThatIsNotItsFormatNamingWhere) {
  try {
    Format(GetParam().format).read(GetParam().bad);
    FAIL() << "read";
  } catch (const PhonebookFormatError& e) {
    EXPECT_EQ(e.where(), GetParam().bad_where) << e.what();
  }
}

TEST_P(PhonebookFormatTest, AByteOrderMarkAtTheStartIsReadPastAndKept) {
  const FormatCase& c = GetParam();
  if (std::string(c.format) == "minicom") return;  // a binary file
  const std::string own = std::string(formats::kUtf8Bom) + c.own;
  const PhonebookFile file = Format(c.format).read(own);
  EXPECT_EQ(file.pieces.size(), c.own_pieces);
  const std::string merged = Write(c.format, Entries(AwkwardList()), &file);
  EXPECT_EQ(file.head.substr(0, 3), formats::kUtf8Bom);
  EXPECT_EQ(merged.rfind(std::string(file.head) + std::string(file.pieces[0].bytes), 0), 0u);
  EXPECT_NO_THROW(Format(c.format).read(merged));
}

TEST_P(PhonebookFormatTest, EmptyListIsRefusedOnlyWhereTheProgramCannotLoadIt) {
  const char* format = GetParam().format;
  if (std::string(format) == "qodem") {
    EXPECT_THROW(Write(format, {}), std::invalid_argument);
    const PhonebookFile own = Format(format).read(GetParam().own);
    EXPECT_EQ(Write(format, {}, &own), GetParam().own);  // the user's entries keep it loadable
    return;
  }
  const std::string written = Write(format, {});
  EXPECT_TRUE(Format(format).read(written).pieces.empty());
}

// The check of a file as it is written gives the reader's verdict on the whole, with the
// reader's words, however the bytes come: in one piece, in pieces of a few bytes, a byte at a
// time.
TEST_P(PhonebookFormatTest, TheCheckAsWrittenRefusesWhatTheReaderRefuses) {
  const FormatCase& c = GetParam();
  const PhonebookFormat& format = Format(c.format);
  const PhonebookFile own = format.read(c.own);
  const std::string files[] = {c.own, c.bad, std::string(formats::kUtf8Bom) + c.own, Write(c.format, Entries(AwkwardList())),
                               Write(c.format, Entries(AwkwardList()), &own), c.own.substr(0, c.own.size() / 2), ""};
  for (const std::string& bytes : files) {
    std::string verdict = "read";
    try {
      format.read(bytes);
    } catch (const PhonebookFormatError& e) {
      verdict = e.what();
    }
    for (const size_t piece : {bytes.size() + 1, size_t{5}, size_t{1}}) {
      std::string checked = "read";
      try {
        const std::unique_ptr<formats::PhonebookCheck> check = format.stream->check_written();
        for (size_t at = 0; at < bytes.size(); at += piece) check->Add(std::string_view(bytes).substr(at, piece));
        check->End();
      } catch (const PhonebookFormatError& e) {
        checked = e.what();
      }
      EXPECT_EQ(checked, verdict) << "in pieces of " << piece << ": " << bytes;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PhonebookFormatTest, ::testing::ValuesIn(Cases()),
                         [](const auto& param_info) { return std::string(param_info.param.format); });

// What SyncTERM keeps of a section: its name cut to 30 bytes, one section of names equal
// ignoring case, a value up to its first 0xFF. The names are taken from the section lines as
// written (a reader would cut them to 30 bytes itself).
TEST(Syncterm, EveryNameIsPlainUniqueAndWithinThirtyBytes) {
  const std::string written = Write("syncterm", Entries(AwkwardList()));
  EXPECT_EQ(written.find('\xFF'), std::string::npos);
  std::set<std::string> seen;
  std::vector<std::string> names;
  std::istringstream lines(written);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '[') continue;
    ASSERT_EQ(line.back(), ']') << line;
    const std::string n = line.substr(1, line.size() - 2);
    names.push_back(n);
    EXPECT_LE(n.size(), 30u) << n;
    for (char c : n) EXPECT_TRUE(c >= 0x20 && c < 0x7F && c != '[' && c != ']' && c != '|') << n;
    std::string lower = n;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(seen.insert(lower).second) << n;
  }
  ASSERT_EQ(names.size(), AwkwardList().size());
  EXPECT_EQ(names[3], "Elka");
  EXPECT_EQ(names[4], "Elka 2");
  EXPECT_EQ(names[5], "ELKA 3");
  EXPECT_EQ(names[6], "Shchedryi Khutorok Tsvetushchi");
  EXPECT_EQ(names[7], "Shchedryi Khutorok Tsvetushc 2");
  for (char c : written) EXPECT_TRUE(c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F));
}

// qodem: keybindings_filename ends every entry, username and password are there, no note line
// ends the notes early.
TEST(Qodem, EveryEntryHasTheLinesQodemNeedsAndNotesEndOnlyAtEnd) {
  const std::string written = Write("qodem", Entries(AwkwardList()));
  std::istringstream in(written);
  std::string line;
  int entries = 0, in_notes = 0, note_lines = 0;
  std::vector<std::string> keys;
  while (std::getline(in, line)) {
    if (in_notes) {
      if (line == "END") {
        in_notes = 0;
        continue;
      }
      ++note_lines;
      EXPECT_FALSE(!line.empty() && std::string("END").rfind(line, 0) == 0) << line;
      continue;
    }
    if (line == "[entry]") {
      ++entries;
      keys.clear();
    } else if (line.rfind("notes=", 0) == 0) {
      in_notes = 1;
    } else if (line.find('=') != std::string::npos) {
      keys.push_back(line.substr(0, line.find('=')));
      if (keys.back() == "keybindings_filename") {
        EXPECT_NE(std::find(keys.begin(), keys.end(), "username"), keys.end());
        EXPECT_NE(std::find(keys.begin(), keys.end(), "password"), keys.end());
        EXPECT_EQ(keys[0], "name");
      }
    }
  }
  EXPECT_EQ(entries, static_cast<int>(AwkwardList().size()));
  EXPECT_GT(note_lines, entries);
  EXPECT_NE(written.find("\nДополнительно: END  E EN   конец\n"), std::string::npos);
}

TEST(Qodem, NoteLinesThatStartEndAreKeptFromEndingTheNotes) {
  PhonebookEntry e{"A", "1", {"E", "EN", "END", "ENDE", "x"}, "", 0};
  const std::string written = Write("qodem", {e});
  EXPECT_NE(written.find("notes=<<<END\n E\n EN\n END\nENDE\nx\nEND\n"), std::string::npos);
  EXPECT_EQ(formats::ReadQodemPhonebook(written).pieces.size(), 1u);
}

// qodem reads a key by the start of its name, trims every line (a note line at its end only)
// of spaces, tabs, CR, VT and FF, and ends the notes at a start of "END".
TEST(Qodem, TheReaderTakesKeysAndTrimsAsQodemDoes) {
  using formats::EntryKind;
  struct Case {
    const char* text;
    const char* name;  // of the first entry
    EntryKind kind;
  };
  const Case cases[] = {
      {"[entry]\n  name = Board \t\r\n=x\nmethod= TELNET \nkeybindings_filename=\n", " Board", EntryKind::kTelnet},
      {"[entry]\nname=A\nnotes=<<<END\nE \t\r\nname=B\nmethod=MODEM\nkeybindings_filename=\n", "B", EntryKind::kModem},
      {"[entry]\nnames=A\nnotesx=<<<\nline\nEN\nkeybindings_filenamex=\n", "A", EntryKind::kOther},
      {"\v[entry]\f\nname=A\nmethod=SSH\nkeybindings_filename=", "A", EntryKind::kOther},
  };
  for (const Case& c : cases) {
    const PhonebookFile file = formats::ReadQodemPhonebook(c.text);
    ASSERT_FALSE(file.pieces.empty()) << c.text;
    ASSERT_TRUE(file.pieces[0].name) << c.text;
    EXPECT_EQ(*file.pieces[0].name, c.name) << c.text;
    EXPECT_EQ(file.pieces[0].kind, c.kind) << c.text;
  }
  const std::pair<const char*, const char*> faults[] = {
      {"x\n", "line 1: text outside an entry (an entry starts with [entry])"},
      {"[entry]\nname=A\n[entry]\n", "line 3: [entry] inside the entry of line 1, which has no keybindings_filename= line to end it"},
      {"[entry]\nname\n", "line 2: not a key=value line"},
      {"[entry]\nnotes=<<<END\nENDX\n", "line 2: notes without the END line that closes them"},
  };
  for (const auto& [text, message] : faults) {
    try {
      formats::ReadQodemPhonebook(text);
      ADD_FAILURE() << text;
    } catch (const PhonebookFormatError& e) {
      EXPECT_STREQ(e.what(), message);
    }
  }
}

TEST(Minicom, RecordsOf215BytesWithNamesCutAtACharacter) {
  const std::string written = Write("minicom", Entries(AwkwardList()));
  ASSERT_EQ(written.size(), 14 + 215 * AwkwardList().size());
  EXPECT_EQ(written.substr(0, 14), kMinicomHeader);
  const std::string first = written.substr(14, 215);
  EXPECT_EQ(std::string(first.c_str()), "Северный Ветер");
  EXPECT_EQ(std::string(first.c_str() + 32), "1234567");
  EXPECT_EQ(first[160], 3);                     // ANSI
  EXPECT_EQ(std::string(first.c_str() + 161), "Curr");
  const std::string long_name = written.substr(14 + 6 * 215, 215);
  EXPECT_EQ(std::string(long_name.c_str()), "Щедрый Хуторок Ц");  // a letter's two bytes past 31 go whole
  EXPECT_EQ(long_name[31], '\0');
}

TEST(Icyterm, TomlReadsBackEqual) {
  const std::vector<PhonebookEntry> entries = Entries(AwkwardList());
  const toml::table t = toml::parse(Write("icyterm", entries));
  EXPECT_EQ(t["version"].value<std::string>(), "1.1.0");
  const toml::array& list = *t["addresses"].as_array();
  ASSERT_EQ(list.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const toml::table& a = *list[i].as_table();
    EXPECT_EQ(a["system_name"].value<std::string>(), entries[i].name);
    EXPECT_EQ(a["address"].value<std::string>(), entries[i].digits);
    EXPECT_EQ(a["protocol"].value<std::string>(), "Modem");
    EXPECT_EQ(a["terminal_type"].value<std::string>(), "Ansi");
    EXPECT_EQ(a["screen_mode"].value<std::string>(), "Vga(80, 25)");
    std::string comment;
    for (const auto& n : entries[i].notes) comment += (comment.empty() ? "" : "; ") + n;
    EXPECT_EQ(a["comment"].value<std::string>(), comment);
  }
}

// A key of thousands of dotted parts made toml++ recurse until the stack ran out: such a file is
// refused with its line before it is parsed, whatever the nesting is made of; dots in strings,
// comments and values count for nothing.
TEST(Icyterm, AKeyNestedBeyondAnyPhoneBookIsRefusedWithItsLineBeforeItIsParsed) {
  auto chain = [](size_t parts, const std::string& part) {
    std::string key = part;
    for (size_t i = 1; i < parts; ++i) key += "." + part;
    return key;
  };
  std::string inline_tables = "1";
  for (int i = 0; i < 250; ++i) inline_tables = "{" + chain(8, "b") + " = " + inline_tables + "}";
  const std::string head = "version = \"1.1.0\"\n";
  const std::pair<std::string, bool> cases[] = {
      {chain(50000, "a") + " = 1\n", false},
      {"[" + chain(50000, "a") + "]\n", false},
      {"[[" + chain(50000, "a") + "]]\n", false},
      {chain(50000, "\"q\"") + " = 1\n", false},
      {chain(65, "a") + " = 1\n", false},
      {"x = " + inline_tables + "\n", false},
      {"[addresses]\n" + chain(50000, "a") + " = 1\n", false},  // on line 3
      // What may stand in a file that reads.
      {chain(64, "a") + " = 1\n", true},
      {"s = \"" + chain(5000, "a") + "\"\nt = '" + chain(5000, "a") + "'\n", true},
      {"m = \"\"\"\n" + chain(5000, "a") + "\n\"\"\"\n# " + chain(5000, "a") + "\n", true},
      {"f = [" + [] {
         std::string floats;
         for (int i = 0; i < 5000; ++i) floats += "1.5, ";
         return floats;
       }() + "2.5]\n", true},
  };
  for (const auto& [body, reads] : cases) {
    SCOPED_TRACE(body.substr(0, 60));
    if (reads) {
      EXPECT_NO_THROW(formats::ReadIcytermPhonebook(head + body));
      continue;
    }
    try {
      formats::ReadIcytermPhonebook(head + body);
      ADD_FAILURE() << "read";
    } catch (const PhonebookFormatError& e) {
      EXPECT_EQ(e.where(), body.rfind("[addresses]", 0) == 0 ? 3u : 2u) << e.what();
      EXPECT_NE(std::string(e.what()).find("deeper than any phone book goes"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
