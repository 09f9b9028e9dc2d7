// Who dials after the viewer: the words of --dial-with, the files and command line each
// terminal program is given, and the hand-offs that cannot be done.
#include "app/dial_with.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>

#include "formats/phonebook.h"
#include "platform/terminal_program.h"
#include "support/test_support.h"

namespace {

using app::DialWith;
using testing_support::Cp;

// Takes name and phone in UTF-8 and stores them in code page 866, as the records hold them. The
// default phone has an area code and dashes, so a test can tell the record's text from the number
// dialled.
app::DialledBbs Bbs(const std::string& name, const std::string& phone = "(095) 123-45-67",
                    size_t number = 4) {
  return {testing_support::MakeRecord(Cp(name), Cp(phone)), number};
}

// A command that does not parse fails the test without stopping it, so value_or hands back a
// default DialWith instead of reading an empty optional.
DialWith With(const std::string& command) {
  std::string error;
  const std::optional<DialWith> with = app::ParseDialWith(command, error);
  EXPECT_TRUE(with) << command << ": " << error;
  return with.value_or(DialWith{});
}

TEST(SplitWords, AsAShellSplitsThemWithoutExpandingAnything) {
  using Words = std::vector<std::string>;
  // Adjoining quoted parts make one word: 'it''s' gives its. Within double quotes a backslash
  // escapes a quote or a dollar sign but stays in front of n. An empty pair of quotes is still a
  // word, while an empty command has none.
  const struct {
    const char* command;
    Words words;
  } cases[] = {
      {"minicom -D /dev/ttyUSB0", {"minicom", "-D", "/dev/ttyUSB0"}},
      {"  minicom\t-o  ", {"minicom", "-o"}},
      {"'/opt/my tools/minicom' -D \"/dev/tty S0\"",
       {"/opt/my tools/minicom", "-D", "/dev/tty S0"}},
      {"a\\ b 'it''s' \"say \\\"hi\\\" \\$HOME \\n\"", {"a b", "its", "say \"hi\" $HOME \\n"}},
      {"qodem $(rm -rf ~) ; `id` ~/x *", {"qodem", "$(rm", "-rf", "~)", ";", "`id`", "~/x", "*"}},
      {"x '' \"\"", {"x", "", ""}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const std::optional<Words> words = app::SplitWords(c.command);
    ASSERT_TRUE(words) << c.command;
    EXPECT_EQ(*words, c.words) << c.command;
  }
  // An unclosed quote of either kind, or a final backslash, gives no result rather than the words
  // read so far.
  for (const char* open : {"minicom '-D", "minicom \"-D", "minicom -D\\"})
    EXPECT_FALSE(app::SplitWords(open)) << open;
}

TEST(ParseDialWith, NamesTheWayAndKeepsTheUsersWords) {
  // The word count includes the program itself, so qodem with one option has 2, while stdout and
  // tty keep none. Folders before the program's name do not affect the way chosen.
  const struct {
    const char* command;
    DialWith::Way way;
    size_t words;
  } cases[] = {
      {"stdout", DialWith::Way::kStdout, 0},
      {"tty", DialWith::Way::kTty, 0},
      {"minicom", DialWith::Way::kMinicom, 1},
      {"/usr/local/bin/qodem --xterm", DialWith::Way::kQodem, 2},
      {"'./my syncterm/syncterm' -iC", DialWith::Way::kSyncterm, 2},
  };
  for (const auto& c : cases) {
    const DialWith with = With(c.command);
    EXPECT_EQ(with.way, c.way) << c.command;
    EXPECT_EQ(with.words.size(), c.words) << c.command;
  }
  // The name must match whole (minicomx fails) and be the first word (sh -c minicom fails); stdout
  // and tty take no further words.
  for (const char* bad :
       {"telix", "minicomx", "stdout now", "tty -x", "sh -c minicom", " ", "'minicom"}) {
    std::string error;
    EXPECT_FALSE(app::ParseDialWith(bad, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
    // This one fails on its open quote, not on an unknown program, so its message need not list
    // the programs.
    if (std::string(bad) == "'minicom") continue;
    for (const char* name : {"minicom", "qodem", "syncterm"})
      EXPECT_NE(error.find(name), std::string::npos) << error;
  }
}

// What minicom's runscript (Debian's, beside minicom) sends for a script.
std::string RunscriptSends(const std::string& script_path) {
  // The path stands between single quotes for the shell, so it must not contain one. Error output
  // is dropped to keep it out of the bytes compared.
  FILE* pipe = ::popen(("runscript '" + script_path + "' </dev/null 2>/dev/null").c_str(), "r");
  std::string out;
  char buffer[256];
  for (size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, n);
  if (pipe) ::pclose(pipe);
  return out;
}

TEST(PlanHandOff, MinicomRunsARunscriptThatSendsTheDialCommandExactly) {
  testing_support::TempDir folder;
  const DialWith with = With("minicom -D /dev/ttyUSB0");
  // Quotes, a runscript's own escapes and variables, code page 866 and every control byte.
  std::string keys = "ATZ\rAT\"D\\P$(HOME)^M~" + Cp("Ключ") + "\r";
  // Runs from 1 to 0xFD without the line feed; the four bytes left out (0, line feed, 0xFE and
  // 0xFF) are those the next test expects to be refused.
  for (int c = 1; c < 0xFE; ++c)
    if (c != '\n') keys += static_cast<char>(c);
  keys += keys;  // more than one line of the script
  const app::HandOffPlan plan = app::PlanHandOff(with, keys, Bbs("Nova"), folder.Path(), "/home/u");
  ASSERT_TRUE(plan.refusal.empty()) << plan.refusal;
  ASSERT_EQ(plan.files.size(), 1u);
  const std::string script = folder.File(plan.files[0].name);
  // The user's own options stay in front, and the script follows them.
  EXPECT_EQ(plan.argv, (std::vector<std::string>{"minicom", "-D", "/dev/ttyUSB0", "-S", script}));
  // The plan is checked before this point, so a machine without runscript skips only the sending.
  if (std::system("command -v runscript >/dev/null") != 0)
    GTEST_SKIP() << "runscript (minicom) is not installed";
  testing_support::WriteFile(script, plan.files[0].bytes);
  EXPECT_EQ(RunscriptSends(script), keys);
}

TEST(PlanHandOff, MinicomRefusesWhatItsRunscriptCannotSend) {
  for (const char* bad : {"ATDP\xFF\r", "AT\0DP\r", "ATDP\xFE\r", "ATZ\nDP"}) {
    // The length is explicit because one case holds a zero byte, where a C string would end. Each
    // text must therefore be exactly six bytes long.
    const std::string keys(bad, 6);
    const app::HandOffPlan plan =
        app::PlanHandOff(With("minicom"), keys, Bbs("Nova"), "/f", "/home/u");
    EXPECT_NE(plan.refusal.find("cannot send the byte"), std::string::npos) << plan.refusal;
    EXPECT_TRUE(plan.argv.empty());
  }
}

TEST(PlanHandOff, QodemDialsEntryOneOfItsOwnPhoneBookBesideTheUsersSettings) {
  testing_support::TempDir home, other, folder;
  ::mkdir(home.File(".qodem").c_str(), 0700);
  for (const char* name : {"qodemrc", "modem.cfg", "fonebook.txt"}) {
    testing_support::WriteFile(home.File(".qodem/") + name, "x");
    testing_support::WriteFile(other.File(name), "y");
  }
  // Drops the path's last character, so that the expected links join folder and file name with a
  // single slash.
  const std::string own = other.Path().substr(0, other.Path().size() - 1);
  // The user's folder option is understood as two words, with an equals sign or shortened. It is
  // taken out of the command line and only decides where the links point.
  const struct {
    std::string command;
    std::string settings;  // the folder whose files are linked
    std::vector<std::string> words;
  } cases[] = {
      {"qodem --xterm", home.File(".qodem"), {"qodem", "--xterm"}},
      {"qodem --dotqodem-dir " + own + " --xterm", own, {"qodem", "--xterm"}},
      {"qodem --dotqodem-dir=" + own, own, {"qodem"}},
      {"qodem --dotq " + own, own, {"qodem"}},
  };
  for (const auto& c : cases) {
    const app::HandOffPlan plan = app::PlanHandOff(
        With(c.command), "ATDP1234567\r", Bbs("\"Ключ\" [ANSI] 100%"), folder.Path(), home.Path());
    std::vector<std::string> argv = c.words;
    // The private folder replaces the user's, and entry 1 is the only one in its phone book.
    argv.insert(argv.end(), {"--dotqodem-dir", folder.Path(), "--dial", "1"});
    EXPECT_EQ(plan.argv, argv) << c.command;
    std::map<std::string, std::string> links;
    std::string phonebook;
    // A planned file with link_to is a link, filed under its name; one without it is taken for the
    // phone book.
    for (const app::HandOffFile& f : plan.files)
      (f.link_to.empty() ? phonebook : links[f.name]) = f.link_to.empty() ? f.bytes : f.link_to;
    // The whole map is compared, so the fonebook.txt lying in both settings folders must not be
    // linked.
    EXPECT_EQ(links, (std::map<std::string, std::string>{{"modem.cfg", c.settings + "/modem.cfg"},
                                                         {"qodemrc", c.settings + "/qodemrc"}}))
        << c.command;
    const formats::PhonebookFile read = formats::ReadQodemPhonebook(phonebook);
    ASSERT_EQ(read.pieces.size(), 1u);
    EXPECT_EQ(read.pieces[0].name, "\"Ключ\" [ANSI] 100%");
    // The address is the number as dialled, 1234567, without the area code of the record's (095)
    // 123-45-67. The line breaks in the pattern make it match a whole line.
    EXPECT_NE(phonebook.find("\naddress=1234567\n"), std::string::npos);
    EXPECT_NE(phonebook.find("\nmethod=MODEM\n"), std::string::npos);
    EXPECT_NE(phonebook.find("\ncodepage=CP866\n"), std::string::npos);
  }
}

TEST(PlanHandOff, SynctermDialsItsListEntryByANameItReadsBackAsThatName) {
  // Cyrillic is transliterated, square brackets become round, a colon becomes a dot and @ an
  // underscore. A name starting with a dash, even after spaces, gets BBS in front. The last name
  // is cut to 30 characters, 9 + 1 + 8 + 1 + 11, inside its third word.
  const struct {
    const char* name;
    const char* asked;
  } cases[] = {
      {"Северный Ветер", "Severnyi Veter"},
      {"\"Ключ\" [ANSI] 100%", "\"Kliuch\" (ANSI) 100%"},
      // An address, a connection of another kind or an option on SyncTERM's command line.
      {"shell:rm -rf ~", "shell.rm -rf ~"},
      {"sysop@telnet://evil:23", "sysop_telnet.//evil.23"},
      {"-=Dark Side=-", "BBS -=Dark Side=-"},
      {"  -iX", "BBS -iX"},
      {"Щедрый Хуторок Цветущих Яблонь", "Shchedryi Khutorok Tsvetushchi"},
  };
  for (const auto& c : cases) {
    const app::HandOffPlan plan =
        app::PlanHandOff(With("syncterm -iC"), "ATDP0962317705\r", Bbs(c.name, "(0962) 31-77-05"),
                         "/run/f", "/home/u");
    ASSERT_EQ(plan.files.size(), 1u);
    EXPECT_EQ(plan.argv,
              (std::vector<std::string>{"syncterm", "-iC", "-b/run/f/syncterm.lst", c.asked}))
        << c.name;
    const formats::PhonebookFile read = formats::ReadSynctermDirectory(plan.files[0].bytes);
    ASSERT_EQ(read.pieces.size(), 1u);
    // The entry must read back under the very name given on the command line, or the program would
    // not find it in the list.
    EXPECT_EQ(read.pieces[0].name, c.asked);
    EXPECT_NE(plan.files[0].bytes.find("\tAddress=0962317705\n"), std::string::npos);
    EXPECT_NE(plan.files[0].bytes.find("\tConnectionType=Modem\n"), std::string::npos);
  }
}

TEST(PlanHandOff, ABbsWithoutANumberGoesToMinicomAsPrefixAndSuffixOnly) {
  const app::HandOffPlan minicom =
      app::PlanHandOff(With("minicom"), "ATDP\r", Bbs("Nova", ""), "/f", "/home/u");
  EXPECT_TRUE(minicom.refusal.empty());
  ASSERT_EQ(minicom.files.size(), 1u);
  // The closing \c keeps send from adding a line end of its own, so the ^M is the only carriage
  // return sent.
  EXPECT_EQ(minicom.files[0].bytes, "send \"ATDP^M\\c\"\n");
  for (const char* program : {"qodem", "syncterm"}) {
    // A phone text without digits counts as no number, just like an empty one.
    const app::HandOffPlan plan =
        app::PlanHandOff(With(program), "ATDP\r", Bbs("Nova", "нет"), "/f", "/home/u");
    EXPECT_EQ(plan.refusal, std::string(program) + " cannot dial a BBS without a number");
    EXPECT_TRUE(plan.argv.empty());
    EXPECT_TRUE(plan.files.empty());
  }
}

// The environment's private folder for one test, checked empty at the end.
class RuntimeFolder {
 public:
  RuntimeFolder() {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old) old_ = old;
    // Remembers whether the variable existed at all, since an empty value and an unset one are
    // restored differently. The value is copied beforehand because setenv may invalidate the
    // pointer from getenv.
    had_ = old != nullptr;
    ::setenv("XDG_RUNTIME_DIR", dir_.Path().c_str(), 1);
  }
  // Runs before dir_ is destroyed, so the variable no longer names the folder when that goes away.
  ~RuntimeFolder() {
    if (had_)
      ::setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
  }
  std::vector<std::string> Left() const { return platform::FolderEntries(dir_.Path()); }

 private:
  testing_support::TempDir dir_;
  std::string old_;
  bool had_ = false;
};

TEST(HandOff, WhatCannotBeHandedOnGoesToStandardOutputWithOneLine) {
  RuntimeFolder runtime;
  const std::string keys = "ATDP1234567\r";
  {
    // Forces the refusal so that the result does not depend on the machine's kernel; it is cleared
    // right after the call to leave later hand-offs unaffected.
    platform::SetTerminalTypingRefusalForTests("the kernel lets no program type into a terminal");
    const app::HandOffResult r = app::HandOff(With("tty"), keys, Bbs("Nova"));
    platform::SetTerminalTypingRefusalForTests("");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.message,
              "tty: the kernel lets no program type into a terminal; the dial command is on "
              "standard output");
    EXPECT_EQ(r.output, keys);
  }
  {
    const app::HandOffResult r = app::HandOff(With("syncterm"), "ATDP\r", Bbs("Nova", ""));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(
        r.message,
        "syncterm cannot dial a BBS without a number; the dial command is on standard output");
    EXPECT_EQ(r.output, "ATDP\r");
  }
  {
    // Not installed: the files written for it are gone again.
    const app::HandOffResult r = app::HandOff(With("/nonexistent/qodem"), keys, Bbs("Nova"));
    // 127 is the shell's code for a command not found. Only the start of the message is compared,
    // leaving the reason after the path open.
    EXPECT_EQ(r.exit_code, 127);
    EXPECT_EQ(r.message.rfind("/nonexistent/qodem: ", 0), 0u) << r.message;
    EXPECT_EQ(r.output, keys);
  }
  // Checked once after the three failures, so a file left by one of them would show here.
  EXPECT_EQ(runtime.Left(), std::vector<std::string>{});
  // Chosen by the user, standard output is no failure: the same bytes come back with code 0 and no
  // message.
  const app::HandOffResult r = app::HandOff(With("stdout"), keys, Bbs("Nova"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(r.output, keys);
}

}  // namespace
