/*
 * Runs the conversion menu on the headless machine with its keys queued in advance, and checks the
 * files it leaves, the screen it restores and the viewer's current record. A hook called as keys
 * are read inspects the screen while the menu or the name prompt is open, since both are gone
 * after a normal return. Keys must be queued in the order they will be read: first those for the
 * menu, then those for the prompt.
 */
#include "export/convert_menu.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "formats/output_file.h"
#include "export_fixture.h"
#include "platform/errors.h"

namespace export_testing {
namespace {

using platform::HeadlessBackend;

class ConvertMenuTest : public ExportTest {
 protected:
  // Paints a recognizable screen and selects the middle one of three records, so a menu that does
  // not restore the screen or that moves the selection shows up. This runs after the base
  // constructor has reset the machine.
  ConvertMenuTest() {
    OpenNumbered(3);
    tui::FillScreen(0xB0, 0x17);
    tui::WriteAt(1, 1, 0x1E, "the BBS list");
    database_.Select(2);  // the BBS the viewer shows
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  void ExpectViewerUnchanged() {
    EXPECT_EQ(database_.CurrentNumber, 2);
    EXPECT_EQ(database_.CurrentRecord.Name.Get(), "BBS 2");
  }
};

TEST_F(ConvertMenuTest, ShowsTheSixFormatsAndEscWritesNothing) {
  const std::string before = ScreenBytes();
  backend_.OnReadKey([] {
    EXPECT_EQ(HeadlessBackend::RowText(9, 25, 25), "┌");
    EXPECT_EQ(HeadlessBackend::RowText(17, 55, 55), "┘");
    EXPECT_NE(HeadlessBackend::RowText(9, 25, 55).find(" Пpеобpазование в ... "), std::string::npos);
    const char* entries[] = {"Terminate 3.0", "Terminate 1.50", "Telemate 3.10, 4.00 and 4.11",
                             "Формат, схожий с MBList", "Формат, схожий с BoardList", "Текстовый файл"};
    for (int i = 0; i < 6; ++i) {
      const std::string row = HeadlessBackend::RowText(10 + i, 26, 54);
      EXPECT_EQ(row.substr(0, std::string(entries[i]).size()), entries[i]) << i;
    }
  });
  backend_.PushKey(keys::Esc);
  exporting::ConvertMenu(database_);
  EXPECT_EQ(ScreenBytes(), before);
  EXPECT_EQ(tui::ScreenStackDepth(), 0);
  EXPECT_EQ(Files(), std::vector<std::string>{"RODO_ZEV.DAT"});
  ExpectViewerUnchanged();
}

TEST_F(ConvertMenuTest, EachEntryRunsItsWriterUnderItsDefaultName) {
  // The sizes add up line by line: BOARDLST.TXT is 75 for the banner with its CR LF, 6 + 3 + 1
  // lines of 128 + 2 bytes, and 2 for the empty last line, 1377 in all. An empty first_line means
  // the text is not checked.
  struct Case {
    int downs;
    std::vector<std::string> files;
    size_t size;  // of the first file, for three records
    std::string first_line;
  } cases[] = {
      {0, {"TERM30.FON"}, 101 + 247 * 4, ""},
      {1, {"TERM15.FON"}, 101 + 247 * 4, ""},
      {2, {"TELE_ZBD.FON", "TELE_ZBD.MEM"}, 3 * 131, ""},
      {3, {"MBLIST"}, 75 + 4 * 159 + 3 * 159 + 159 + 2, formats::ExportBanner()},
      {4, {"BOARDLST.TXT"}, 75 + 6 * 130 + 3 * 130 + 130 + 2, formats::ExportBanner()},
      {5, {"ZAL_BBS.TXT"}, 75 + 4 * 870, formats::ExportBanner()},
  };
  const std::string before = ScreenBytes();
  for (const Case& c : cases) {
    // Only the list stays, so Files() shows what this case alone wrote.
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
      if (e.path().filename() != "RODO_ZEV.DAT") std::filesystem::remove(e.path());
    bool menu_under_prompt = false;
    // The prompt must open over the menu: while its question is on row 14, the menu's top left
    // corner must still be at row 9, column 25.
    backend_.OnReadKey([&] {
      if (HeadlessBackend::RowText(14).find("Введите имя выходного файла:") != std::string::npos)
        menu_under_prompt = HeadlessBackend::RowText(9, 25, 25) == "┌";
    });
    for (int i = 0; i < c.downs; ++i) backend_.PushKey(keys::Down);
    backend_.PushKey(keys::Enter);
    AcceptDefault();
    exporting::ConvertMenu(database_);

    std::vector<std::string> expected = c.files;
    expected.push_back("RODO_ZEV.DAT");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Files(), expected) << c.downs;
    EXPECT_EQ(Bytes(c.files[0]).size(), c.size) << c.files[0];
    if (!c.first_line.empty()) {
      EXPECT_EQ(Lines(c.files[0]).at(0), c.first_line);
    }
    EXPECT_TRUE(menu_under_prompt) << c.files[0];
    EXPECT_EQ(ScreenBytes(), before) << c.files[0];
    EXPECT_EQ(tui::ScreenStackDepth(), 0);
    ExpectViewerUnchanged();
  }
}

TEST_F(ConvertMenuTest, TypingFindsAnEntryAndMarksChangeNothing) {
  // "tel" finds Telemate; a typed name with spaces around it is used without them.
  backend_.PushKeys({'t', 'e', 'l', keys::Enter});
  TypeName("  tm.fon ");
  exporting::ConvertMenu(database_);
  EXPECT_EQ(Bytes("tm.fon").size(), 3u * 131);
  EXPECT_EQ(Lines("tm.MEM").size(), 3u);

  // Ins marks the first entry and moves on; Enter runs the second, whatever is marked.
  backend_.PushKeys({keys::KeypadPlus, keys::Ins, keys::Enter});
  AcceptDefault();
  exporting::ConvertMenu(database_);
  EXPECT_EQ(Bytes("TERM15.FON").size(), 101u + 247 * 4);
  EXPECT_FALSE(testing_support::FileExists(dir_.File("TERM30.FON")));
  ExpectViewerUnchanged();
}

// The exception leaves without redrawing, so the menu stays visible, yet the stack of saved
// screens must end empty.
TEST_F(ConvertMenuTest, WriterFailureLeavesTheMenuOnTheScreen) {
  platform::InjectFileFault({platform::FileOp::kCreate, "TERM30.FON", 1, EACCES, false});
  backend_.PushKey(keys::Enter);
  AcceptDefault();
  EXPECT_THROW(exporting::ConvertMenu(database_), platform::RuntimeError);
  EXPECT_NE(HeadlessBackend::RowText(9, 25, 55).find(" Пpеобpазование в ... "), std::string::npos);
  EXPECT_EQ(tui::ScreenStackDepth(), 0);
}

}  // namespace
}  // namespace export_testing
