// The two files beside the program and the settings record's file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/paths.h"
#include "app/settings.h"
#include "app_fixture.h"

using app_testing::SettingsImage;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Checks which file names BuildPaths settles on beside the program, then how ConfigFile reads and
// writes the settings record on a real disk. A ConfigFile is first attached by Create or Open,
// then used for loads and saves, then closed, after which the tests compare the file's raw bytes.
// Open reports failure by its return value, while LoadConfig and SaveConfig throw
// platform::RuntimeError. The record takes the first 176 bytes; whatever follows them must survive
// a save.
TEST(BuildPaths, FindsBothFilesBesideTheProgramExactlyThenWithoutRegardToCase) {
  struct Case {
    // Only the name counts; no program file is made in the folder.
    const char* program;
    std::vector<const char*> present;  // files in the folder
    // With no match present, the list name in capitals and the program's name with ".CFG" are
    // expected all the same, as the first row shows.
    const char* list;                  // expected names
    const char* settings;
  };
  const Case cases[] = {
      {"zalvor", {}, "RODO_ZEV.DAT", "zalvor.CFG"},
      {"zalvor", {"RODO_ZEV.DAT", "zalvor.CFG"}, "RODO_ZEV.DAT", "zalvor.CFG"},
      {"zalvor", {"rodo_zev.dat", "ZALVOR.cfg"}, "rodo_zev.dat", "ZALVOR.cfg"},
      // An exact match wins over one that differs in case.
      {"zalvor",
       {"rodo_zev.dat", "RODO_ZEV.DAT", "Zalvor.CFG", "zalvor.CFG"},
       "RODO_ZEV.DAT",
       "zalvor.CFG"},
      {"VIEWER", {"Viewer.Cfg"}, "RODO_ZEV.DAT", "Viewer.Cfg"},
      // The name keeps its case and is not cut; an extension is dropped.
      {"Zalvor-BBS-Viewer-Converter", {}, "RODO_ZEV.DAT", "Zalvor-BBS-Viewer-Converter.CFG"},
      {"viewer.bin", {}, "RODO_ZEV.DAT", "viewer.CFG"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // The row with both spellings needs a file system that tells case apart; elsewhere the two
    // names would be one file.
    for (const char* f : c.present) WriteFile(dir.File(f), "x");
    const app::ProgramPaths p = app::BuildPaths(dir.File(c.program));
    EXPECT_EQ(p.DatabasePath, dir.File(c.list)) << c.program;
    EXPECT_EQ(p.ConfigPath, dir.File(c.settings)) << c.program;
  }
}

TEST(BuildPaths, WorksInADirectoryOfAnyLength) {
  TempDir dir;
  std::string deep = dir.Path();
  for (int i = 0; i < 12; ++i) deep += "a-rather-long-folder-name-" + std::to_string(i) + "/";
  std::filesystem::create_directories(deep);
  // Twelve names of 28 or 29 characters with their slashes make 338, before the scratch folder's
  // own path is added.
  ASSERT_GT(deep.size(), 300u);
  // The mixed case forces a search through the deep folder, not just the joining of two strings.
  WriteFile(deep + "rodo_zev.DAT", "x");
  const app::ProgramPaths p = app::BuildPaths(deep + "zalvor");
  EXPECT_EQ(p.DatabasePath, deep + "rodo_zev.DAT");
  EXPECT_EQ(p.ConfigPath, deep + "zalvor.CFG");
}

class ConfigFileTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir_.File("zalvor.CFG"); }
  // Starts from a zeroed record so that the fields not set here have known bytes, since the tests
  // compare all of them. The negative ListTop shows how the sign is stored.
  static app::ConfigRecord Sample() {
    app::ConfigRecord r{};
    r.SenderName.Set("John Doe");
    r.ListCurrent.Set(7);
    r.ListTop.Set(-2);
    r.DialPrefix.Set("ATDP");
    r.DialSuffix.Set("|");
    r.DialPolicy = 3;
    r.InfoKey.Set(0x1C0D);
    r.DialKey.Set(0x1C0A);
    r.ExtendKbdBuffer = 1;
    return r;
  }
  // Takes the record as raw memory, so a comparison covers its whole layout and not only the
  // fields a test names.
  static std::string Bytes(const app::ConfigRecord& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
  }
  TempDir dir_;
};

TEST_F(ConfigFileTest, SaveWritesTheRecordAtTheStartAndLoadReadsItBack) {
  app::ConfigFile f;
  f.Create(Path());
  const app::ConfigRecord r = Sample();
  f.SaveConfig(r);
  f.SaveConfig(r);  // a second save rewrites the same bytes, it does not append
  app::ConfigRecord back;
  // The filler makes any byte that LoadConfig fails to write stand out.
  std::memset(&back, 0xEE, sizeof back);
  f.LoadConfig(back);
  f.Close();
  EXPECT_EQ(Bytes(back), Bytes(r));
  const std::string file = ReadFile(Path());
  // Two saves leave one record; appending would have given 352 bytes.
  ASSERT_EQ(file.size(), 176u);
  EXPECT_EQ(file, Bytes(r));
  // ListCurrent and ListTop are 16-bit words, low byte first: 7 is 07 00 and -2 is FE FF. The
  // length is given because the literal holds a zero byte, which would otherwise end it.
  EXPECT_EQ(file.substr(84, 4), std::string("\x07\x00\xFE\xFF", 4));
}

