// The list tool's export and the viewer's conversion menu run one set of writers: for every
// format of the menu, the command writes the same bytes as the menu, on a list with the
// awkward cases (Cyrillic with Latin look-alikes, empty fields, length bytes beyond their
// capacity, commas and quotes in texts, hours past midnight, more BBSes than a directory holds).
#include <sstream>

#include "export/convert_menu.h"
#include "export_fixture.h"
#include "support/list_tool.h"

namespace export_testing {
namespace {

std::vector<db::BbsRecord> AwkwardList() {
  std::vector<db::BbsRecord> records;
  records.push_back(Rec(Cp("Сеpвеp \"Кpуг\", Залвоp"), "(095) 123-45-67").With([](db::BbsRecord& r) {
    r.SysOpName.Set(Cp("Иван/Ivan, \"Петров\""));
    r.NetAddress.Set("2:5020/1@fidonet");
    r.Modem.Set("USR, V.34");
  }));
  records.push_back(Rec("", "").Hours(1320, 360, 0, 0));  // empty texts, night hours
  records.push_back(Rec("Overlong").With([](db::BbsRecord& r) {
    r.Name.length = 200;  // beyond its 30 characters
    for (auto& c : r.Name.chars) c = 'W';
    r.SysOpPhone.length = 255;
    r.ExtraInfo.Set("line\r\nbreak, \"quoted\"");
  }));
  for (int i = 4; i <= 1003; ++i) records.push_back(Rec("BBS " + std::to_string(i)).Hours(540, 1080, 0, 1440));
  return records;
}

class CommandBytesTest : public ExportTest {};

TEST_F(CommandBytesTest, TheCommandWritesWhatTheMenuWrites) {
  for (const bool empty : {false, true}) {
    Open(empty ? std::vector<db::BbsRecord>{} : AwkwardList());
    const std::string list = empty ? "empty list" : "awkward list";
    int written = 0;
    for (const formats::Format* entry : formats::MenuFormats()) {
      const formats::Format& f = *entry;
      const std::string menu_name = std::string("menu.") + f.name;
      TypeName(menu_name);
      exporting::RunExport(f, database_);
      const std::string tool_name = std::string("tool.") + f.name;
      std::ostringstream out, err;
      ASSERT_EQ(listtool::RunTool({"export", f.name, dir_.File("RODO_ZEV.DAT"), dir_.File(tool_name), "--force"}, out,
                                  err),
                0)
          << err.str();
      EXPECT_EQ(Bytes(tool_name), Bytes(menu_name)) << f.name << ", " << list;
      if (!empty) {
        EXPECT_GT(Bytes(tool_name).size(), 1000u) << f.name;
      }
      if (std::string_view(f.name) == "telemate") {
        EXPECT_EQ(Bytes("tool.MEM"), Bytes("menu.MEM")) << "the memo files, " << list;
      }
      ++written;
    }
    EXPECT_EQ(written, 6);
  }
}

}  // namespace
}  // namespace export_testing
