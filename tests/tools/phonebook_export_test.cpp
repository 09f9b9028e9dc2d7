// zalvor-db export to the dialing directories: an existing OUT is refused, replaced or merged
// into, a file that is not its format is left as it was, and the summary counts the entries.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

#include "db/crc32.h"
#include "db/list_format.h"
#include "db/list_generator.h"
#include "formats/phonebook.h"
#include "formats/registry.h"
#include "support/test_support.h"
#include "tools/tool_run.h"

using testing_support::Cp;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using tool_testing::Outcome;
using tool_testing::Tool;

namespace {

// What the built program writes on standard output for an export to "-", which ends with
// exit code rc.
std::string PipedExport(const std::string& format, const std::string& list, int rc = 0) {
  const std::string command = testing_support::BuildDir() + "/zalvor-db export " + format + " '" + list + "' - 2>/dev/null";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == rc) << command;
  }
  return out;
}

class PhonebookExport : public ::testing::Test {
 protected:
  PhonebookExport() {
    testing_support::WriteList(list_, 2450144,
                               {testing_support::MakeRecord(Cp("Северный Ветер"), "123-45-67"),
                                testing_support::MakeRecord("Nova", ""), testing_support::MakeRecord("Orbit", "274-19-08")});
  }
  TempDir dir_;
  const std::string list_ = dir_.File("RODO_ZEV.DAT");
};

