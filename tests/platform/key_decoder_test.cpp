/*
 * Checks the decoder that turns terminal bytes into 16-bit key words, with the scan code in the
 * high byte and the character in the low one: "a" gives 0x1E61. Bytes go in through Feed with a
 * time in milliseconds, and words come out of Next one at a time, also with a time, so the tests
 * set the clock themselves and need no sleeping. The table tests send each row through a fresh
 * decoder and compare whole key lists. The later tests drive a decoder by hand, because they
 * depend on when bytes arrive, how they are split, or whether a report becomes a signal.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <string>
#include <vector>

namespace {

using platform::KeyDecoder;
using platform::TerminalFamily;

// Every key that the bytes give, read at once and then after the wait for a lone Esc.
std::vector<uint16_t> Decode(const std::string& bytes, TerminalFamily family = TerminalFamily::kXterm) {
  // A new decoder for each call, so no half-read sequence or signal setting carries over from one
  // table row to the next.
  KeyDecoder d(family);
  d.Feed(bytes, 0);
  // The first loop takes what is complete at time 0. The second asks a full second later, well
  // past the 50 ms wait, so a lone Esc or a bare "\x1b[" is settled as well. Rows such as "Alt-[
  // alone" get their key only from that second loop.
  std::vector<uint16_t> keys;
  while (auto k = d.Next(0)) keys.push_back(*k);
  while (auto k = d.Next(1000)) keys.push_back(*k);
  // A deadline means that bytes are still held back. After the long wait there must be none, even
  // for input that gave no key.
  EXPECT_FALSE(d.Deadline().has_value()) << "input left pending";
  return keys;
}

std::string Hex(const std::vector<uint16_t>& keys) {
  std::string s;
  // A 16-bit word is at most four hex digits, so with the space and the terminator six of the
  // eight bytes are used.
  char buf[8];
  for (uint16_t k : keys) {
    std::snprintf(buf, sizeof buf, "%04X ", k);
    s += buf;
  }
  return s;
}

// The bytes are a std::string and not a C string because the input may hold a zero byte, as
// Ctrl-Space does. An empty key list says that the input must be swallowed without giving a key.
struct Case {
  const char* what;
  std::string bytes;
  std::vector<uint16_t> keys;
};

void ExpectCases(const std::vector<Case>& cases, TerminalFamily family = TerminalFamily::kXterm) {
  for (const Case& c : cases) {
    const auto got = Decode(c.bytes, family);
    // Compared as hex text, so that a failure prints the words the way the tables spell them and
    // shows the whole list at once.
    EXPECT_EQ(Hex(got), Hex(c.keys)) << c.what;
  }
}

// Keys that share a scan code differ in the low byte: Enter is 0x1C0D and Ctrl-Enter 0x1C0A, "a"
// is 0x1E61 and Ctrl-A 0x1E01. Both DEL and BS must give the one Backspace word, 0x0E08.
TEST(KeyDecoder, CharactersAndControls) {
  ExpectCases({
      {"a", "a", {0x1E61}},
      {"A", "A", {0x1E41}},
      {"1", "1", {0x0231}},
      {"space", " ", {0x3920}},
      {"main +", "+", {0x0D2B}},
      {"~", "~", {0x297E}},
      {"Enter (CR)", "\r", {0x1C0D}},
      {"Ctrl-Enter (LF)", "\n", {0x1C0A}},
      {"Backspace (DEL)", "\x7f", {0x0E08}},
      {"Backspace (BS)", "\b", {0x0E08}},
      {"Tab", "\t", {0x0F09}},
      {"Ctrl-A", "\x01", {0x1E01}},
      {"Ctrl-Z byte", "\x1a", {0x2C1A}},
      {"Ctrl-Space", std::string(1, '\0'), {0x0300}},
      {"Ctrl-]", "\x1d", {0x1B1D}},
      {"several in one read", "ab\r", {0x1E61, 0x3062, 0x1C0D}},
  });
}

// The input is UTF-8, but the low byte is the letter's code page 866 byte and the high byte is the
// key it sits on. For й that is 0xA9 on the Q key, scan code 0x10, hence 0x10A9. With Alt the
// character becomes zero and only the key is left, 0x1000.
TEST(KeyDecoder, RussianLettersCarryTheirKeysScanCodes) {
  ExpectCases({
      {"й", "й", {0x10A9}},
      {"Й", "Й", {0x1089}},
      {"ф", "ф", {0x1EE4}},
      {"д", "д", {0x26A4}},
      {"ё", "ё", {0x29F1}},
      {"Ё", "Ё", {0x29F0}},
      {"я", "я", {0x2CEF}},
      {"Р", "Р", {0x2390}},
      {"№ (Shift-3)", "№", {0x04FC}},
      {"a word", "Мир", {0x2F8C, 0x30A8, 0x23E0}},
      {"Alt-й", "\x1bй", {0x1000}},
  });
}

// Alt arrives as an Esc before the key's own bytes, so an Esc can be a key, a prefix or the start
// of a sequence. Literals such as "\x1b" "a" are cut in two because a hex escape takes every hex
// digit that follows it, and the "a" would become part of the number.
TEST(KeyDecoder, EscapeAltAndTheLoneEsc) {
  ExpectCases({
      {"lone Esc", "\x1b", {0x011B}},
      {"ESC ESC", "\x1b\x1b", {0x011B, 0x011B}},
      {"ESC then a sequence", "\x1b\x1b[A", {0x011B, 0x4800}},
      {"Alt-a", "\x1b" "a", {0x1E00}},
      {"Alt-A", "\x1b" "A", {0x1E00}},
      {"Alt-1", "\x1b" "1", {0x7800}},
      {"Alt-=", "\x1b=", {0x8300}},
      {"Alt-Enter", "\x1b\r", {0x1C00}},
      {"Alt-Backspace", "\x1b\x7f", {0x0E00}},
      {"Alt-[ alone", "\x1b[", {0x1A00}},
      {"Alt-O alone", "\x1bO", {0x1800}},
      {"Alt-Tab", "\x1b\t", {0xA500}},
  });
}

// Terminals spell one key in several ways, and each spelling must end in the same word: F1 has
// five here, all 0x3B00. The Linux console form "\x1b[[A" has a second bracket that must not be
// taken for the final byte, or the "A" would come out as a typed letter.
TEST(KeyDecoder, FunctionAndCursorKeysOfTheCommonTerminals) {
  ExpectCases({
      {"F1 SS3", "\x1bOP", {0x3B00}},
      {"F2 SS3", "\x1bOQ", {0x3C00}},
      {"F3 SS3", "\x1bOR", {0x3D00}},
      {"F4 SS3", "\x1bOS", {0x3E00}},
      {"F1 rxvt", "\x1b[11~", {0x3B00}},
      {"F3 kitty", "\x1b[13~", {0x3D00}},
      {"F1 kitty", "\x1b[P", {0x3B00}},
      {"F1 Linux console", "\x1b[[A", {0x3B00}},
      {"F5 Linux console", "\x1b[[E", {0x3F00}},
      {"F5", "\x1b[15~", {0x3F00}},
      {"F6", "\x1b[17~", {0x4000}},
      {"F10", "\x1b[21~", {0x4400}},
      {"F11", "\x1b[23~", {0x8500}},
      {"F12", "\x1b[24~", {0x8600}},
      {"Up", "\x1b[A", {0x4800}},
      {"Up DECCKM", "\x1bOA", {0x4800}},
      {"Down", "\x1b[B", {0x5000}},
      {"Right", "\x1b[C", {0x4D00}},
      {"Left", "\x1bOD", {0x4B00}},
      {"Home", "\x1b[H", {0x4700}},
      {"Home SS3", "\x1bOH", {0x4700}},
      {"Home tmux", "\x1b[1~", {0x4700}},
      {"Home rxvt", "\x1b[7~", {0x4700}},
      {"End", "\x1b[F", {0x4F00}},
      {"End tmux", "\x1b[4~", {0x4F00}},
      {"End rxvt", "\x1b[8~", {0x4F00}},
      {"Ins", "\x1b[2~", {0x5200}},
      {"Del", "\x1b[3~", {0x5300}},
      {"PgUp", "\x1b[5~", {0x4900}},
      {"PgDn", "\x1b[6~", {0x5100}},
      {"Shift-Tab", "\x1b[Z", {0x0F00}},
      {"keypad 5", "\x1b[E", {0x4C00}},
  });
}

// The modifier parameter is one more than a sum of bits: Shift 1, Alt 2, Ctrl 4. So 5 is Ctrl, 6
// is Ctrl with Shift, and 7 is Ctrl with Alt. A word can show just one modifier, so Alt goes
// before Ctrl and Ctrl before Shift. Where Shift has no word of its own, as with Up, the plain
// word is given.
TEST(KeyDecoder, ModifiedKeysBecomeThePcsShiftCtrlAltWords) {
  ExpectCases({
      {"Shift-F1", "\x1b[1;2P", {0x5400}},
      {"Ctrl-F1", "\x1b[1;5P", {0x5E00}},
      {"Alt-F1", "\x1b[1;3P", {0x6800}},
      {"Ctrl-Shift-F1: Ctrl wins", "\x1b[1;6P", {0x5E00}},
      {"Alt-Ctrl-F1: Alt wins", "\x1b[1;7P", {0x6800}},
      {"Shift-F1 Konsole", "\x1bO2P", {0x5400}},
      {"Shift-F1 old GNOME", "\x1bO1;2P", {0x5400}},
      {"Shift-F5", "\x1b[15;2~", {0x5800}},
      {"Ctrl-F5", "\x1b[15;5~", {0x6200}},
      {"Alt-F5", "\x1b[15;3~", {0x6C00}},
      {"Shift-F11", "\x1b[23;2~", {0x8700}},
      {"Ctrl-F12", "\x1b[24;5~", {0x8A00}},
      {"Ctrl-Up", "\x1b[1;5A", {0x8D00}},
      {"Shift-Up: the plain word", "\x1b[1;2A", {0x4800}},
      {"Alt-Down", "\x1b[1;3B", {0xA000}},
      {"Ctrl-Home", "\x1b[1;5H", {0x7700}},
      {"Ctrl-End", "\x1b[1;5F", {0x7500}},
      {"Ctrl-PgUp", "\x1b[5;5~", {0x8400}},
      {"Shift-Del", "\x1b[3;2~", {0x5300}},
      {"Ctrl-Left", "\x1b[1;5D", {0x7300}},
  });
}

// The scan code tells the keypad from the main keys: keypad + is 0x4E2B, the main one 0x0D2B.
// Enter is the exception, giving 0x1C0D from both places.
TEST(KeyDecoder, ApplicationKeypad) {
  ExpectCases({
      {"keypad +", "\x1bOk", {0x4E2B}},
      {"keypad -", "\x1bOm", {0x4A2D}},
      {"keypad *", "\x1bOj", {0x372A}},
      {"keypad /", "\x1bOo", {0x352F}},
      {"keypad Enter", "\x1bOM", {0x1C0D}},
      {"keypad 0", "\x1bOp", {0x5230}},
      {"keypad 9", "\x1bOy", {0x4939}},
      {"keypad .", "\x1bOn", {0x532E}},
  });
}

// The same report comes in two forms, "27;modifier;code~" and "code;modifier u", where the code is
// a Unicode number. 1081 is й, so with Ctrl it counts as the Q key and gives 0x1011. The modifier
// 133 is 1 + 4 + 128, Ctrl with NumLock, and the lock must not hide the Ctrl. The ":3" after a
// modifier marks a key release, which must not act as a second press.
TEST(KeyDecoder, ExtendedKeyReports) {
  ExpectCases({
      {"Ctrl-Enter modifyOtherKeys", "\x1b[27;5;13~", {0x1C0A}},
      {"Ctrl-Enter kitty", "\x1b[13;5u", {0x1C0A}},
      {"Enter kitty", "\x1b[13u", {0x1C0D}},
      {"Shift-Enter", "\x1b[13;2u", {0x1C0D}},
      {"Esc kitty", "\x1b[27u", {0x011B}},
      {"Tab kitty", "\x1b[9u", {0x0F09}},
      {"Ctrl-Tab", "\x1b[9;5u", {0x9400}},
      {"Ctrl-Backspace", "\x1b[127;5u", {0x0E7F}},
      {"Ctrl-a", "\x1b[97;5u", {0x1E01}},
      {"Ctrl-Shift-A (tmux)", "\x1b[65;6u", {0x1E01}},
      {"Alt-a", "\x1b[97;3u", {0x1E00}},
      {"Shift-a", "\x1b[97;2u", {0x1E41}},
      {"Alt-1", "\x1b[49;3u", {0x7800}},
      {"Ctrl-й: the Q key", "\x1b[1081;5u", {0x1011}},
      {"Alt-ф: the A key", "\x1b[1092;3u", {0x1E00}},
      {"й reported", "\x1b[1081u", {0x10A9}},
      {"keypad + kitty", "\x1b[57413u", {0x4E2B}},
      {"keypad Enter kitty", "\x1b[57414u", {0x1C0D}},
      {"keypad 0 kitty", "\x1b[57399u", {0x5230}},
      {"keypad Up kitty", "\x1b[57419u", {0x4800}},
      {"Ctrl-a modifyOtherKeys", "\x1b[27;5;97~", {0x1E01}},
      {"Ctrl-a with NumLock on", "\x1b[97;133u", {0x1E01}},
      {"release of a key", "\x1b[97;5:3u", {}},
      {"Ctrl-1: no word", "\x1b[49;5u", {}},
      {"F13 kitty: no word", "\x1b[57376u", {}},
      {"left Shift alone", "\x1b[57441;2u", {}},
  });
}

// Dropping must end exactly at the right byte: too early and the tail turns into typed letters,
// too late and the next real key is lost. That is why several rows put an "a" or "x" behind the
// bad input. An Esc or a control character inside a sequence abandons it and is then decoded
// itself, so "\x1b[12\ra" gives Enter and "a".
TEST(KeyDecoder, WhatIsNotUnderstoodIsDroppedWhole) {
  ExpectCases({
      {"unknown final", "\x1b[99X", {}},
      {"unknown, then a key", "\x1b[5;5;5Wa", {0x1E61}},
      {"private parameters", "\x1b[?1;2c", {}},
      {"intermediate byte", "\x1b[1 q", {}},
      {"paste marker", "\x1b[200~", {}},
      {"unknown SS3", "\x1bOX", {}},
      {"mouse report prefix", "\x1b[M", {}},
      {"ESC inside restarts", "\x1b[1;\x1b[B", {0x5000}},
      {"control inside restarts", "\x1b[12\ra", {0x1C0D, 0x1E61}},
      {"a character code page 866 lacks", "é", {}},
      {"a CJK character", "中a", {0x1E61}},
      {"a stray continuation byte", "\x80" "a", {0x1E61}},
      {"a broken UTF-8 lead", "\xd0" "a", {0x1E61}},
      {"an overlong form", "\xc0\xaf", {}},
      {"a lone ESC-[ [ with junk", "\x1b[[z", {}},
      {"Ctrl-Alt-letter", "\x1b\x01", {}},
      {"a glyph of the control range is text, not a control", "☺", {}},
      {"an overlong sequence and its tail", "\x1b[" + std::string(100, '1') + "Ax", {0x2D78}},
      {"a mix", "a\x1b[Bб\x1b[99Xz", {0x1E61, 0x5000, 0x33A1, 0x2C7A}},
  });
}

// The same bytes mean different keys on different terminals, so the family has to be known
// beforehand. "\x1bOR" is F3 by default but keypad * on the Linux console, and "\x1b[25~" is
// Shift-F1 there but Shift-F3 on rxvt.
TEST(KeyDecoder, FamiliesWhoseSequencesClash) {
  ExpectCases({
      {"keypad + Linux console", "\x1bOl", {0x4E2B}},
      {"keypad - Linux console", "\x1bOS", {0x4A2D}},
      {"keypad * Linux console", "\x1bOR", {0x372A}},
      {"keypad / Linux console", "\x1bOQ", {0x352F}},
      {"F1 stays F1", "\x1bOP", {0x3B00}},
      {"Shift-Tab Linux console", "\x1b\t", {0x0F00}},
      {"Shift-F1 Linux console", "\x1b[25~", {0x5400}},
      {"Shift-F8 Linux console", "\x1b[34~", {0x5B00}},
  }, TerminalFamily::kLinuxConsole);
  // Here the final byte carries the modifier in place of a parameter: "$" is Shift, "^" Ctrl and
  // "@" both, where Ctrl wins again. For arrows a small letter does the same job.
  ExpectCases({
      {"Shift-F3 rxvt", "\x1b[25~", {0x5600}},
      {"Shift-F10 rxvt", "\x1b[34~", {0x5D00}},
      {"Shift-Ins rxvt", "\x1b[2$", {0x5200}},
      {"Ctrl-F1 rxvt", "\x1b[11^", {0x5E00}},
      {"Ctrl-Shift-F11 rxvt", "\x1b[23@", {0x8900}},
      {"Ctrl-Home rxvt", "\x1b[7^", {0x7700}},
      {"Shift-Up rxvt", "\x1b[a", {0x4800}},
      {"Ctrl-Up rxvt", "\x1bOa", {0x8D00}},
  }, TerminalFamily::kRxvt);
  // An empty name must give a usable family too, and it is the one that Decode takes by default.
  EXPECT_EQ(platform::FamilyOfTerm("linux"), TerminalFamily::kLinuxConsole);
  EXPECT_EQ(platform::FamilyOfTerm("rxvt-unicode-256color"), TerminalFamily::kRxvt);
  EXPECT_EQ(platform::FamilyOfTerm("xterm-256color"), TerminalFamily::kXterm);
  EXPECT_EQ(platform::FamilyOfTerm(""), TerminalFamily::kXterm);
}

TEST(KeyDecoder, ALoneEscWaitsFiftyMilliseconds) {
  KeyDecoder d;
  d.Feed(0x1B, 1000);
  EXPECT_FALSE(d.Next(1000));
  ASSERT_TRUE(d.Deadline());
  EXPECT_EQ(*d.Deadline(), 1050);
  EXPECT_FALSE(d.Next(1049)) << "49 ms: no Esc yet";
  // The Esc is handed out once: afterwards there is no deadline, and a much later call gives
  // nothing.
  EXPECT_EQ(d.Next(1050), 0x011B) << "50 ms: Esc";
  EXPECT_FALSE(d.Deadline());
  EXPECT_FALSE(d.Next(5000));
}

TEST(KeyDecoder, ASplitSequenceIsJoinedWithinTheWait) {
  KeyDecoder d;
  d.Feed("\x1b[1;", 0);
  EXPECT_FALSE(d.Next(40));
  // The deadline moves from 50 to 95, so the call at 90 still finds the sequence open, and the "A"
  // at 94 completes Ctrl-Up although 94 ms have passed since the Esc.
  d.Feed("5", 45);  // the wait runs from the last byte
  EXPECT_FALSE(d.Next(90));
  d.Feed("A", 94);
  EXPECT_EQ(d.Next(94), 0x8D00);

  // An unfinished UTF-8 character is held under the same wait as an escape sequence.
  d.Feed("\xd0", 200);  // half a Cyrillic letter
  EXPECT_FALSE(d.Next(210));
  d.Feed("\xb9", 230);
  EXPECT_EQ(d.Next(230), 0x10A9);
}

TEST(KeyDecoder, APauseSettlesWhatCameBefore) {
  // Esc, and 60 ms later "[A" typed: an Esc, then the two characters.
  KeyDecoder d;
  d.Feed(0x1B, 0);
  // No key was asked for during the pause, so Feed itself has to compare the times and settle the
  // old Esc before it adds the new bytes. Otherwise the three bytes would join into Up.
  d.Feed("[A", 60);
  EXPECT_EQ(d.Next(60), 0x011B);
  EXPECT_EQ(d.Next(60), 0x1A5B);
  EXPECT_EQ(d.Next(60), 0x1E41);
  // An incomplete sequence or character that is never finished is dropped.
  d.Feed("\x1b[1;5", 100);
  // At 149 the sequence is merely unfinished, at 150 it is thrown away. Both calls return nothing,
  // and it is the deadline checked next that shows the bytes are gone.
  EXPECT_FALSE(d.Next(149));
  EXPECT_FALSE(d.Next(150));
  EXPECT_FALSE(d.Deadline());
  d.Feed("\xd1", 200);
  EXPECT_FALSE(d.Next(260));
  EXPECT_FALSE(d.Deadline());
  d.Feed("x", 300);
  EXPECT_EQ(d.Next(300), 0x2D78);
}

// The wait at its edge, both where a byte arrives after a pause (Feed) and where the program
// asks for a key after one (Next): a pause of the whole wait settles, a millisecond less does not.
TEST(KeyDecoder, TheWaitEndsAtExactlyFiftyMilliseconds) {
  struct Gap {
    int64_t ms;
    bool settles;
  };
  for (const Gap gap : {Gap{49, false}, Gap{50, true}, Gap{51, true}}) {
    SCOPED_TRACE(testing::Message() << gap.ms << " ms");
    // Esc, then "[A" after the pause: Up within the wait, else Esc and the two characters.
    KeyDecoder fed;
    fed.Feed(0x1B, 1000);
    fed.Feed("[A", 1000 + gap.ms);
    std::vector<uint16_t> keys;
    while (auto k = fed.Next(1000 + gap.ms)) keys.push_back(*k);
    const std::vector<uint16_t> expected =
        gap.settles ? std::vector<uint16_t>{0x011B, 0x1A5B, 0x1E41} : std::vector<uint16_t>{0x4800};
    EXPECT_EQ(Hex(keys), Hex(expected)) << "Feed";

    // Esc alone, and a key asked for after the pause.
    KeyDecoder asked;
    asked.Feed(0x1B, 1000);
    const auto key = asked.Next(1000 + gap.ms);
    // Zero stands for "no key" here; it cannot be mistaken for one, since no word expected in
    // these tests is zero.
    EXPECT_EQ(key.value_or(0), gap.settles ? 0x011B : 0) << "Next";

    // Half a sequence, asked for after the pause: dropped once the wait is over.
    KeyDecoder half;
    half.Feed("\x1b[1;", 1000);
    EXPECT_FALSE(half.Next(1000 + gap.ms));
    // Next returns nothing on both sides of the edge, so only the deadline tells held bytes from
    // dropped ones.
    EXPECT_EQ(half.Deadline().has_value(), !gap.settles) << "Next, half a sequence";
  }
}

// The decoder has to remember between reads that it is skipping. If it forgot, the "1;2;3A" of the
// second read would come out as six typed characters, when only the "x" behind the final "A" is a
// key.
TEST(KeyDecoder, AnOverlongSequenceSplitOverReadsIsDroppedToItsFinalByte) {
  KeyDecoder d;
  d.Feed("\x1b[" + std::string(60, '1'), 0);
  EXPECT_FALSE(d.Next(0));
  d.Feed("1;2;3A" "x", 10);
  EXPECT_EQ(d.Next(10), 0x2D78);
  EXPECT_FALSE(d.Next(1000));
}

// Random input, from terminal-like fragments and raw bytes: however it is split into reads
// (within the wait), the keys are the same, nothing stays pending, and every word is one the
// PC's keyboard gives (a character without a scan code only from code page 866's upper half).
TEST(KeyDecoder, RandomInputDecodesTheSameHoweverItIsSplit) {
  static const char* kFragments[] = {"\x1b", "[", "O", "1", ";", "5", "~", "u", "A", "P", "M", "k",
                                     "й", "\xd0", "\xb9", "\x80", "\xff", "\r", "\n", "\x7f", "a",
                                     "?", " ", "27", "13", "$", "^", "\x1b[", "\x1bO"};
  // The fixed seed repeats the same inputs on each run, so the round number in a failure message
  // is enough to find the input again.
  std::mt19937 rng(16);
  for (int round = 0; round < 2000; ++round) {
    std::string input;
    const int parts = 1 + static_cast<int>(rng() % 12);
    for (int k = 0; k < parts; ++k) {
      if (rng() % 5 == 0) input += static_cast<char>(rng() % 256);
      else input += kFragments[rng() % (sizeof kFragments / sizeof *kFragments)];
    }
    const auto whole = Decode(input);
    KeyDecoder d;
    std::vector<uint16_t> split;
    for (char c : input) {
      // Each byte is fed at time 0, so no pause ever settles anything and just the splitting is
      // tested. Asking for keys after about half of the bytes also makes Next meet sequences that
      // are still open.
      d.Feed(static_cast<uint8_t>(c), 0);
      if (rng() % 2) while (auto k = d.Next(0)) split.push_back(*k);
    }
    while (auto k = d.Next(0)) split.push_back(*k);
    while (auto k = d.Next(100)) split.push_back(*k);
    ASSERT_EQ(Hex(split), Hex(whole)) << "input of " << input.size() << " bytes, round " << round;
    ASSERT_FALSE(d.Deadline());
    for (uint16_t k : whole) {
      // The highest scan code in the tables above is Alt-Tab's 0xA5, so the limit of 0xA6 catches
      // a word built from a wrong table entry or a stray parameter.
      const int scan = k >> 8, ch = k & 0xFF;
      ASSERT_TRUE(scan != 0 || ch >= 0x80) << std::hex << k;
      ASSERT_LE(scan, 0xA6) << std::hex << k;
    }
  }
}

// A terminal that reports Ctrl-C as a sequence no longer sends the byte 0x03, so the decoder has
// to find the signal itself. The control character is the low five bits of the code: 99 gives
// 0x03, 92 gives 0x1C and 122 gives 0x1A, matching the three characters set here in the order
// interrupt, quit, suspend.
TEST(KeyDecoder, ReportedSignalKeysStaySignals) {
  KeyDecoder d;
  d.SetSignalChars(0x03, 0x1C, 0x1A);
  const struct {
    const char* bytes;
    int signal;
  } cases[] = {
      {"\x1b[99;5u", SIGINT},
      {"\x1b[27;5;99~", SIGINT},
      {"\x1b[92;5u", SIGQUIT},
      {"\x1b[122;5u", SIGTSTP},
  };
  for (const auto& c : cases) {
    d.Feed(c.bytes, 0);
    // The report must not come out as a key as well. The message starts one byte in, to keep the
    // raw Esc out of the test's output.
    EXPECT_FALSE(d.Next(0)) << c.bytes + 1;
    EXPECT_EQ(d.TakeSignal(), c.signal) << c.bytes + 1;
    // Taking the signal clears it, so one key press cannot raise it twice.
    EXPECT_EQ(d.TakeSignal(), 0);
  }
  d.Feed("\x1b[97;5u", 0);
  EXPECT_EQ(d.Next(0), 0x1E01);
  EXPECT_EQ(d.TakeSignal(), 0);
  // With no interrupt character the report is an ordinary key.
  d.SetSignalChars(0, 0, 0);
  d.Feed("\x1b[99;5u", 0);
  EXPECT_EQ(d.Next(0), 0x2E03);
}

}  // namespace
