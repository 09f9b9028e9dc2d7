// The registry of formats: every format has what the menu, the list tool and the manual page
// take from it, the menu's six stand in its order, the readers give each fault its place, and
// the manual page lists the formats as the registry has them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/registry.h"

namespace {

TEST(Registry, EveryFormatIsWholeAndNamedOnce) {
  std::set<std::string> names;
  for (const formats::Format* f : formats::Formats()) {
    SCOPED_TRACE(f->name);
    EXPECT_TRUE(names.insert(f->name).second) << "named twice";
    EXPECT_EQ(formats::FindFormat(f->name), f);
    for (const char* text : {f->summary, f->default_name, f->example}) EXPECT_TRUE(text != nullptr && *text);
    EXPECT_NE(std::string(f->example).find(std::string("export ") + f->name + " "), std::string::npos);
    // Exactly one way of writing, and the pass over the list that goes with it.
    EXPECT_NE(f->writer == nullptr, f->phonebook == nullptr);
    EXPECT_EQ(f->phonebook != nullptr, f->pass == formats::ListPass::kWhole);
    EXPECT_EQ(f->phonebook != nullptr, f->reader != nullptr) << "a phone book is read back for --merge";
    if (f->loses) {
      EXPECT_FALSE(f->loses->empty());
    }
  }
  EXPECT_EQ(names.size(), 12u);
  EXPECT_EQ(formats::FindFormat("nothing"), nullptr);
}

// What import reads: json, csv and the four phone books by their formats' names, each with a
// reader and --force the first of its options, then the nodelist, which no format writes.
TEST(Registry, TheImportsAreTheirFormatsThenTheNodelist) {
  std::vector<std::string> names;
  for (const formats::ListImport* i : formats::Imports()) {
    SCOPED_TRACE(i->name);
    names.push_back(i->name);
    EXPECT_EQ(formats::FindImport(i->name), i);
    EXPECT_TRUE(i->summary != nullptr && *i->summary);
    ASSERT_FALSE(i->options.empty());
    EXPECT_EQ(std::string(i->options[0].name), "--force");
    if (i == &formats::NodelistImport()) {
      EXPECT_EQ(i->read, nullptr);
      EXPECT_EQ(formats::FindFormat(i->name), nullptr);
      continue;
    }
    EXPECT_NE(i->read, nullptr);
    ASSERT_NE(formats::FindFormat(i->name), nullptr);
    EXPECT_EQ(formats::FindFormat(i->name)->import, i);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"json", "csv", "syncterm", "qodem", "minicom", "icyterm", "nodelist"}));
  EXPECT_EQ(formats::FindImport("tsv"), nullptr);
}

TEST(Registry, TheMenuHasTheSixDosFormatsInItsOrder) {
  std::vector<std::string> menu;
  for (const formats::Format* f : formats::MenuFormats()) menu.push_back(f->name);
  EXPECT_EQ(menu, (std::vector<std::string>{"terminate30", "terminate15", "telemate", "mblist", "boardlist", "text"}));
  for (const formats::Format* f : formats::MenuFormats()) EXPECT_EQ(f->pass, formats::ListPass::kSelected) << f->name;
}

TEST(Registry, APhoneBookReaderNamesTheLineOrRecordOfItsFault) {
  struct Case {
    const char* format;
    std::string bytes;
    const char* unit;
    size_t where;
  };
  const Case cases[] = {
      {"syncterm", "[Good]\nAddress=1\n[Cut\n", "line", 3},
      {"qodem", "[entry]\nname=x\nnot a pair\n", "line", 3},
      {"minicom", std::string("\x00\x01", 2), "the header", 0},
      {"icyterm", "version = \"1.1.0\"\n[[addresses]]\nx = 1\n", "line", 2},
  };
  for (const Case& c : cases) {
    const formats::ReadResult r = formats::FindFormat(c.format)->reader(c.bytes);
    ASSERT_EQ(r.faults.size(), 1u) << c.format;
    EXPECT_EQ(r.faults[0].unit, c.unit) << c.format;
    EXPECT_EQ(r.faults[0].where, c.where) << c.format << ": " << r.faults[0].Text();
    EXPECT_FALSE(r.phonebook) << c.format;
  }
  const formats::ReadResult good = formats::FindFormat("syncterm")->reader("[One]\nAddress=1\n");
  EXPECT_TRUE(good.faults.empty());
  ASSERT_TRUE(good.phonebook);
  EXPECT_EQ(good.phonebook->pieces.size(), 1u);
}

// The manual page's list of formats, between its two comment lines, is the registry's.
TEST(Registry, TheManualPageListsTheFormatsAsTheRegistryHasThem) {
  const auto page = std::filesystem::path(ZALVOR_SOURCE_DIR) / "docs" / "zalvor-db.1";
  std::ifstream in(page);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  const std::string start = "prints the list as it should stand when they differ.\n", end = ".\\\" End of the formats.\n";
  const size_t a = s.find(start), b = s.find(end);
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  const std::string listed = s.substr(a + start.size(), b - a - start.size());
  EXPECT_EQ(listed, formats::ManualFormatList()) << "docs/zalvor-db.1 should list:\n" << formats::ManualFormatList();
}

}  // namespace
