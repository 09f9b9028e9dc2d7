// The command line and the places the program finds its list and settings in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/options.h"
#include "app/paths.h"
#include "support/test_support.h"

using testing_support::TempDir;
using testing_support::WriteFile;
using Action = app::Options::Action;

namespace {

// Checks how the command line becomes an app::Options and how the list and settings paths are then
// chosen. The parser cases are tables: each row is put after a program name, passed to
// ParseOptions and compared field by field. One test runs the built program through the shell,
// because a failing standard output can only be seen from outside. The search tests give
// FindProgramFiles a scratch folder tree, with environment and write permission supplied by
// lambdas, so the real home and variables play no part. Within one search test the files and
// variables pile up, so the order of its steps matters.
TEST(ParseOptions, TakesTheLinuxOptionsAndLeavesEveryOtherArgumentInItsOrder) {
  struct Case {
    std::vector<const char*> words;  // after argument 0
    Action action;
    std::string list, settings_file;
    std::vector<std::string> args;
    // Compared for every row, so an accepted line must leave it empty.
    std::string error;
  };
  const Case cases[] = {
      {{}, Action::kRun, "", "", {}, ""},
      {{"CONFIG"}, Action::kRun, "", "", {"CONFIG"}, ""},
      {{"--list", "a.dat", "CONFIG"}, Action::kRun, "a.dat", "", {"CONFIG"}, ""},
      {{"--config-file=x.cfg", "--list", "l"}, Action::kRun, "l", "x.cfg", {}, ""},
      {{"--charset", "KOI8-R", "x"}, Action::kRun, "", "", {"x"}, ""},
      // Single-dash words and words after "--" are arguments, as the program has always taken them.
      {{"-h", "/CONFIG", "--", "--help"}, Action::kRun, "", "", {"-h", "/CONFIG", "--help"}, ""},
      {{"--help", "--bogus"}, Action::kHelp, "", "", {}, ""},
      {{"CONFIG", "--version"}, Action::kVersion, "", "", {}, ""},
      {{"--bogus"}, Action::kError, "", "", {}, "unknown option '--bogus'"},
      {{"--list"}, Action::kError, "", "", {}, "option '--list' needs a value"},
      {{"--list="}, Action::kError, "", "", {}, "option '--list' needs a value"},
      {{"--lis", "x"}, Action::kError, "", "", {}, "unknown option '--lis'"},
  };
  for (const Case& c : cases) {
    // Argument 0 goes in first and must not come back in args. The vector has no null pointer at
    // its end, so the parser has to stop by the count, as with a lone "--list" whose value is
    // missing.
    std::vector<const char*> argv = {"zalvor"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    const app::Options o = app::ParseOptions(static_cast<int>(argv.size()), argv.data());
    const std::string what = c.words.empty() ? "(none)" : c.words[0];
    EXPECT_EQ(o.action, c.action) << what;
    EXPECT_EQ(o.error, c.error) << what;
    // For help, version and errors only the action and the message are fixed; what the other
    // fields hold then is left open.
    if (c.action != Action::kRun) continue;
    EXPECT_EQ(o.list, c.list) << what;
    EXPECT_EQ(o.settings_file, c.settings_file) << what;
    EXPECT_EQ(o.args, c.args) << what;
  }
}

TEST(ParseOptions, TakesTheOptionsOfANodelistAsTheList) {
  struct Case {
    std::vector<const char*> words;
    std::string error;
    // In minutes, with the sign applied to the whole: "-05:00" gives -(5 * 60) = -300 and "+0330"
    // gives 3 * 60 + 30 = 210.
    int offset = 0;
    // Repeated options add up in the order given, and a value given twice is kept once: "--zone 1
    // --zone 1" yields {1}.
    std::vector<uint32_t> zones, nets;
  };
  const std::vector<Case> cases = {
      {{"--list", "NODELIST.122", "--zone", "2", "--net=5020", "--net", "5030", "--utc-offset",
        "-05:00"},
       "",
       -300,
       {2},
       {5020, 5030}},
      {{"--utc-offset=+0330", "--zone", "1", "--zone", "1"}, "", 210, {1}, {}},
      {{"--zone", "0"},
       "option '--zone' must be a whole number from 1 to 32767, not '0'",
       0,
       {},
       {}},
      {{"--net", "x"}, "option '--net' must be a whole number from 1 to 32767, not 'x'", 0, {}, {}},
      {{"--utc-offset", "3h"},
       "--utc-offset must be an offset from UTC from -12:00 to +14:00 (such as +03:00), not '3h'",
       0,
       {},
       {}},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"zalvor"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    const app::Options o = app::ParseOptions(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(o.error, c.error) << c.words[0];
    // A refused line has only its message checked, not the half-filled nodelist fields.
    if (!c.error.empty()) continue;
    EXPECT_TRUE(o.nodelist_options);
    EXPECT_EQ(o.nodelist.utc_offset, c.offset);
    EXPECT_EQ(o.nodelist.zones, c.zones);
    EXPECT_EQ(o.nodelist.nets, c.nets);
  }
  // Without any such option the flag stays false. The temporary vector lives until the end of the
  // full expression, so its pointer is valid during the call.
  EXPECT_FALSE(app::ParseOptions(1, std::vector<const char*>{"zalvor"}.data()).nodelist_options);
}

TEST(ParseOptions, HelpAndVersionThatStandardOutputDoesNotTakeAreSaid) {
  testing_support::TempDir dir;
  const std::string err = dir.File("err");
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    // Every write to /dev/full fails with ENOSPC, which stands for a full disk; the message goes
    // to a file so that it can be compared whole.
    const std::string command = testing_support::BuildDir() + "/zalvor " + option + " >/dev/full 2>'" + err + "'";
    // std::system returns a wait status, from which the exit code has to be taken out.
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
    EXPECT_EQ(testing_support::ReadFile(err), "zalvor: standard output: No space left on device\n");
  }
}

TEST(ParseOptions, TheUsageNamesEveryOption) {
  for (const char* option :
       {"--charset NAME", "--list FILE", "--config-file FILE", "--utc-offset ±HH:MM", "--zone Z",
        "--region R", "--net N", "--dial-with COMMAND", "--help", "--version", "CONFIG"})
    EXPECT_NE(app::UsageText().find(option), std::string::npos) << option;
  // rfind with position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(app::VersionText().rfind("zalvor ", 0), 0u);
}

// A machine of folders: home, the data folders, a program folder, each under one scratch root.
class FileSearchTest : public ::testing::Test {
 protected:
  // Only home and usr/bin exist at first; Put makes any other folder when a file needs it.
  FileSearchTest() {
    env_["HOME"] = root_.File("home");
    std::filesystem::create_directories(root_.File("home"));
    std::filesystem::create_directories(root_.File("usr/bin"));
  }
  // No file is made under this name: the search works from the path alone.
  std::string Program() const { return root_.File("usr/bin/zalvor"); }
  void Put(const std::string& rel) {
    std::filesystem::create_directories(std::filesystem::path(root_.File(rel)).parent_path());
    WriteFile(root_.File(rel), "x");
  }
  // Empty arguments stand for options not given. Each call searches afresh with the present env_
  // and flag, so a test can change them between calls.
  app::ProgramPaths Find(const std::string& list = "", const std::string& config = "") {
    // An unset variable reads as an empty string, so the search cannot tell unset from empty.
    app::Surroundings around{[this](const char* name) {
                               auto it = env_.find(name);
                               return it == env_.end() ? std::string() : it->second;
                             },
                             [this](const std::string&) { return program_folder_writable_; }};
    return app::FindProgramFiles(Program(), list, config, around);
  }
  TempDir root_;
  std::map<std::string, std::string> env_;
  // A flag in place of real folder permissions, which would not hold back a test run as root.
  bool program_folder_writable_ = true;
};

TEST_F(FileSearchTest, TheListIsLookedForInItsPlacesInOrder) {
  // The relative entry must be skipped, and the slash ending "d2/" must not be doubled in the
  // resulting path.
  env_["XDG_DATA_DIRS"] = root_.File("d1") + ":relative/ignored:" + root_.File("d2/");
  const std::vector<std::string> all = {
      root_.File("usr/bin/RODO_ZEV.DAT"), root_.File("home/.local/share/zalvor/RODO_ZEV.DAT"),
      root_.File("d1/zalvor/RODO_ZEV.DAT"), root_.File("d2/zalvor/RODO_ZEV.DAT"),
      root_.File("usr/share/zalvor/RODO_ZEV.DAT")};
  // Nothing anywhere: every place is named, in order.
  app::ProgramPaths p = Find();
  EXPECT_FALSE(p.ListFound);
  EXPECT_EQ(p.ListPlaces, all);
  // Each place found stops the search; the first one present wins.
  for (size_t i = all.size(); i-- > 0;) {
    // The loop goes from the last place to the first and leaves the files there, so at i = 2 the
    // list lies in places 2, 3 and 4. Place 2 must win, and ListPlaces must hold just the three
    // names tried up to it.
    Put(all[i].substr(root_.Path().size()));
    p = Find();
    EXPECT_TRUE(p.ListFound) << i;
    EXPECT_EQ(p.DatabasePath, all[i]);
    EXPECT_EQ(p.ListPlaces,
              std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(i) + 1));
  }
  // $XDG_DATA_HOME in place of ~/.local/share.
  std::filesystem::remove(all[0]);
  // The list in home/.local/share is still there from the loop, so it would be found if this
  // variable did not come before it.
  env_["XDG_DATA_HOME"] = root_.File("data-home");
  Put("data-home/zalvor/RODO_ZEV.DAT");
  EXPECT_EQ(Find().DatabasePath, root_.File("data-home/zalvor/RODO_ZEV.DAT"));
  // --list: that file alone, found or not.
  p = Find(root_.File("elsewhere.dat"));
  // Other places still hold a list, yet a named file that is missing does not fall back to them.
  EXPECT_FALSE(p.ListFound);
  EXPECT_EQ(p.ListPlaces, std::vector<std::string>{root_.File("elsewhere.dat")});
}

TEST_F(FileSearchTest, TheSettingsStayBesideAPortableCopyAndGoToTheConfigFolderOtherwise) {
  const std::string beside = root_.File("usr/bin/zalvor.CFG");
  const std::string home_config = root_.File("home/.config/zalvor/zalvor.CFG");
  Put("usr/share/zalvor/RODO_ZEV.DAT");
  // The list installed elsewhere: the user's configuration folder, made on the first start.
  app::ProgramPaths p = Find();
  EXPECT_EQ(p.ConfigPath, home_config);
  // SettingsFolder is filled, with a slash at its end, when the user's configuration folder is
  // chosen; it is empty for settings beside the program or named by an option.
  EXPECT_EQ(p.SettingsFolder, root_.File("home/.config/zalvor/"));
  // A portable copy: beside it while the folder can be written...
  Put("usr/bin/RODO_ZEV.DAT");
  // The program's folder is searched first, so this list now hides the one in usr/share.
  p = Find();
  EXPECT_EQ(p.ConfigPath, beside);
  EXPECT_EQ(p.SettingsFolder, "");
  // ...and when it cannot, only if the settings file is already there.
  program_folder_writable_ = false;
  EXPECT_EQ(Find().ConfigPath, home_config);
  Put("usr/bin/zalvor.CFG");
  EXPECT_EQ(Find().ConfigPath, beside);
  // A list named on the command line is not the portable copy's.
  EXPECT_EQ(Find(root_.File("usr/bin/RODO_ZEV.DAT")).ConfigPath, home_config);
  // $XDG_CONFIG_HOME (absolute only) and --config-file.
  env_["XDG_CONFIG_HOME"] = "relative";
  // Any --list will do here: without it the portable copy's settings in usr/bin would be chosen
  // and the variable would not show. A relative value is passed over in favour of ~/.config.
  EXPECT_EQ(Find("x").ConfigPath, home_config);
  env_["XDG_CONFIG_HOME"] = root_.File("cfg");
  EXPECT_EQ(Find("x").ConfigPath, root_.File("cfg/zalvor/zalvor.CFG"));
  // The option wins even over the portable copy's settings, and its relative path is kept as
  // given.
  EXPECT_EQ(Find("", "my.cfg").ConfigPath, "my.cfg");
  EXPECT_EQ(Find("", "my.cfg").SettingsFolder, "");
}

}  // namespace