TEST_F(PhonebookExport, WritesEachFormatAndSaysWhatItWroteAndLost) {
  const std::pair<const char*, const char*> cases[] = {
      {"syncterm", "syncterm loses the Cyrillic letters"},
      {"qodem", nullptr},
      {"minicom", "minicom loses the notes"},
      {"icyterm", nullptr},
  };
  for (const auto& [format, lost] : cases) {
    const std::string out = dir_.File(std::string("out.") + format);
    const Outcome r = Tool({"export", format, list_, out});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.err.find(": " + std::string(format) + ": 3 entries written, 1 without a number\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(lost != nullptr, r.err.find(" loses ") != std::string::npos) << r.err;
    if (lost) {
      EXPECT_NE(r.err.find(lost), std::string::npos) << r.err;
    }
    EXPECT_TRUE(r.out.empty());
    // The same bytes on standard output.
    EXPECT_EQ(PipedExport(format, list_), ReadFile(out)) << format;
  }
}

TEST_F(PhonebookExport, AnExistingFileIsRefusedUnlessForcedOrMerged) {
  const std::string out = dir_.File("fonebook.txt");
  const std::string own = "[entry]\nname=Mine\naddress=1\nusername=\npassword=\nkeybindings_filename=\n";
  WriteFile(out, own);
  Outcome r = Tool({"export", "qodem", list_, out});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find(out + " exists; --force replaces it"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(out), own);

  r = Tool({"export", "qodem", list_, out, "--merge"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.err.find("of its own 1 entry kept, 0 replaced"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(out).substr(0, own.size()), own);
  EXPECT_NE(ReadFile(out).find("name=Orbit\n"), std::string::npos);

  r = Tool({"export", "qodem", list_, out, "--force"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(ReadFile(out).find("name=Mine"), std::string::npos);
}

// A book with two entries of a name the list writes, one of another kind: only the modem one is
// the list's to replace, and the summary says that the name now stands twice.
TEST_F(PhonebookExport, AMergeReplacesOnlyTheModemEntryOfANameAndSaysWhatStandsTwice) {
  const std::string out = dir_.File("fonebook.txt");
  const std::string telnet = "[entry]\nname=Orbit\naddress=orbit.example\nmethod=TELNET\nusername=\npassword=\n"
                             "keybindings_filename=\n# the one I use\n";
  const std::string modem = "[entry]\nname=Orbit\naddress=1\nmethod=MODEM\nusername=\npassword=\nkeybindings_filename=\n";
  WriteFile(out, telnet + modem);
  const Outcome r = Tool({"export", "qodem", list_, out, "--merge"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.err.find("of its own 1 entry kept, 1 replaced; 1 name stands more than once\n"), std::string::npos)
      << r.err;
  const std::string merged = ReadFile(out);
  EXPECT_EQ(merged.rfind(telnet, 0), 0u);
  EXPECT_EQ(merged.find(modem), std::string::npos);
  EXPECT_NE(merged.find("name=Orbit\naddress=2741908\n"), std::string::npos);
}

TEST_F(PhonebookExport, AFileNotOfTheFormatIsLeftAsItWas) {
  std::string deep_key = "a";
  for (int i = 1; i < 50000; ++i) deep_key += ".a";
  const std::pair<const char*, std::string> cases[] = {
      {"syncterm", "[A]\nAddress=1\nnot a key\n"},
      {"qodem", "hello\n"},
      {"minicom", "not a dialing directory"},
      {"icyterm", "version = \"1.1.0\"\n[[addresses]\n"},
      // A key of 50 000 dotted parts crashed the TOML parser.
      {"icyterm", "version = \"1.1.0\"\n" + deep_key + " = 1\n"},
      // An empty inline array, after which the list's [[addresses]] tables would not be TOML.
      {"icyterm", "version = \"1.1.0\"\naddresses = []\n"},
  };
  for (const auto& [format, bytes] : cases) {
    const std::string out = dir_.File(std::string("mine.") + format);
    WriteFile(out, bytes);
    const Outcome r = Tool({"export", format, list_, out, "--merge"});
    EXPECT_EQ(r.rc, 1) << format;
    EXPECT_NE(r.err.find(std::string(format[0] == 'i' ? "not an " : "not a ") + format + " file; it is left as it was"), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.find(": line ") != std::string::npos || r.err.find(": record ") != std::string::npos ||
                r.err.find(": the header: ") != std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("record 0"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(out), bytes) << format;
  }
}

TEST_F(PhonebookExport, ADamagedListOrAnEmptyQodemBookWritesNothing) {
  // Damaged records after entries already written, each one named; the OUT replaced stays as
  // it was, and standard output gets nothing.
  std::vector<db::BbsRecord> records = {testing_support::MakeRecord("A", "1"), testing_support::MakeRecord("B", "2"),
                                        testing_support::MakeRecord("C", "3"), testing_support::MakeRecord("D", "4")};
  records[1].Name.chars[0] ^= 1;
  records[3].Phone.chars[0] ^= 1;
  testing_support::WriteList(list_, 2450144, records);
  for (const char* format : {"syncterm", "qodem", "minicom", "icyterm"}) {
    const std::string out = dir_.File(std::string("old.") + format);
    WriteFile(out, "the user's own");
    Outcome r = Tool({"export", format, list_, out, "--force"});
    EXPECT_EQ(r.rc, 1) << format;
    EXPECT_NE(r.err.find("record 2: damaged"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("record 4: damaged"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("2 damaged records"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(out), "the user's own") << format;
    EXPECT_EQ(PipedExport(format, list_, 1), "") << format;
  }
  // Where OUT cannot be made, the damage is still what is told, as where the list is read for
  // the names before OUT is made (SyncTERM's are made unique as the list is read).
  {
    const Outcome r = Tool({"export", "syncterm", list_, dir_.File("no/such/folder/syncterm.lst")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_NE(r.err.find("record 2: damaged"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("2 damaged records"), std::string::npos) << r.err;
  }
  Outcome r = Tool({"export", "icyterm", list_, dir_.File("p.toml")});
  EXPECT_EQ(r.rc, 1);
  EXPECT_FALSE(FileExists(dir_.File("p.toml")));

  testing_support::WriteList(list_, 2450144, {});
  r = Tool({"export", "qodem", list_, dir_.File("fonebook.txt")});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("qodem cannot load a phone book without entries"), std::string::npos) << r.err;
  EXPECT_FALSE(FileExists(dir_.File("fonebook.txt")));
  r = Tool({"export", "minicom", list_, dir_.File("dialdir")});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(ReadFile(dir_.File("dialdir")).size(), 14u);
}

// The export is written as the list is read, each entry as its record comes: its bytes are the
// whole-list writer's, names made unique across the list included (a generated list, and names
// that SyncTERM, minicom and qodem take as one: equal ignoring case, after the transliteration
// or after the cut, and none at all).
TEST_F(PhonebookExport, WrittenAsTheListIsReadItIsTheWholeListsBytes) {
  db::ListImage list = db::GenerateList(300, 7, 2450144);
  for (const std::string& name : {Cp("Северный Ветер"), std::string("SEVERNYI VETER"), std::string("severnyi veter 2"),
                                  Cp("Щедрый Хуторок Цветущих Яблонь №1"), Cp("Щедрый Хуторок Цветущих Яблонь №2"),
                                  std::string(), std::string("BBS 307")})
    list.records.push_back(testing_support::MakeRecord(name, "123-45-67"));
  // Notes of every byte, at every length a field has, so that each of the writers' tables
  // meets each byte next to every kind of neighbour; words in capitals of Cyrillic letters that
  // SyncTERM writes in more than one letter; and a telnet host that TOML must escape.
  for (size_t k = 0; k < 6; ++k) {
    db::BbsRecord r = testing_support::MakeRecord(Cp("Ёж") + std::to_string(k), k % 2 ? "" : "274-19-08");
    size_t byte = k * 41;
    auto fill = [&](auto& field) {
      std::string text;
      for (size_t n = 0; n < field.kCapacity; ++n) text += static_cast<char>(byte++ % 256);
      field.Set(text);
    };
    fill(r.WorkTime), fill(r.FreqTimeWeekend), fill(r.Modem), fill(r.SysOpName), fill(r.SysOpCallTime);
    fill(r.NetAddress), fill(r.Location), fill(r.MailSoftware), fill(r.Orientation), fill(r.ValidUntil);
    r.ExtraInfo.Set(k % 2 ? "ITN:" + std::string(k == 1 ? "a\"b\\c" : "x") + ":2323," + Cp("ЩУКА ЖЖ ЩxЖ Ж ЮЯ ЪЬ щУ")
                          : Cp("ЩУ ШИ Ч ЦЫ Я") + std::string(150, static_cast<char>(0x80 + k)));
    r.MinSpeed.Set(k == 2 ? 0 : 2400);
    r.MaxSpeed.Set(k == 4 ? 0 : 14400);
    list.records.push_back(r);
  }
  for (auto& r : list.records) db::SealRecord(r);
  testing_support::WriteFile(list_, db::ListBytes(list));
  std::vector<formats::PhonebookEntry> entries;
  for (size_t i = 0; i < list.records.size(); ++i)
    entries.push_back(formats::PhonebookEntryOf(list.records[i], i + 1));
  for (const char* format : {"syncterm", "qodem", "minicom", "icyterm"}) {
    const std::string out = dir_.File(std::string("out.") + format);
    const Outcome r = Tool({"export", format, list_, out});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.err.find(": " + std::to_string(entries.size()) + " entries written"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(out), formats::FindFormat(format)->phonebook->write(entries, nullptr, nullptr)) << format;
  }
}

// A merge is written as the list is read too, each entry where the directory has it: its bytes
// are the whole-list writer's merge. The user's book holds entries of the list's names in the
// reverse of the list's order (so the records are read again out of their order) among entries
// of its own, and ends in a comment without its line end.
TEST_F(PhonebookExport, MergedAsTheListIsReadItIsTheWholeListWritersMerge) {
  db::ListImage list = db::GenerateList(300, 7, 2450144);
  for (const std::string& name : {Cp("Северный Ветер"), std::string("SEVERNYI VETER"), std::string()})
    list.records.push_back(testing_support::MakeRecord(name, "123-45-67"));
  for (auto& r : list.records) db::SealRecord(r);
  testing_support::WriteFile(list_, db::ListBytes(list));
  const db::ListImage others = db::GenerateList(40, 8, 2450144);
  std::vector<formats::PhonebookEntry> entries, own;
  for (size_t i = 0; i < list.records.size(); ++i) entries.push_back(formats::PhonebookEntryOf(list.records[i], i + 1));
  for (size_t i = 0; i < others.records.size(); ++i) {
    own.push_back(formats::PhonebookEntryOf(others.records[i], i + 1));
    own.back().name = "Mine " + std::to_string(i);
    own.push_back(entries[entries.size() - 1 - 7 * i]);
  }
  const std::pair<const char*, const char*> cases[] = {
      {"syncterm", "; mine"}, {"qodem", "# mine"}, {"minicom", ""}, {"icyterm", "# mine"}};
  for (const auto& [format, comment] : cases) {
    SCOPED_TRACE(format);
    const formats::PhonebookFormat& phonebook = *formats::FindFormat(format)->phonebook;
    const std::string user = phonebook.write(own, nullptr, nullptr) + comment;
    const formats::PhonebookFile file = phonebook.read(user);
    formats::MergeCounts counts;
    const std::string merged = phonebook.write(entries, &file, &counts);
    ASSERT_GT(counts.replaced, 0u);
    const std::string out = dir_.File(std::string("mine.") + format);
    WriteFile(out, user);
    const Outcome r = Tool({"export", format, list_, out, "--merge"});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.err.find("of its own " + std::to_string(counts.kept) + " entries kept, " +
                         std::to_string(counts.replaced) + " replaced"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(ReadFile(out) == merged);
  }
}

}  // namespace
