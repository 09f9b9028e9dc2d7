/*
 * Checks the small string helpers for padding, trimming, slicing, number and path texts, and the
 * exit that prints a message and ends the program. Most are pure functions driven by tables of
 * input and wanted output. Only FatalExit needs a backend, which captures the console text.
 * Strings are single-byte code page text, so a length in bytes is also a width in cells.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/headless.h"
#include "support/test_support.h"

using testing_support::Cp;

namespace {

TEST(PadTo, CutsAndFills) {
  struct Case {
    std::string s;
    uint8_t w;
    char f;
    std::string want;
  };
  const Case cases[] = {
      {"ABC", 5, ' ', "ABC  "},
      {"ABCDEF", 3, ' ', "ABC"},
      {"", 4, '\xFA', "\xFA\xFA\xFA\xFA"},
      {"XYZ", 0, ' ', ""},
  };
  for (const auto& c : cases) EXPECT_EQ(util::PadTo(c.s, c.w, c.f), c.want) << c.s;
}

TEST(TrimChar, ModesAnyCase) {
  // The literals are split on purpose: a and b are hex digits, so "\xFAab" would be read as one
  // long escape.
  const std::string dots =
      "\xFA\xFA"
      "ab"
      "\xFA\xFA";
  EXPECT_EQ(util::TrimChar(dots, 'R', '\xFA'),
            "\xFA\xFA"
            "ab");
  EXPECT_EQ(util::TrimChar(dots, 'r', '\xFA'),
            "\xFA\xFA"
            "ab");
  // L, R and B trim the left, the right or both ends, A removes the character everywhere, and an
  // unknown mode returns the text as it was. Case does not matter.
  EXPECT_EQ(util::TrimChar(dots, 'L', '\xFA'), "ab\xFA\xFA");
  EXPECT_EQ(util::TrimChar(dots, 'b', '\xFA'), "ab");
  EXPECT_EQ(util::TrimChar("a b c", 'A', ' '), "abc");
  EXPECT_EQ(util::TrimChar("a b c", 'X', ' '), "a b c");
  EXPECT_EQ(util::TrimChar("", 'B', ' '), "");
  EXPECT_EQ(util::TrimSpaces("   "), "");
  EXPECT_EQ(util::TrimSpaces("  A B  "), "A B");
}

TEST(Piece, CountedFromOneAndEmptyPastTheEnd) {
  EXPECT_EQ(util::Piece("ABCDEF", 1, 3), "ABC");
  EXPECT_EQ(util::Piece("ABCDEF", 5, 10), "EF");
  EXPECT_EQ(util::Piece("ABCDEF", 7, 3), "");
  // Position 0 lies before the first character and gives an empty text; it is not treated as 1.
  EXPECT_EQ(util::Piece("ABCDEF", 0, 3), "");
}

TEST(LongToStrAndYesNo, AsDesigned) {
  EXPECT_EQ(util::LongToStr(-5), "-5");
  EXPECT_EQ(util::LongToStr(28800), "28800");
  EXPECT_EQ(util::LongToStr(0), "0");
  // The smallest value has no positive counterpart in 32 bits, so it cannot be printed by negating
  // it first.
  EXPECT_EQ(util::LongToStr(INT32_MIN), "-2147483648");
  EXPECT_EQ(util::YesNoText(true), Cp("Да "));
  EXPECT_EQ(util::YesNoText(false), "H" + Cp("ет"));  // Latin H
}

TEST(PathPieces, TableOfPaths) {
  struct Case {
    std::string path, drive, dir, name, ext;
  };
  // The name ends at the first dot, so A.B.C gives "A" and ".B.C". The directory loses its closing
  // separator except at the root, and the drive letter comes back in upper case.
  const Case cases[] = {
      {"c:\\bbs\\view.exe", "C", "\\bbs", "view", ".exe"},
      {"C:\\BBS\\VOZO.EXE", "C", "\\BBS", "VOZO", ".EXE"},
      {"C:\\VOZO.EXE", "C", "\\", "VOZO", ".EXE"},
      {"VOZO.EXE", "", "", "VOZO", ".EXE"},
      {"C:\\BBS\\README", "C", "\\BBS", "README", ""},
      {"C:\\BBS\\A.B.C", "C", "\\BBS", "A", ".B.C"},
      {"/usr/local/bin/zalvor", "", "/usr/local/bin", "zalvor", ""},
      {"/zalvor", "", "/", "zalvor", ""},
      {"ab:c\\x", "", "ab:c", "x", ""},  // the colon is not the second character
      // Past the drive a colon is a character of a name, of the program or of a directory.
      {"/opt/zal:vor", "", "/opt", "zal:vor", ""},
      {"/opt/x:/zalvor", "", "/opt/x:", "zalvor", ""},
      {"C:x.exe", "C", "", "x", ".exe"},
      {"/very/long/directory/name/beyond/sixty/seven/characters/of/a/dos/path/x/"
       "TooLongName.Extension",
       "", "/very/long/directory/name/beyond/sixty/seven/characters/of/a/dos/path/x", "TooLongName",
       ".Extension"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(util::DriveLetter(c.path), c.drive) << c.path;
    EXPECT_EQ(util::DirWithoutDrive(c.path), c.dir) << c.path;
    EXPECT_EQ(util::FileNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(util::PathPart(c.path, util::PathPiece::kExtension), c.ext) << c.path;
  }
  EXPECT_EQ(util::WithBackslash("/BBS"), "/BBS/");
  EXPECT_EQ(util::WithBackslash("\\BBS\\"), "\\BBS\\");
  EXPECT_EQ(util::WithBackslash("/"), "/");
  // A bare drive stays as it is, since "C:\" would mean the root and not the drive's current
  // directory. "/opt/x:" only ends in a colon and does get its separator.
  EXPECT_EQ(util::WithBackslash("C:"), "C:");
  EXPECT_EQ(util::WithBackslash("/opt/x:"), "/opt/x:/");
  EXPECT_EQ(util::WithBackslash(""), "");
}

TEST(FatalExit, WritesTheLineAndStopsWithTwo) {
  platform::HeadlessBackend backend;
  // Without the stop flag the call returns after writing, so the text can be compared.
  util::FatalExit("oops", false);
  EXPECT_EQ(backend.ConsoleText(), "\r\n  " + Cp("─") + "!" + Cp("─") + "  oops\r\n ");
  try {
    util::FatalExit("again", true);
    // Makes a plain return a failure; without it the test would pass with nothing thrown.
    FAIL() << "FatalExit with stop returned";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.ExitCode(), 2);
  }
}

}  // namespace
