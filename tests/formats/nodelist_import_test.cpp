/*
 * Checks the whole way from the text of a nodelist to database records. Import takes the first
 * line and the data lines, keeps those that pass the zone, region and net filters, and makes a
 * record of each one kept that is not Down. Beside the records it returns a summary of counts and
 * CRCs, or a failure and no records. The last test goes the other way and takes a telnet host and
 * port back out of the ExtraInfo and Name of a record.
 */
#include "formats/nodelist_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/crc32.h"
#include "formats/nodelist_fixture.h"

namespace {

using namespace formats::nodelist;
using nodelist_testing::kBody;
using nodelist_testing::Nodelist;

// 180 minutes is UTC+3, which moves the mail hour of zone 2 from 150-210 to 330-390, or
// 05:30-06:30, and that of zone 1 from 540-600 to 720-780, or 12:00-13:00.
ImportOptions AtUtcPlus3() {
  ImportOptions o;
  o.utc_offset = 180;
  return o;
}

std::vector<std::string> Addresses(const ImportResult& r) {
  std::vector<std::string> a;
  for (const auto& rec : r.records) a.push_back(rec.NetAddress.Get());
  return a;
}

TEST(NodelistImport, MakesEveryRecordFieldByField) {
  struct Want {
    std::string address, name, location, sysop, phone, modem, extra;
    int32_t baud;
    bool is_public;
    std::string work, freq, mail;
    // The work time in local minutes. The end may be less than the start: Night Owl BBS works from
    // 1410 to 240, which is 23:30-04:00.
    uint16_t start, end;
  };
  const std::string zmh2 = "05:30-06:30 (ZMH)", zmh1 = "12:00-13:00 (ZMH)", day = "00:00-24:00", zmh = "05:30-06:30";
  const std::vector<Want> want = {
      {"2:2/0", "Europe and Russia", "Moscow", "Zone Coordinator", "7-095-111-2233", "V34",
       "Zone,INA:z2.example.net,IBN", 9600, true, day, day, zmh2, 0, 1440},
      {"2:2/20", "Zone Node", "Tver", "Oleg Orlov", "7-0822-11-22-33", "V22", "", 2400, true, zmh, "", zmh2, 330, 390},
      {"2:50/0", "Russia", "Moscow", "Region Coordinator", "7-095-222-3344", "V34,V42B", "Region", 33600, true, day, "",
       zmh2, 0, 1440},
      {"2:50/123", "Region Node", "Kaluga", "Pavel Popov", "7-0842-55-66-77", "V32", "", 9600, true, "04:00-08:00", "",
       zmh2, 240, 480},
      {"2:5020/0", "Moscow Net", "Moscow", "Net Host", "7-095-333-4455", "V34,V42B,X2C", "Host", 33600, true, day, day,
       zmh2, 0, 1440},
      {"2:5020/100", "Moscow Hub", "Moscow", "Hub Person", "7-095-444-5566", "V32B,V42B", "Hub", 33600, true, day, "",
       zmh2, 0, 1440},
      {"2:5020/101", "Night Owl BBS", "Moscow", "Ivan Petrov", "7-095-555-6677", "V32B,V42B", "", 14400, true,
       "23:30-04:00", "23:30-04:00", zmh2, 1410, 240},
      {"2:5020/102", "Zmh Only", "Zelenograd", "Anna Smirnova", "7-095-666-7788", "V22", "", 2400, true, zmh, "", zmh2,
       330, 390},
      {"2:5020/103", "Private Point", "Moscow", "Hidden Sysop", "", "", "Pvt,MO", 9600, false, zmh, "", zmh2, 330, 390},
      {"2:5020/104", "Internet Only Station With A L", "Moscow", "Net Admin", "", "",
       "Hold,ITN:60177,INA:bbs.example.org,IBN,000-1-2-3-4", 300, true, zmh, "", zmh2, 330, 390},
      {"2:5020/106", "Five Part Phone", "Penza", "Boris Ivanov", "7-84149-5-63-36", "V34", "ENC", 33600, false,
       "03:00-02:00", "", zmh2, 180, 120},
      {"2:6000/0", "Samara Net", "Samara", "Host Two", "7-846-123-4567", "", "Host", 9600, true, day, "", zmh2, 0, 1440},
      {"2:6000/1", "Samara BBS", "Samara", "Sergey Sidorov", "7-846-765-4321", "V32T,V34,V42B,HST,H16,ZYX", "X2S,V90C",
       19200, true, zmh, zmh, zmh2, 330, 390},
      {"2:6000/2", "Long Phone", "Samara", "Olga", "", "", "7-846-765-4321-1234-5678", 9600, true, day, "", zmh2, 0,
       1440},
      {"2:55/0", "Other Region", "Kiev", "Coordinator", "380-44-123-4567", "", "Region", 9600, true, day, "", zmh2, 0,
       1440},
      {"2:55/7", "Kiev Node", "Kiev", "Taras", "380-44-765-4321", "V34", "", 9600, true, zmh, "", zmh2, 330, 390},
      {"1:1/0", "North America", "Ottawa", "Zone One", "1-613-555-0100", "", "Zone", 9600, true, day, "", zmh1, 0, 1440},
      {"1:100/0", "Ottawa Net", "Ottawa", "Host Three", "1-613-555-0101", "", "Host", 9600, true, day, "", zmh1, 0, 1440},
      {"1:100/5", "Maple BBS", "Ottawa", "John Smith", "1-613-555-0102", "V34", "", 33600, true, "12:00-13:00", "", zmh1,
       720, 780},
  };
  for (bool crlf : {true, false}) {
    const ImportResult r = Import(Nodelist(kBody, crlf), AtUtcPlus3());
    ASSERT_EQ(r.failure, ImportFailure::kNone) << r.error.line << ": " << r.error.message;
    ASSERT_EQ(r.records.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      const db::BbsRecord& rec = r.records[i];
      const Want& w = want[i];
      SCOPED_TRACE(w.address);
      EXPECT_EQ(rec.NetAddress.Get(), w.address);
      EXPECT_EQ(rec.Name.Get(), w.name);
      EXPECT_EQ(rec.Location.Get(), w.location);
      EXPECT_EQ(rec.SysOpName.Get(), w.sysop);
      EXPECT_EQ(rec.Phone.Get(), w.phone);
      EXPECT_EQ(rec.Modem.Get(), w.modem);
      EXPECT_EQ(rec.ExtraInfo.Get(), w.extra);
      EXPECT_EQ(rec.MaxSpeed.Get(), w.baud);
      EXPECT_EQ(rec.MinSpeed.Get(), 0);
      EXPECT_EQ(rec.IsPublic != 0, w.is_public);
      EXPECT_EQ(rec.WorkTime.Get(), w.work);
      EXPECT_EQ(rec.WorkTimeWeekend.Get(), w.work);
      EXPECT_EQ(rec.FreqTime.Get(), w.freq);
      EXPECT_EQ(rec.FreqTimeWeekend.Get(), w.freq);
      EXPECT_EQ(rec.MailTime.Get(), w.mail);
      EXPECT_EQ(rec.MailTimeWeekend.Get(), w.mail);
      // 0x7F has seven bits set, one for each day of the week. A node without any hours gets 0
      // instead, as the test with zone 21 shows.
      EXPECT_EQ(rec.WorkDays, 0x7F);
      EXPECT_EQ(rec.WorkStart.Get(), w.start);
      EXPECT_EQ(rec.WorkEnd.Get(), w.end);
      EXPECT_EQ(rec.WorkStartWeekend.Get(), w.start);
      EXPECT_EQ(rec.WorkEndWeekend.Get(), w.end);
      EXPECT_EQ(rec.HasRip, 0);
      EXPECT_EQ(rec.HasIemsi, 0);
      EXPECT_EQ(rec.BbsSoftware.Get(), "");
      EXPECT_EQ(rec.CheckValue.Get(), db::RecordCheckValue(rec));
    }
    const ImportSummary& s = r.summary;
    EXPECT_EQ(s.records, want.size());
    EXPECT_EQ(s.lines[size_t(Keyword::kNode)], 9u);
    EXPECT_EQ(s.lines[size_t(Keyword::kZone)], 2u);
    EXPECT_EQ(s.lines[size_t(Keyword::kRegion)], 2u);
    EXPECT_EQ(s.lines[size_t(Keyword::kHost)], 3u);
    EXPECT_EQ(s.lines[size_t(Keyword::kHub)], 1u);
    EXPECT_EQ(s.lines[size_t(Keyword::kPvt)], 1u);
    EXPECT_EQ(s.lines[size_t(Keyword::kHold)], 1u);
    EXPECT_EQ(s.lines[size_t(Keyword::kDown)], 1u);
    EXPECT_EQ(s.comment_lines, 2u);
    // The date is a Julian day number, and 2456780 is 2 May 2014.
    EXPECT_EQ(s.date, 2456780);
    // This holds for the text with bare LFs too, because the CRC is taken as though those lines
    // ended in CR LF.
    EXPECT_EQ(s.stated_crc, s.computed_crc);
  }
}

TEST(NodelistImport, HoursWithoutAMailHourOfTheZone) {
  // A zone of another network has no mail hour: a node without CM or T is never working.
  const ImportResult r = Import(Nodelist("Zone,21,Other_Net,Here,Zc,-Unpublished-,300,CM\n,3,Quiet,L,S,1-2,300,\n"
                                         ",4,Timed,L,S,1-2,300,TAB\n"),
                                ImportOptions{});
  ASSERT_EQ(r.records.size(), 3u);
  EXPECT_EQ(r.records[0].WorkTime.Get(), "00:00-24:00");
  EXPECT_EQ(r.records[0].MailTime.Get(), "");
  EXPECT_EQ(r.records[1].WorkDays, 0);
  EXPECT_EQ(r.records[1].WorkTime.Get(), "");
  // TAB is 0 to 60 minutes, and the default options leave it unshifted.
  EXPECT_EQ(r.records[2].WorkTime.Get(), "00:00-01:00");
  EXPECT_EQ(r.records[2].WorkDays, 0x7F);
}

TEST(NodelistImport, KeepsThePartsTheFiltersName) {
  struct Case {
    // An empty list lets everything through, the numbers in one list are alternatives, and a line
    // has to pass all three lists. Net numbers are compared without regard to the zone, so {2,
    // 100} keeps 2:2 and 1:100. A zone or region line opens a net of its own number, which is why
    // net 50 finds 2:50/0 and 2:50/123.
    std::vector<uint32_t> zones, regions, nets;
    std::vector<std::string> kept;
    uint32_t down;
  };
  const std::vector<Case> cases = {
      {{1}, {}, {}, {"1:1/0", "1:100/0", "1:100/5"}, 0},
      {{}, {55}, {}, {"2:55/0", "2:55/7"}, 0},
      {{}, {}, {5020}, {"2:5020/0", "2:5020/100", "2:5020/101", "2:5020/102", "2:5020/103", "2:5020/104", "2:5020/106"}, 1},
      {{2}, {}, {50}, {"2:50/0", "2:50/123"}, 0},
      {{}, {}, {100}, {"1:100/0", "1:100/5"}, 0},
      {{}, {}, {2, 100}, {"2:2/0", "2:2/20", "1:100/0", "1:100/5"}, 0},
      {{2}, {50}, {6000}, {"2:6000/0", "2:6000/1", "2:6000/2"}, 0},
      {{1}, {50}, {}, {}, 0},
  };
  for (const Case& c : cases) {
    ImportOptions o;
    o.zones = c.zones;
    o.regions = c.regions;
    o.nets = c.nets;
    const ImportResult r = Import(Nodelist(kBody), o);
    ASSERT_EQ(r.failure, ImportFailure::kNone);
    EXPECT_EQ(Addresses(r), c.kept);
    EXPECT_EQ(r.summary.lines[size_t(Keyword::kDown)], c.down);
    // Each of the 20 data lines lands in exactly one count: net 5020 gives 7 records, 1 Down line
    // and 12 left aside.
    EXPECT_EQ(r.summary.left_aside + r.summary.records + c.down, 20u);
  }
}

TEST(NodelistImport, RefusesWhatIsWrongAndHandsNoRecords) {
  std::string bad_crc = Nodelist(kBody);
  // The first line ends in CR LF, so two bytes before the LF stands the last digit of the CRC.
  // Flipping its lowest bit gives another digit, as 4 becomes 5, so the CRC still reads as a
  // number but no longer matches.
  bad_crc[bad_crc.find('\n') - 2] ^= 1;  // a digit of the stated CRC
  std::string changed = Nodelist(kBody);
  changed[changed.find("Moscow_Hub")] = 'm';
  const std::string no_crc = ";A FidoNet Nodelist for Friday, May 2, 2014 -- Day number 122\r\n" + std::string(kBody);
  const std::string no_date = Nodelist(kBody, true, ";A FidoNet Nodelist -- Day number 122 : ");
  // The bad line is in the body before the CRC is computed, so its syntax is the only fault.
  const std::string broken = Nodelist(std::string(kBody) + "Region,,x,y,z,1,2,3\n");
  struct Case {
    std::string text;
    bool check_crc;
    ImportFailure failure;
  };
  const std::vector<Case> cases = {
      {bad_crc, true, ImportFailure::kCrcMismatch}, {changed, true, ImportFailure::kCrcMismatch},
      {no_crc, true, ImportFailure::kNoCrc},        {no_date, true, ImportFailure::kNoDate},
      {broken, true, ImportFailure::kSyntax},       {broken, false, ImportFailure::kSyntax},
      {bad_crc, false, ImportFailure::kNone},       {no_crc, false, ImportFailure::kNone},
  };
  for (const Case& c : cases) {
    ImportOptions o;
    o.check_crc = c.check_crc;
    const ImportResult r = Import(c.text, o);
    EXPECT_EQ(r.failure, c.failure);
    EXPECT_EQ(r.records.empty(), c.failure != ImportFailure::kNone);
  }
  const ImportResult r = Import(broken, ImportOptions{});
  EXPECT_EQ(r.error.line, 24u);
  EXPECT_NE(r.error.message.find("Region: number ''"), std::string::npos) << r.error.message;
  const ImportResult m = Import(changed, ImportOptions{});
  EXPECT_NE(m.summary.computed_crc, *m.summary.stated_crc);
}

TEST(NodelistImport, RefusesMoreRecordsThanAListHolds) {
  std::string body = "Zone,2,Z,L,S,1-2,300,CM\n";
  // The Zone line is a record too, so the loop adds one fewer than the limit. The remainder keeps
  // the node numbers within 1 to 32767: i = 32766 gives 32767, and i = 32767 gives 1.
  for (uint32_t i = 1; i < kMaxListRecords; ++i) body += "," + std::to_string(i % 32767 + 1) + ",N,L,S,1-2,300,\n";
  const ImportResult fits = Import(Nodelist(body), ImportOptions{});
  EXPECT_EQ(fits.failure, ImportFailure::kNone);
  EXPECT_EQ(fits.records.size(), kMaxListRecords);
  body += "Down,9,N,L,S,1-2,300,\n";
  EXPECT_EQ(Import(Nodelist(body), ImportOptions{}).failure, ImportFailure::kNone) << "a Down line is no record";
  body += ",9,N,L,S,1-2,300,\n";
  const ImportResult over = Import(Nodelist(body), ImportOptions{});
  EXPECT_EQ(over.failure, ImportFailure::kTooMany);
  EXPECT_EQ(over.summary.records, kMaxListRecords + 1);
  EXPECT_TRUE(over.records.empty());
}

TEST(NodelistImport, TelnetAddressesOfInternetNodes) {
  struct Case {
    std::string extra;
    std::string host;  // empty: none
    uint16_t port;
    // The default has a space in it and so cannot serve as a host, which leaves the flags alone to
    // decide.
    std::string name = "Some BBS";
  };
  // The host is the one given with ITN, else the one from INA, else the name if it has the form of
  // a host. The port is the number given with ITN, else 23. A number alone after ITN is a port, so
  // ITN:2300 with the name bbs.example.org gives that name and 2300. ITN:70000 is beyond 65535 and
  // gives no address, even with an INA host beside it.
  const std::vector<Case> cases = {
      {"Hold,ITN:60177,INA:bbs.example.org,IBN", "bbs.example.org", 60177},
      {"INA:bbs.example.org,ITN", "bbs.example.org", 23},
      {"ITN:telnet.example.net", "telnet.example.net", 23},
      {"ITN:telnet.example.net:2323,INA:other.example", "telnet.example.net", 2323},
      {"ITN:10.1.2.3:23", "10.1.2.3", 23},
      {"IBN,INA:bbs.example.org", "", 0},  // binkp only: no telnet
      {"ITN", "", 0},                      // no host anywhere
      {"Pvt,ITN", "pippin.example.se", 23, "pippin.example.se"},  // the name is the host
      {"ITN:2300", "bbs.example.org", 2300, "bbs.example.org"},
      {"INA:other.example,ITN", "other.example", 23, "bbs.example.org"},
      {"ITN", "", 0, "Not a host.name"},
      {"ITN:70000,INA:h.example", "", 0},
      {"ITN:host;rm -rf", "", 0},
      {"ITN:-x", "", 0},
      {"Call ITN:bbs.example.org at night", "", 0},  // words of a hand-made list, not flags
  };
  for (const Case& c : cases) {
    db::BbsRecord r{};
    r.ExtraInfo.Set(c.extra);
    r.Name.Set(c.name);
    const auto t = TelnetOf(r);
    ASSERT_EQ(t.has_value(), !c.host.empty()) << c.extra;
    if (!t) continue;
    EXPECT_EQ(t->host, c.host) << c.extra;
    EXPECT_EQ(t->port, c.port) << c.extra;
  }
}

}  // namespace
