/*
 * Checks the layer below the import: the CRC-16, the parser of the first line, and Reader, which
 * hands out one Entry for each data line. Next returns false both at the end and at an error, so
 * Failed has to be asked afterwards to tell the two apart. Reader carries the current zone, region
 * and net from line to line, and the tests ask it for the CRC, the comment count and the end mark
 * after the walk. A bit-by-bit CRC serves as the yardstick for the one under test.
 */
#include "formats/nodelist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/crc16.h"
#include "formats/nodelist_fixture.h"

namespace {

using namespace formats::nodelist;
using nodelist_testing::kBody;
using nodelist_testing::Nodelist;

// The CRC one bit at a time, as the standard defines it.
uint16_t BitwiseCrc(std::string_view s) {
  uint32_t c = 0;
  for (unsigned char b : s) {
    c ^= static_cast<uint32_t>(b) << 8;
    // Bits shifted past bit 15 pile up above it without touching the test of 0x8000, and the mask
    // drops them after each byte. For the single byte 0x01, seven shifts give 0x8000, and the
    // eighth gives 0x10000 ^ 0x1021, which the mask cuts to 0x1021.
    for (int i = 0; i < 8; ++i) c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
    c &= 0xFFFF;
  }
  return static_cast<uint16_t>(c);
}

TEST(Crc16, IsXmodemsAtEveryLengthAndAlignment) {
  EXPECT_EQ(formats::Crc16("123456789"), 0x31C3);  // the published check value of CRC-16/XMODEM
  std::string bytes;
  // 37 is odd, so the first 256 bytes take each value from 0 to 255 once.
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>(i * 37 + 11);
  for (size_t from : {0u, 1u, 3u, 7u})
    for (size_t n = 0; n + from <= bytes.size(); n += 13) {
      const std::string_view piece = std::string_view(bytes).substr(from, n);
      ASSERT_EQ(formats::Crc16(piece), BitwiseCrc(piece)) << from << "+" << n;
      // Fed in two parts, the same value.
      const uint16_t half = formats::Crc16Update(0, piece.data(), n / 2);
      ASSERT_EQ(formats::Crc16Update(half, piece.data() + n / 2, n - n / 2), BitwiseCrc(piece));
    }
}

TEST(NodelistFirstLine, ReadsDateDayAndCrc) {
  struct Case {
    std::string line;
    bool nodelist;
    int crc;  // -1: none
    int32_t date;
    int32_t day;
  };
  const int32_t may2 = 2456780;  // 02/05/2014
  // A part that cannot be read does not spoil the rest: 65536 does not fit 16 bits and leaves the
  // CRC empty, and February 30 gives date 0 while its CRC and day number are kept. A line that is
  // no nodelist header gives no value at all.
  const std::vector<Case> cases = {
      {";A FidoNet Nodelist for Friday, May 2, 2014 -- Day number 122 : 22374", true, 22374, may2, 122},
      {";A FidoNet Nodelist for Friday, May 2, 2014 -- Day number 122 : 02374", true, 2374, may2, 122},
      {";A Zone 2 Daily Nodelist for Friday, May 2, 2014 -- Day number 122 : 00000  ", true, 0, may2, 122},
      {";A FidoNet Nodelist for Friday, May 2, 2014 -- Day number 122", true, -1, may2, 122},
      {";A FidoNet Nodelist for Friday, May 2, 2014 -- Day number 122 : 65536", true, -1, may2, 122},
      {";A FidoNet Nodelist for Sunday, February 30, 2014 -- Day number 61 : 1", true, 1, 0, 61},
      {";A FIDONET NODELIST for a day -- : 12", true, 12, 0, 0},
      {";S Sysop list for Friday, May 2, 2014 : 22374", false, 0, 0, 0},
      {"Zone,2,Europe,Nodelist,x,1-2-3,300,CM", false, 0, 0, 0},
      {"", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto f = ParseFirstLine(c.line);
    ASSERT_EQ(f.has_value(), c.nodelist) << c.line;
    if (!f) continue;
    EXPECT_EQ(f->crc.has_value() ? int{*f->crc} : -1, c.crc) << c.line;
    EXPECT_EQ(f->date, c.date) << c.line;
    EXPECT_EQ(f->day_of_year, c.day) << c.line;
  }
}

TEST(NodelistReader, WalksTheHierarchyWithCrLfAndLfAlike) {
  struct Want {
    Keyword keyword;
    uint16_t zone, region, net, node;
    std::string name;
  };
  // A Zone line sets the net to its own number and the region to 0, a Region line sets both region
  // and net, and a Host line changes the net only. So nets 5020 and 6000 stay in region 50, and
  // the region goes from 55 back to 0 at zone 1.
  const std::vector<Want> want = {
      {Keyword::kZone, 2, 0, 2, 0, "Europe_and_Russia"},
      {Keyword::kNode, 2, 0, 2, 20, "Zone_Node"},
      {Keyword::kRegion, 2, 50, 50, 0, "Russia"},
      {Keyword::kNode, 2, 50, 50, 123, "Region_Node"},
      {Keyword::kHost, 2, 50, 5020, 0, "Moscow_Net"},
      {Keyword::kHub, 2, 50, 5020, 100, "Moscow_Hub"},
      {Keyword::kNode, 2, 50, 5020, 101, "Night_Owl_BBS"},
      {Keyword::kNode, 2, 50, 5020, 102, "Zmh_Only"},
      {Keyword::kPvt, 2, 50, 5020, 103, "Private_Point"},
      {Keyword::kHold, 2, 50, 5020, 104, "Internet_Only_Station_With_A_Long_Name"},
      {Keyword::kDown, 2, 50, 5020, 105, "Gone_BBS"},
      {Keyword::kNode, 2, 50, 5020, 106, "Five_Part_Phone"},
      {Keyword::kHost, 2, 50, 6000, 0, "Samara_Net"},
      {Keyword::kNode, 2, 50, 6000, 1, "Samara_BBS"},
      {Keyword::kNode, 2, 50, 6000, 2, "Long_Phone"},
      {Keyword::kRegion, 2, 55, 55, 0, "Other_Region"},
      {Keyword::kNode, 2, 55, 55, 7, "Kiev_Node"},
      {Keyword::kZone, 1, 0, 1, 0, "North_America"},
      {Keyword::kHost, 1, 0, 100, 0, "Ottawa_Net"},
      {Keyword::kNode, 1, 0, 100, 5, "Maple_BBS"},
  };
  for (bool crlf : {true, false}) {
    const std::string text = Nodelist(kBody, crlf);
    Reader reader(text);
    ASSERT_TRUE(reader.First().has_value());
    Entry e;
    size_t i = 0;
    while (reader.Next(e)) {
      // Stops before want is read past its end if the reader gives too many entries; too few are
      // caught by the count after the loop.
      ASSERT_LT(i, want.size());
      const Want& w = want[i++];
      EXPECT_EQ(e.keyword, w.keyword) << e.line;
      EXPECT_EQ(e.zone, w.zone) << e.line;
      EXPECT_EQ(e.region, w.region) << e.line;
      EXPECT_EQ(e.net, w.net) << e.line;
      EXPECT_EQ(e.node, w.node) << e.line;
      EXPECT_EQ(e.name, w.name) << e.line;
      EXPECT_EQ(e.line, i + 3);  // the first line and two comments before the data
    }
    EXPECT_FALSE(reader.Failed()) << reader.GetError().message;
    EXPECT_EQ(i, want.size());
    EXPECT_EQ(reader.CommentLines(), 2u);
    EXPECT_TRUE(reader.HadEndOfFile());
    EXPECT_EQ(reader.Crc(), *reader.First()->crc) << (crlf ? "CR LF" : "LF");
  }
}

TEST(NodelistReader, TakesTheFieldsAndFlagsAsWritten) {
  const std::string text = Nodelist(",5,A_B,Here,Me,1-2-3,9600,CM,IBN:host:24555,U,TuB\nHold,6,N,L,S,-Unpublished-,300\n");
  Reader reader(text);
  Entry e;
  ASSERT_FALSE(reader.Next(e)) << "a node before any zone";
  const std::string zoned = Nodelist("Zone,3,Z,L,S,1-2,300,\n" + std::string(",5,A_B,Here,Me,1-2-3,9600,CM,IBN:host:24555,U,TuB\n") +
                                     "Hold,6,N,L,S,-Unpublished-,300\n");
  Reader r2(zoned);
  ASSERT_TRUE(r2.Next(e));
  EXPECT_EQ(e.flags, "");
  ASSERT_TRUE(r2.Next(e));
  EXPECT_EQ(e.location, "Here");
  EXPECT_EQ(e.sysop, "Me");
  EXPECT_EQ(e.phone, "1-2-3");
  EXPECT_EQ(e.baud, 9600u);
  EXPECT_EQ(e.flags, "CM,IBN:host:24555,U,TuB");
  ASSERT_TRUE(r2.Next(e)) << "seven fields, no flags at all";
  EXPECT_EQ(e.keyword, Keyword::kHold);
  // The same Entry is filled again for each line, so the flags of the line before must not remain
  // when a line has none.
  EXPECT_EQ(e.flags, "");
  EXPECT_FALSE(r2.Next(e));
  EXPECT_FALSE(r2.Failed());
}

TEST(NodelistReader, NamesTheLineOfEverySyntaxError) {
  struct Case {
    std::string body;
    uint32_t line;
    std::string message;
  };
  const std::string zone = "Zone,2,Z,L,S,1-2,300,CM\n";
  // Where a line holds two control characters, the error names the first of them.
  const std::vector<Case> cases = {
      {zone + ",1,A,B,C,1-2\n", 3, "6 fields, where a data line has 8"},
      {zone + "Point,1,A,B,C,1-2,300,CM\n", 3, "unknown keyword 'Point'"},
      {zone + ",0,A,B,C,1-2,300,CM\n", 3, "node: number '0' is not from 1 to 32767"},
      {zone + ",32768,A,B,C,1-2,300,CM\n", 3, "number '32768'"},
      {zone + "Host,x1,A,B,C,1-2,300,CM\n", 3, "Host: number 'x1'"},
      {zone + ",1,A,B,C,1-2,fast,CM\n", 3, "baud rate 'fast' is not a number"},
      {zone + ";comment\n,1,A,B\tC,D,1-2,300,CM\n", 4, "a control character (9)"},
      {zone + ",1,A_Name_Of_Some_Length,B,C,1-2,300,CM,V34\x7F\n", 3, "a control character (127)"},
      {zone + ",1,A_Name_Of_Some_Length,B,C,1-2,300,CM,\x01,V34\x7F\n", 3, "a control character (1)"},
      {"Host,5020,A,B,C,1-2,300,CM\n", 2, "a Host line before the first Zone line"},
      {"Region,50,A,B,C,1-2,300,CM\n", 2, "a Region line before the first Zone line"},
  };
  for (const Case& c : cases) {
    const std::string text = Nodelist(c.body);
    Reader reader(text);
    Entry e;
    while (reader.Next(e)) {
    }
    ASSERT_TRUE(reader.Failed()) << c.body;
    EXPECT_EQ(reader.GetError().line, c.line) << c.body;
    EXPECT_NE(reader.GetError().message.find(c.message), std::string::npos) << reader.GetError().message;
  }
  // These fail in the constructor, before Next is called, as the first line itself is wrong or
  // absent.
  Reader not_one("Zone,2,Z,L,S,1-2,300,CM\r\n");
  EXPECT_TRUE(not_one.Failed());
  EXPECT_EQ(not_one.GetError().line, 1u);
  Reader empty("");
  EXPECT_TRUE(empty.Failed());
}

TEST(NodelistReader, CrcOfALongListWithMixedLineEnds) {
  // Runs of CR LF lines, bare LFs among them, and a last line without its end.
  std::string body = "Zone,2,Z,L,S,1-2,300,CM\n";
  for (int i = 1; i <= 3000; ++i) body += "," + std::to_string(i) + ",Node_" + std::to_string(i) + ",L,S,1-2,300,CM\n";
  const std::string canonical = nodelist_testing::WithCrLf(body);
  for (const int bare_every : {1, 7, 1000, 5000}) {
    std::string mixed;
    int line = 0;
    for (char c : body) {
      // The counter moves only at a line end, as && is evaluated from left to right. With 1, all
      // ends are bare LFs; with 7, each seventh is; 5000 is more than the 3001 lines, so all of
      // them get CR LF.
      if (c == '\n' && ++line % bare_every != 0) mixed += '\r';
      mixed += c;
    }
    const std::string first = std::string(nodelist_testing::kFirstLinePrefix) +
                              CrcText(formats::Crc16(canonical)) + "\r\n";
    for (const bool ended : {true, false}) {
      // The cut falls just after the last ",CM", so it takes off the line end in whichever form it
      // has, and no end mark is added.
      const std::string text = ended ? first + mixed + "\x1A" : first + mixed.substr(0, mixed.rfind(",CM") + 3);
      Reader reader(text);
      Entry e;
      size_t entries = 0;
      while (reader.Next(e)) ++entries;
      EXPECT_FALSE(reader.Failed()) << reader.GetError().message;
      EXPECT_EQ(entries, 3001u);
      // The CRC does not make up for a missing last line end, so the expected text loses its CR LF
      // too.
      const std::string want = ended ? canonical : canonical.substr(0, canonical.size() - 2);
      EXPECT_EQ(reader.Crc(), BitwiseCrc(want)) << bare_every << (ended ? "" : ", the last line without its end");
    }
  }
}

TEST(NodelistReader, EndsAtTheEndMarkAndCountsWhatFollowsNot) {
  // Bytes after 0x1A (an editor's line end, a second copy) are not the list's.
  const std::string text = Nodelist("Zone,2,Z,L,S,1-2,300,CM\n") + "\r\nGarbage,not,a,line\n";
  Reader reader(text);
  Entry e;
  ASSERT_TRUE(reader.Next(e));
  EXPECT_FALSE(reader.Next(e));
  EXPECT_FALSE(reader.Failed());
  EXPECT_EQ(reader.Crc(), *reader.First()->crc);
  // A list cut before its mark still reads, its CRC over what is there.
  const std::string cut = Nodelist("Zone,2,Z,L,S,1-2,300,CM\n").substr(0, text.find('\x1A') - 2);
  Reader short_one(cut);
  ASSERT_TRUE(short_one.Next(e));
  EXPECT_FALSE(short_one.HadEndOfFile());
  // cut stops two bytes short of the end mark, so the last CR LF is gone as well and the CRC
  // covers two bytes fewer than the stated one.
  EXPECT_NE(short_one.Crc(), *short_one.First()->crc);
}

}  // namespace