TEST_F(ConfigFileTest, ALongerFileKeepsItsBytesAfterTheRecord) {
  std::string old(200, '\0');
  // As 7 is odd, all 200 bytes differ, so a shifted or repeated piece cannot pass unnoticed.
  for (size_t i = 0; i < old.size(); ++i) old[i] = static_cast<char>(i * 7 + 1);
  WriteFile(Path(), old);
  app::ConfigFile f;
  ASSERT_EQ(f.Open(Path()), 0);
  app::ConfigRecord r;
  f.LoadConfig(r);
  EXPECT_EQ(Bytes(r), old.substr(0, 176));
  f.SaveConfig(Sample());
  f.Close();
  const std::string now = ReadFile(Path());
  ASSERT_EQ(now.size(), 200u);
  EXPECT_EQ(now.substr(0, 176), Bytes(Sample()));
  // The last 200 - 176 = 24 bytes are not part of the record and stay as they were.
  EXPECT_EQ(now.substr(176), old.substr(176));
}

TEST_F(ConfigFileTest, ASaveReplacesTheFileWholeKeepingItsModeItsTailAndItsLink) {
  // The settings reached through a link, in a folder of their own, 0640, with bytes after the
  // record.
  std::filesystem::create_directory(dir_.File("real"));
  const std::string real = dir_.File("real/settings");
  std::string tail(150000, '\0');  // more than one piece of the copy
  // Without the i / 7 term the pattern would repeat every 256 bytes and could hide a piece copied
  // to the wrong place.
  for (size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<char>(i * 31 + i / 7);
  WriteFile(real, std::string(176, '\x01') + tail);
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  // The target is relative to the link's own folder. A save has to replace the target; renaming
  // onto the link's name would destroy the link.
  ASSERT_EQ(::symlink("real/settings", Path().c_str()), 0);
  struct stat before {};
  ASSERT_EQ(::stat(real.c_str(), &before), 0);
  app::ConfigFile f;
  ASSERT_EQ(f.Open(Path()), 0);
  f.SaveConfig(Sample());
  struct stat after {};
  ASSERT_EQ(::stat(real.c_str(), &after), 0);
  // A new inode number means that another file took over the name.
  EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not renamed over";
  // The new version is the open file from now on: it reads back, and a second save works on it.
  app::ConfigRecord back{};
  f.LoadConfig(back);
  EXPECT_EQ(Bytes(back), Bytes(Sample()));
  f.SaveConfig(Sample());
  f.Close();
  ASSERT_EQ(::stat(real.c_str(), &after), 0);
  // A newly made file does not inherit the old one's mode, so the save must carry 0640 over.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile(real), Bytes(Sample()) + tail);
  EXPECT_TRUE(std::filesystem::is_symlink(Path()));
  // One entry in the folder: neither save left a working file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.File("real")), {}), 1);
}

TEST_F(ConfigFileTest, AShortFileIsReadError100) {
  // An empty file, a single byte, and one byte less than the record.
  for (size_t size : {0, 1, 175}) {
    WriteFile(Path(), std::string(size, 'x'));
    app::ConfigFile f;
    // Open accepts a file of any length; the shortage shows only when the record is read.
    ASSERT_EQ(f.Open(Path()), 0);
    app::ConfigRecord r{};
    try {
      f.LoadConfig(r);
      ADD_FAILURE() << "a file of " << size << " bytes was read";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.Code(), 100) << size;
    }
    f.Close();
    EXPECT_EQ(ReadFile(Path()).size(), size);  // not repaired
  }
}

TEST_F(ConfigFileTest, OpenReportsAMissingFileAndWriteErrorsEndTheProgram) {
  app::ConfigFile f;
  // A missing file is an ordinary answer here, not an exception, and the same object can go on to
  // Create.
  EXPECT_EQ(f.Open(Path()), platform::kFileNotFound);
  f.Create(Path());
  platform::ClearFileFaults();  // the fault counts writes from here
  platform::InjectFileFault({platform::FileOp::kWrite, "zalvor.CFG", 1, ENOSPC, false});
  try {
    f.SaveConfig(Sample());
    ADD_FAILURE() << "a failed write was not reported";
  } catch (const platform::RuntimeError& e) {
    // A full disk comes out as code 101, where the short read above gave 100.
    EXPECT_EQ(e.Code(), 101);
  }
  // The faults are not tied to this ConfigFile, so one left in place could reach later tests.
  platform::ClearFileFaults();
}

}  // namespace
