// Nodes of a nodelist reached over the Internet only: a telnet entry in the dialing
// directories of the programs that telnet (SyncTERM, qodem, IcyTerm), an entry without a
// number in minicom's, and the summary counting them.
#include <gtest/gtest.h>

#include <fstream>

#include <toml++/toml.h>

#include "db/crc32.h"
#include "formats/phonebook.h"
#include "formats/registry.h"
#include "support/list_tool.h"
#include "support/test_support.h"
#include "tools/tool_run.h"

namespace {

using formats::PhonebookEntry;

// Sealing comes last, after ExtraInfo is set, so that it applies to the record in its final state.
db::BbsRecord Node(const std::string& name, const std::string& phone, const std::string& extra) {
  db::BbsRecord r = testing_support::MakeRecord(name, phone);
  r.ExtraInfo.Set(extra);
  db::SealRecord(r);
  return r;
}

// An Internet-only node on a port of its own, one on telnet's port by its INA host, and one
// with both a phone and a telnet host (it stays a modem entry).
std::vector<db::BbsRecord> Nodes() {
  // The flags come in different orders and among others such as Hold and IBN, so host and port
  // have to be found by flag name. Only the first node gives ITN a port; for the second the tests
  // expect 23.
  return {Node("Net Only", "", "Hold,ITN:60177,INA:bbs.example.org,IBN"),
          Node("By Name", "", "INA:telnet.example.net,ITN"),
          Node("Both Ways", "(095) 123-45-67", "ITN,INA:both.example.org")};
}

// Entries are numbered from 1 in list order. The result of FindFormat is used without a check, so
// the name must be a registered format that has a phonebook writer.
std::string Write(const char* format, const std::vector<db::BbsRecord>& records) {
  std::vector<PhonebookEntry> entries;
  for (size_t i = 0; i < records.size(); ++i) entries.push_back(formats::PhonebookEntryOf(records[i], i + 1));
  return formats::FindFormat(format)->phonebook->write(entries, nullptr, nullptr);
}

TEST(PhonebookTelnet, TheProgramsThatTelnetGetATelnetEntry) {
  const auto nodes = Nodes();
  const std::string syncterm = Write("syncterm", nodes);
  EXPECT_NE(syncterm.find("[Net Only]\n\tConnectionType=Telnet\n\tAddress=bbs.example.org\n\tPort=60177\n"),
            std::string::npos) << syncterm;
  EXPECT_NE(syncterm.find("[By Name]\n\tConnectionType=Telnet\n\tAddress=telnet.example.net\n\tPort=23\n"),
            std::string::npos);
  // A phone wins over a telnet host: this node has both and is written as a modem entry. Of "(095)
  // 123-45-67" only 1234567 is left, without the area code.
  EXPECT_NE(syncterm.find("[Both Ways]\n\tConnectionType=Modem\n\tAddress=1234567\n"), std::string::npos);

  const std::string qodem = Write("qodem", nodes);
  EXPECT_NE(qodem.find("name=Net Only\naddress=bbs.example.org\nport=60177\n"), std::string::npos) << qodem;
  EXPECT_EQ(formats::ReadQodemPhonebook(qodem).pieces.size(), 3u);
  size_t telnet = 0, modem = 0;
  // The search goes on one character past each hit. The 15 is the length of the compared text with
  // both its newlines; the closing one keeps a longer value that begins with TELNET from being
  // counted.
  for (size_t at = 0; (at = qodem.find("\nmethod=", at)) != std::string::npos; ++at)
    (qodem.compare(at, 15, "\nmethod=TELNET\n") == 0 ? telnet : modem) += 1;
  EXPECT_EQ(telnet, 2u);
  EXPECT_EQ(modem, 1u);

  const toml::table t = toml::parse(Write("icyterm", nodes));
  const toml::array& a = *t["addresses"].as_array();
  ASSERT_EQ(a.size(), 3u);
  // Host and port share one text here, so the port is written out even when it is 23, as the next
  // node shows.
  EXPECT_EQ((*a[0].as_table())["address"].value<std::string>(), "bbs.example.org:60177");
  EXPECT_EQ((*a[0].as_table())["protocol"].value<std::string>(), "Telnet");
  EXPECT_EQ((*a[1].as_table())["address"].value<std::string>(), "telnet.example.net:23");
  EXPECT_EQ((*a[2].as_table())["protocol"].value<std::string>(), "Modem");
}

// Runs the export tool on a list file, where the test above calls the writers directly. The
// summary is expected in the error output, and the exit code stays 0 even when some nodes cannot
// be dialed.
TEST(PhonebookTelnet, TheSummaryCountsThem) {
  testing_support::TempDir dir;
  testing_support::WriteList(dir.File("N.DAT"), 2450144, Nodes());
  auto r = tool_testing::Tool({"export", "syncterm", dir.File("N.DAT"), dir.File("s.lst")});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.err.find("3 entries written, 0 without a number, 2 telnet\n"), std::string::npos) << r.err;
  r = tool_testing::Tool({"export", "minicom", dir.File("N.DAT"), dir.File("dialdir")});
  EXPECT_EQ(r.rc, 0) << r.err;
  // The two Internet-only nodes that syncterm counts as telnet are counted here as entries without
  // a number, yet all three nodes are written.
  EXPECT_NE(r.err.find("3 entries written, 2 without a number (2 of them with a telnet host only, which minicom "
                       "cannot dial)"),
            std::string::npos)
      << r.err;
  // The node with both a phone and a telnet host can be dialed, so the note speaks of 2 and not 3.
  for (const char* format : {"terminate30", "text"}) {
    r = tool_testing::Tool({"export", format, dir.File("N.DAT"), dir.File(format)});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_NE(r.err.find("2 BBSes have no number but a telnet host, which " + std::string(format) + " cannot dial"),
              std::string::npos)
        << r.err;
  }
}

}  // namespace
