/*
 * Checks that a nodelist diff turns an old list into the new one, and that a bad diff is refused
 * with the line at fault. Both lists are built from short bodies by the fixture, which reckons
 * their CRCs, and Diff writes the commands between them: D deletes and C copies lines of the old
 * list, A adds the lines that follow it. The refusal cases are mostly small edits of that one good
 * diff, so their line numbers depend on its layout.
 */
#include "formats/nodediff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/nodelist_fixture.h"

namespace {

using namespace formats::nodelist;
using nodelist_testing::Nodelist;

const std::string kOldBody =
    ";S Old list\n"
    "Zone,2,Z,L,S,1-2,300,CM\n"
    ",1,One,L,S,1-2,300,CM\n"
    ",2,Two,L,S,1-2,300,CM\n"
    ",3,Three,L,S,1-2,300,CM\n";
// Diff has its command counts fixed for these two bodies, so a line added or removed here means
// changing Diff and the line numbers in the refusal cases.
const std::string kNewBody =
    ";S New list\n"
    "Zone,2,Z,L,S,1-2,300,CM\n"
    ",1,One,L,S,1-2,300,CM\n"
    ",3,Three,L,S,1-2,300,CM\n"
    ",4,Four,L,S,1-2,300,CM\n";
const std::string kNewPrefix = ";A FidoNet Nodelist for Friday, May 9, 2014 -- Day number 129 : ";

// Stops at CR or LF, whichever comes first, so it serves lists with either line end.
std::string FirstLineOf(const std::string& list) { return list.substr(0, list.find_first_of("\r\n")); }

// The diff from the old list to the new: the new first line and comment in place of the old
// ones, node 2 deleted, node 4 added at the end.
std::string Diff(const std::string& old_list, const std::string& new_list) {
  std::vector<std::string> n;
  std::string rest = new_list.substr(0, new_list.find('\x1A'));
  // Splits at CR LF only, so new_list must have those line ends. n[0] is the first line, n[1] the
  // comment and n[5] node 4, the sixth and last line.
  for (size_t at; (at = rest.find("\r\n")) != std::string::npos; rest = rest.substr(at + 2)) n.push_back(rest.substr(0, at));
  return FirstLineOf(old_list) + "\r\nD2\r\nA2\r\n" + n[0] + "\r\n" + n[1] + "\r\nC2\r\nD1\r\nC1\r\nA1\r\n" + n[5] +
         "\r\n\x1A";
}

TEST(Nodediff, MakesTheNewListAndChecksItsCrc) {
  for (bool crlf : {true, false}) {
    const std::string old_list = Nodelist(kOldBody, crlf);
    const std::string new_list = Nodelist(kNewBody, true, kNewPrefix);
    std::string diff = Diff(old_list, new_list);
    if (!crlf) diff = FirstLineOf(old_list) + diff.substr(diff.find("\r\n"));
    const DiffResult r = ApplyDiff(old_list, diff);
    ASSERT_TRUE(r.ok) << r.line << ": " << r.message;
    EXPECT_EQ(r.list, new_list);  // CR LF and the end mark, whatever the old list's line ends
    // The first line is kNewPrefix followed by the CRC, so what is left after the prefix is the
    // CRC's text.
    EXPECT_EQ(CrcText(r.crc), FirstLineOf(new_list).substr(kNewPrefix.size()));
  }
}

TEST(Nodediff, RefusesWithTheLine) {
  const std::string old_list = Nodelist(kOldBody);
  const std::string new_list = Nodelist(kNewBody, true, kNewPrefix);
  const std::string good = Diff(old_list, new_list);
  auto replaced = [&](const std::string& what, const std::string& with) {
    std::string d = good;
    // Changes the first match only. The text must occur in the good diff, or replace throws
    // std::out_of_range.
    d.replace(d.find(what), what.size(), with);
    return d;
  };
  std::string wrong_crc = new_list;
  // Flipping the low bit of the last digit gives another digit, so the first line stays well
  // formed and only its CRC is wrong.
  wrong_crc[wrong_crc.find("\r\n") - 1] ^= 1;
  struct Case {
    std::string diff;
    uint32_t line;
    std::string message;
  };
  const std::vector<Case> cases = {
      {";A FidoNet Nodelist for Friday, April 25, 2014 -- Day number 115 : 12345" + good.substr(good.find("\r\n")), 1,
       "its first line is not the old list's first line"},
      {"", 1, "empty"},
      {replaced("C2\r\n", "X2\r\n"), 6, "'X2' is not a command"},
      {replaced("C2\r\n", "C\r\n"), 6, "'C' is not a command"},
      {replaced("C2\r\n", "C-2\r\n"), 6, "'C-2' is not a command"},
      {replaced("C1\r\n", "C9\r\n"), 8, "C9 copies 9 lines from line 6 of the old list, which has 6 lines"},
      {replaced("D1\r\n", "D99\r\n"), 7, "D99 deletes 99 lines"},
      {good.substr(0, good.rfind("A1\r\n") + 4), 9, "A1 adds 1 line, and the diff ends after 0 lines"},
      {replaced(";S New list", ";S New lisT"), 0, "the new list's CRC is"},
      {Diff(old_list, wrong_crc), 0, "its first line says"},
      {FirstLineOf(old_list) + "\r\nD6\r\n", 0, "the new list is empty"},
      {FirstLineOf(old_list) + "\r\nD1\r\nC5\r\n", 0, "the new list's first line is not a nodelist's"},
  };
  for (const Case& c : cases) {
    const DiffResult r = ApplyDiff(old_list, c.diff);
    EXPECT_FALSE(r.ok) << c.diff;
    EXPECT_EQ(r.line, c.line) << c.message;
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    // A refused diff must hand back no part of a list, even when the fault shows only in the
    // finished result.
    EXPECT_TRUE(r.list.empty());
  }
}

}  // namespace
