// zalvor-db import nodelist and nodelist apply, run as the tool runs them: what is written,
// what is refused, and that a refused run leaves OUT as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/list_reader.h"
#include "formats/nodelist_fixture.h"
#include "formats/nodelist_import.h"
#include "platform/file_faults.h"
#include "support/test_support.h"
#include "tools/tool_run.h"

namespace {

using testing_support::TempDir;
using tool_testing::Tool;

void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ImportNodelist, WritesTheListAndItsSummary) {
  TempDir dir;
  Put(dir.File("NODELIST.122"), nodelist_testing::Nodelist(nodelist_testing::kBody));
  const auto r = Tool({"import", "nodelist", dir.File("NODELIST.122"), dir.File("N.DAT"), "--utc-offset=+03:00",
                       "--zone", "2", "--net", "5020"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.err.find("N.DAT: 7 records written, list of 02/05/2014"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("8 data lines: 3 node, 1 Host, 1 Hub, 1 Pvt, 1 Hold, 1 Down (left out)"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("12 data lines outside the parts asked for"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(", as its first line says; hours at UTC+03:00\n"), std::string::npos) << r.err;
  db::ListFileContents list;
  std::string error;
  ASSERT_TRUE(db::ReadListContents(dir.File("N.DAT"), list, error));
  ASSERT_EQ(list.records.size(), 7u);
  EXPECT_EQ(list.header.ListDate.Get(), 2456780);
  EXPECT_EQ(list.records[0].NetAddress.Get(), "2:5020/0");
  EXPECT_EQ(list.records[3].WorkTime.Get(), "05:30-06:30");
  EXPECT_EQ(Tool({"check", dir.File("N.DAT")}).rc, 0);
}

TEST(ImportNodelist, RefusesAndLeavesOutAsItWas) {
  TempDir dir;
  std::string bad_crc = nodelist_testing::Nodelist(nodelist_testing::kBody);
  bad_crc[bad_crc.find('\r') - 1] = bad_crc[bad_crc.find('\r') - 1] == '0' ? '1' : '0';
  const std::string stated = bad_crc.substr(bad_crc.find('\r') - 5, 5);
  Put(dir.File("BAD.122"), bad_crc);
  Put(dir.File("BROKEN.122"), nodelist_testing::Nodelist("Zone,2,Z,L,S,1-2,300,CM\n,5,Name,Loc\n"));
  Put(dir.File("GOOD.122"), nodelist_testing::Nodelist(nodelist_testing::kBody));
  Put(dir.File("OUT.DAT"), "mine");
  struct Case {
    std::vector<std::string> args;
    int rc;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"BAD.122", "OUT.DAT", "--force"}, 1, "BAD.122: CRC " + stated + " in its first line, "},
      {{"BROKEN.122", "OUT.DAT", "--force"}, 1, "BROKEN.122:3: 4 fields, where a data line has 8"},
      {{"GOOD.122", "OUT.DAT"}, 1, "OUT.DAT exists; --force replaces it"},
      {{"MISSING.122", "OUT.DAT", "--force"}, 1, "MISSING.122: cannot read: No such file or directory"},
      {{"GOOD.122", "OUT.DAT", "--zone", "0"}, 2, "--zone must be a whole number from 1 to 32767, not '0'"},
      {{"GOOD.122", "OUT.DAT", "--utc-offset", "+3h"}, 2, "--utc-offset must be an offset from UTC"},
      {{"GOOD.122", "OUT.DAT", "--net"}, 2, "option --net needs a value"},
      {{"GOOD.122", "OUT.DAT", "--seed", "1"}, 2, "unknown option '--seed'"},
      {{"GOOD.122"}, 2, "import nodelist takes NODELIST OUT, not 1 argument"},
      // What is wrong with the nodelist is said before what is wrong with OUT.
      {{"GOOD.122", "NONE/OUT.DAT"}, 1, "NONE/OUT.DAT: cannot write: No such file or directory"},
      {{"BROKEN.122", "NONE/OUT.DAT"}, 1, "BROKEN.122:3: 4 fields, where a data line has 8"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"import", "nodelist"};
    for (const std::string& a : c.args) args.push_back(a.find('.') != std::string::npos ? dir.File(a) : a);
    const auto r = Tool(args);
    EXPECT_EQ(r.rc, c.rc) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(Get(dir.File("OUT.DAT")), "mine");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 4) << "nothing left beside OUT";
  }
  // --no-crc takes the list whose CRC does not match, and says so.
  const auto r = Tool({"import", "nodelist", dir.File("BAD.122"), dir.File("OUT.DAT"), "--force", "--no-crc"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.err.find(", its first line says " + stated + " (--no-crc)"), std::string::npos) << r.err;
}

// A nodelist of `nodes` nodes, none of them Down.
std::string NodesBody(uint32_t nodes) {
  std::string body = "Zone,2,Z,L,S,1-2,300,CM\n";
  for (uint32_t i = 1; i < nodes; ++i) body += "," + std::to_string(i) + ",Node_" + std::to_string(i) + ",L,S,1-2,300,CM,V34\n";
  return body;
}

TEST(ImportNodelist, ADiskThatFillsUpLeavesOutAsItWas) {
  // The list goes out in pieces while the nodelist is read: a failed write is said only when
  // the nodelist itself is good, and neither leaves anything beside OUT.
  TempDir dir;
  std::string bad = nodelist_testing::Nodelist(NodesBody(2000));
  bad[bad.find('\r') - 1] = bad[bad.find('\r') - 1] == '0' ? '1' : '0';
  Put(dir.File("GOOD.122"), nodelist_testing::Nodelist(NodesBody(2000)));
  Put(dir.File("BAD.122"), bad);
  Put(dir.File("OUT.DAT"), "mine");
  for (const int nth : {1, 3, 5}) {
    for (const std::string nodelist : {"GOOD.122", "BAD.122"}) {
      platform::ClearFileFaults();  // the nth write from here on
      platform::InjectFileFault({platform::FileOp::kWrite, "OUT.DAT", nth, ENOSPC});
      const auto r = Tool({"import", "nodelist", dir.File(nodelist), dir.File("OUT.DAT"), "--force"});
      platform::ClearFileFaults();
      EXPECT_EQ(r.rc, 1);
      const std::string message = nodelist == "BAD.122" ? "BAD.122: CRC " : "OUT.DAT: cannot write: No space left on device";
      EXPECT_NE(r.err.find(message), std::string::npos) << nth << ": " << r.err;
      EXPECT_EQ(Get(dir.File("OUT.DAT")), "mine");
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 3) << "nothing left beside OUT";
    }
  }
}

TEST(ImportNodelist, WritesAListOfManyPiecesAsTheImportMakesIt) {
  // More records than go out in one piece, and a few: the header's count is the whole list's.
  for (const uint32_t nodes : {2000u, 3u}) {
    TempDir dir;
    std::string body = "Zone,2,Z,L,S,1-2,300,CM\n";
    for (uint32_t i = 1; i < nodes; ++i)
      body += (i % 5 == 0 ? "Down," : ",") + std::to_string(i) + ",Node_" + std::to_string(i) + ",L,S,1-2,300,CM,V34\n";
    const std::string text = nodelist_testing::Nodelist(body);
    Put(dir.File("NODELIST.122"), text);
    const auto r = Tool({"import", "nodelist", dir.File("NODELIST.122"), dir.File("N.DAT"), "--utc-offset=+03:00"});
    ASSERT_EQ(r.rc, 0) << r.err;
    formats::nodelist::ImportOptions options;
    options.utc_offset = 180;
    const formats::nodelist::ImportResult want = formats::nodelist::Import(text, options);
    ASSERT_EQ(want.failure, formats::nodelist::ImportFailure::kNone);
    db::ListFileContents list;
    std::string error;
    ASSERT_TRUE(db::ReadListContents(dir.File("N.DAT"), list, error)) << error;
    EXPECT_EQ(list.header.RecordCount.Get(), want.records.size());
    EXPECT_EQ(list.header.ListDate.Get(), 2456780);
    const std::string bytes = Get(dir.File("N.DAT"));
    ASSERT_EQ(bytes.size(), sizeof(db::DbHeader) + want.records.size() * sizeof(db::BbsRecord));
    EXPECT_EQ(bytes.substr(sizeof(db::DbHeader)),
              std::string(reinterpret_cast<const char*>(want.records.data()), want.records.size() * sizeof(db::BbsRecord)));
  }
}

TEST(NodelistApply, WritesTheNewListOrNothing) {
  TempDir dir;
  const std::string old_list = nodelist_testing::Nodelist("Zone,2,Z,L,S,1-2,300,CM\n,1,One,L,S,1-2,300,CM\n");
  const std::string new_list = nodelist_testing::Nodelist("Zone,2,Z,L,S,1-2,300,CM\n,2,Two,L,S,1-2,300,CM\n", true,
                                                          ";A FidoNet Nodelist for Friday, May 9, 2014 -- Day number 129 : ");
  const std::string old_first = old_list.substr(0, old_list.find('\r'));
  const std::string new_first = new_list.substr(0, new_list.find('\r'));
  Put(dir.File("NODELIST.122"), old_list);
  Put(dir.File("NODEDIFF.129"), old_first + "\r\nD1\r\nA1\r\n" + new_first + "\r\nC1\r\nD1\r\nA1\r\n,2,Two,L,S,1-2,300,CM\r\n\x1A");
  Put(dir.File("WRONG.129"), new_first + "\r\nD3\r\n\x1A");
  auto r = Tool({"nodelist", "apply", dir.File("NODELIST.122"), dir.File("NODEDIFF.129"), dir.File("NODELIST.129")});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(Get(dir.File("NODELIST.129")), new_list);
  EXPECT_NE(r.err.find("NODELIST.129: 3 lines, CRC " + new_first.substr(new_first.size() - 5)), std::string::npos) << r.err;
  // It imports as any nodelist does.
  EXPECT_EQ(Tool({"import", "nodelist", dir.File("NODELIST.129"), dir.File("N.DAT")}).rc, 0);

  r = Tool({"nodelist", "apply", dir.File("NODELIST.122"), dir.File("WRONG.129"), dir.File("NEW")});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("WRONG.129:1: its first line is not the old list's first line"), std::string::npos) << r.err;
  EXPECT_FALSE(std::ifstream(dir.File("NEW")).good());
  r = Tool({"nodelist", "apply", dir.File("NODELIST.122"), dir.File("NODEDIFF.129"), dir.File("NODELIST.129")});
  EXPECT_EQ(r.rc, 1);
  EXPECT_NE(r.err.find("exists; --force replaces it"), std::string::npos);
  EXPECT_EQ(Tool({"nodelist", "merge"}).rc, 2);
}

}  // namespace
