// File faults through the whole program: the list, the settings file and every export file
// fail at each of their operations (open, create, seek, read, write, close; an error number or
// a short transfer), at the moment the program really does that operation. Each fault ends the
// program as it should (the refusal with exit 2, or "Runtime error N" with the DOS number),
// the end travels to the top, and no file but the one at fault is touched. And the order of
// the calls that bring each of the user's files to the disk when nothing fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/file_faults.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/keyboard_buffer.h"
#include "platform/program.h"
#include "support/list_tool.h"
#include "support/test_support.h"
#include "tools/tool_run.h"
#include "tui/screen.h"

namespace {

using platform::FileOp;
using namespace tui::keys;
using testing_support::MakeRecord;
using testing_support::TempDir;

constexpr int32_t k1Mar1996 = 2450144;
constexpr int kRecords = 400;  // enough for the plain-text table to fill its buffer more than once

// Every file under a folder, by name relative to it, with its bytes.
using Snapshot = std::map<std::string, std::string>;
Snapshot Take(const std::string& folder) {
  Snapshot s;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
    if (e.is_regular_file())
      s[std::filesystem::relative(e.path(), folder).string()] = testing_support::ReadFile(e.path().string());
  return s;
}

// The settings as the wizard leaves them with every default accepted.
std::string DefaultSettings() {
  std::string s(176, '\0');
  auto text = [&](size_t at, const std::string& t) {
    s[at] = static_cast<char>(t.size());
    s.replace(at + 1, t.size(), t);
  };
  text(1, "John Doe");
  text(32, "SysOp");
  text(63, "-1:-1/-1.-1");
  s[84] = 1;
  s[86] = 1;
  text(88, "ATDP");
  text(129, "|");
  s[170] = 3;
  s[171] = 0x0D, s[172] = 0x1C, s[173] = 0x0A, s[174] = 0x1C, s[175] = 1;
  return s;
}

const std::vector<uint16_t> kWizardDefaults = {Enter, Enter, Enter, Enter, Enter, Enter,
                                               Enter, Enter, Esc,   Esc,   Enter};

// One run of the program in a fresh program folder (the list and, unless asked otherwise, the
// default settings) with a fresh current folder for the exports.
class Machine {
 public:
  explicit Machine(bool with_settings) {
    std::vector<db::BbsRecord> records;
    for (int i = 1; i <= kRecords; ++i) records.push_back(MakeRecord("BBS " + std::to_string(i)));
    testing_support::WriteList(program_.File("RODO_ZEV.DAT"), k1Mar1996, records);
    if (with_settings) testing_support::WriteFile(program_.File("zalvor.CFG"), DefaultSettings());
    char cwd[4096];
    old_cwd_ = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
    if (::chdir(work_.Path().c_str()) != 0) ADD_FAILURE() << "chdir";
    platform::SetExecutablePathForTests(program_.File("zalvor"));
    platform::TheMachine().Reset();
  }
  ~Machine() {
    platform::TheMachine().Reset();
    platform::SetExecutablePathForTests("");
    if (::chdir(old_cwd_.c_str()) != 0) ADD_FAILURE() << "chdir back";
  }

  // Runs the program over the keys. hook runs before each key is handed out, with the number
  // of keys read so far.
  int Run(const std::vector<uint16_t>& keys, const std::function<void(int)>& hook) {
    for (uint16_t k : keys) backend_.PushKey(k);
    backend_.OnReadKey([&] { hook(backend_.KeysRead()); });
    std::string program = program_.File("zalvor");
    char* argv[] = {program.data(), nullptr};
    try {
      return app::Run(1, argv);
    } catch (const platform::ProgramEnd& end) {
      ended_ = true;
      end_text_ = end.ConsoleText();
      keep_frame_ = end.KeepFrame();
      return end.ExitCode();
    }
  }

  Snapshot Files() const {
    Snapshot s;
    for (auto& [name, bytes] : Take(program_.Path())) s["program/" + name] = bytes;
    for (auto& [name, bytes] : Take(work_.Path())) s["work/" + name] = bytes;
    return s;
  }

  platform::HeadlessBackend backend_;
  TempDir program_, work_;
  std::string old_cwd_;
  bool ended_ = false;
  bool keep_frame_ = false;
  std::string end_text_;
};

struct FaultCase {
  const char* name;
  std::vector<uint16_t> keys;
  FileOp op;
  const char* file;  // the file at fault, as a name in the program's or the current folder
  // The operation that fails: the first of its kind on that file from the moment the key at
  // this index is read (-1: from the start), once `skip` operations of that kind (on any file)
  // have passed.
  int after_key;
  int skip;
  int error;
  bool short_transfer;
  int exit_code;
  bool with_settings = true;
  std::vector<std::string> may_change = {};  // files the run may leave changed or new
  bool open_fails_too = false;               // the file's open fails as well, with the same error
  // The line on the normal screen after the terminal is given back, with the system's reason,
  // in place of "Runtime error N" below the last frame; no key is read before it.
  const char* says = nullptr;
};

std::string Name(FileOp op) {
  switch (op) {
    case FileOp::kOpen: return "open";
    case FileOp::kCreate: return "create";
    case FileOp::kSeek: return "seek";
    case FileOp::kRead: return "read";
    case FileOp::kWrite: return "write";
    case FileOp::kClose: return "close";
  }
  return "?";
}

const std::vector<uint16_t> kBrowse = {Down, Esc};
const std::vector<uint16_t> kTerminate = {F2, Enter, Esc, Esc};                  // menu entry 1
const std::vector<uint16_t> kTelemate = {F2, Down, Down, Enter, Esc, Esc};       // entry 3
const std::vector<uint16_t> kTextTable = {F2, End, Enter, Esc, Esc};             // entry 6
const std::vector<uint16_t> kMbList = {F2, Down, Down, Down, Enter, Esc, Esc};   // entry 4
const std::vector<uint16_t> kBoardList = {F2, End, Up, Enter, Esc, Esc};         // entry 5

std::vector<uint16_t> Concat(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<FaultCase>& Cases() {
  static const std::vector<FaultCase> cases = {
      // The list: a refusal while it is opened, a run-time error once it is in use.
      {"ListMissing", kBrowse, FileOp::kOpen, "RODO_ZEV.DAT", -1, 0, ENOENT, false, 2},
      {"ListAccessDenied", kBrowse, FileOp::kOpen, "RODO_ZEV.DAT", -1, 0, EACCES, false, 2},
      {"ListHeaderSeek", kBrowse, FileOp::kSeek, "RODO_ZEV.DAT", -1, 0, EIO, false, 2},
      {"ListHeaderRead", kBrowse, FileOp::kRead, "RODO_ZEV.DAT", -1, 0, EIO, false, 2},
      {"ListHeaderShort", kBrowse, FileOp::kRead, "RODO_ZEV.DAT", -1, 0, 0, true, 2},
      // Start-up's fill: the settings are read in between, so the list's second read is record 1.
      {"FillFirstRecordRead", kBrowse, FileOp::kRead, "RODO_ZEV.DAT", -1, 2, EIO, false, 100},
      {"FillFirstRecordShort", kBrowse, FileOp::kRead, "RODO_ZEV.DAT", -1, 2, 0, true, 100},
      {"FillLastRecordRead", kBrowse, FileOp::kRead, "RODO_ZEV.DAT", -1, kRecords + 1, EIO, false, 100},
      {"FillRecordSeek", kBrowse, FileOp::kSeek, "RODO_ZEV.DAT", -1, 3, EIO, false, 100},
      // The pane's redraw after a move, Tab's marks, an export's copy of the list.
      {"PaneRedrawRead", kBrowse, FileOp::kRead, "RODO_ZEV.DAT", 0, 0, EIO, false, 100},
      {"PaneRedrawShort", kBrowse, FileOp::kRead, "RODO_ZEV.DAT", 0, 0, 0, true, 100},
      {"MarksRead", {Tab, Esc}, FileOp::kRead, "RODO_ZEV.DAT", 0, 0, EIO, false, 100},
      {"MarksLastRecordSeek", {Tab, Esc}, FileOp::kSeek, "RODO_ZEV.DAT", 0, kRecords - 1, EIO, false, 100},
      {"ExportCopyRead", kTerminate, FileOp::kRead, "RODO_ZEV.DAT", 2, 0, EIO, false, 100, true, {"work/TERM30.FON"}},
      {"ExportCopyShort", kTextTable, FileOp::kRead, "RODO_ZEV.DAT", 3, 5, 0, true, 100, true, {"work/ZAL_BBS.TXT"}},

      // The settings file. Open fails where a file is there: it cannot be created either.
      {"SettingsOpenAndCreateDenied", kBrowse, FileOp::kCreate, "zalvor.CFG", -1, 0, EACCES, false, 5, true, {},
       true},
      // A settings file that cannot be made is said so before the wizard's first question.
      {"SettingsCreateNoFile", Concat(kWizardDefaults, {Esc}), FileOp::kCreate, "zalvor.CFG", -1, 0, EACCES, false, 5,
       false, {}, false, "Permission denied"},
      {"SettingsCreateReadOnlyDisk", Concat(kWizardDefaults, {Esc}), FileOp::kCreate, "zalvor.CFG", -1, 0, EROFS,
       false, 150, false, {}, false, "Read-only file system"},
      {"SettingsCreateDiskFull", Concat(kWizardDefaults, {Esc}), FileOp::kCreate, "zalvor.CFG", -1, 0, ENOSPC, false,
       101, false, {}, false, "No space left on device"},
      {"SettingsLoadSeek", kBrowse, FileOp::kSeek, "zalvor.CFG", -1, 0, EIO, false, 100},
      {"SettingsLoadRead", kBrowse, FileOp::kRead, "zalvor.CFG", -1, 0, EIO, false, 100},
      {"SettingsLoadShort", kBrowse, FileOp::kRead, "zalvor.CFG", -1, 0, 0, true, 100},
      {"SettingsSaveDiskFull", kBrowse, FileOp::kWrite, "zalvor.CFG", 1, 0, ENOSPC, false, 101},
      {"SettingsSaveReadOnly", kBrowse, FileOp::kWrite, "zalvor.CFG", 1, 0, EROFS, false, 150},
      {"SettingsSaveIoError", kBrowse, FileOp::kWrite, "zalvor.CFG", 1, 0, EIO, false, 101},
      // A save goes to a file beside the old one, which stays as it was when the save fails.
      {"SettingsSaveShort", kBrowse, FileOp::kWrite, "zalvor.CFG", 1, 0, 0, true, 101},
      {"SettingsSeekBeforeSave", kBrowse, FileOp::kSeek, "zalvor.CFG", 1, 0, EIO, false, 100},
      // A first start whose wizard cannot save leaves no settings file behind: the next start
      // runs the wizard again.
      {"WizardSaveDiskFull", Concat(kWizardDefaults, {Esc}), FileOp::kWrite, "zalvor.CFG", -1, 0, ENOSPC, false, 101,
       false},
      {"WizardSaveShort", Concat(kWizardDefaults, {Esc}), FileOp::kWrite, "zalvor.CFG", -1, 0, 0, true, 101, false},
      {"SettingsCloseAtEnd", kBrowse, FileOp::kClose, "zalvor.CFG", 1, 0, EIO, false, 101, true,
       {"program/zalvor.CFG"}},
      {"SettingsCloseDiskFull", {Esc}, FileOp::kClose, "zalvor.CFG", 0, 0, ENOSPC, false, 101},

      // The export files: at create, write, seek and close.
      {"TerminateCreateNoFolder", kTerminate, FileOp::kCreate, "TERM30.FON", 2, 0, ENOENT, false, 2},
      {"TerminateCreateDenied", kTerminate, FileOp::kCreate, "TERM30.FON", 2, 0, EACCES, false, 5},
      {"TerminateCreateReadOnly", kTerminate, FileOp::kCreate, "TERM30.FON", 2, 0, EROFS, false, 150},
      {"TerminateBodyDiskFull", kTerminate, FileOp::kWrite, "TERM30.FON", 2, 0, ENOSPC, false, 101, true,
       {"work/TERM30.FON"}},
      {"TerminateBodyShort", kTerminate, FileOp::kWrite, "TERM30.FON", 2, 0, 0, true, 101, true, {"work/TERM30.FON"}},
      {"TerminateSeekToHeader", kTerminate, FileOp::kSeek, "TERM30.FON", 2, 0, EIO, false, 100, true,
       {"work/TERM30.FON"}},
      {"TerminateHeaderDiskFull", kTerminate, FileOp::kWrite, "TERM30.FON", 2, 1, ENOSPC, false, 101, true,
       {"work/TERM30.FON"}},
      {"TerminateClose", kTerminate, FileOp::kClose, "TERM30.FON", 2, 0, EIO, false, 101, true, {"work/TERM30.FON"}},
      {"TelemateCreateDirectory", kTelemate, FileOp::kCreate, "TELE_ZBD.FON", 4, 0, ENOSPC, false, 101},
      {"TelemateCreateMemo", kTelemate, FileOp::kCreate, "TELE_ZBD.MEM", 4, 0, EACCES, false, 5, true,
       {"work/TELE_ZBD.FON"}},
      {"TelemateMemoWrite", kTelemate, FileOp::kWrite, "TELE_ZBD.MEM", 4, 0, EIO, false, 101, true,
       {"work/TELE_ZBD.FON", "work/TELE_ZBD.MEM"}},
      {"TelemateDirectoryWrite", kTelemate, FileOp::kWrite, "TELE_ZBD.FON", 4, 0, ENOSPC, false, 101, true,
       {"work/TELE_ZBD.FON", "work/TELE_ZBD.MEM"}},
      {"TelemateMemoClose", kTelemate, FileOp::kClose, "TELE_ZBD.MEM", 4, 0, EIO, false, 101, true,
       {"work/TELE_ZBD.FON", "work/TELE_ZBD.MEM"}},
      {"TelemateDirectoryClose", kTelemate, FileOp::kClose, "TELE_ZBD.FON", 4, 0, ENOSPC, false, 101, true,
       {"work/TELE_ZBD.FON", "work/TELE_ZBD.MEM"}},
      {"MbListCreate", kMbList, FileOp::kCreate, "MBLIST", 5, 0, EROFS, false, 150},
      {"MbListWrite", kMbList, FileOp::kWrite, "MBLIST", 5, 0, ENOSPC, false, 101, true, {"work/MBLIST"}},
      {"MbListClose", kMbList, FileOp::kClose, "MBLIST", 5, 0, EIO, false, 101, true, {"work/MBLIST"}},
      {"BoardListCreate", kBoardList, FileOp::kCreate, "BOARDLST.TXT", 4, 0, ENOSPC, false, 101},
      {"BoardListWrite", kBoardList, FileOp::kWrite, "BOARDLST.TXT", 4, 0, ENOSPC, false, 101, true,
       {"work/BOARDLST.TXT"}},
      {"BoardListClose", kBoardList, FileOp::kClose, "BOARDLST.TXT", 4, 0, EIO, false, 101, true,
       {"work/BOARDLST.TXT"}},
      {"TextTableCreate", kTextTable, FileOp::kCreate, "ZAL_BBS.TXT", 3, 0, EACCES, false, 5},
      {"TextTableFirstWrite", kTextTable, FileOp::kWrite, "ZAL_BBS.TXT", 3, 0, EROFS, false, 150, true,
       {"work/ZAL_BBS.TXT"}},
      {"TextTableSecondWriteShort", kTextTable, FileOp::kWrite, "ZAL_BBS.TXT", 3, 1, 0, true, 101, true,
       {"work/ZAL_BBS.TXT"}},
      {"TextTableClose", kTextTable, FileOp::kClose, "ZAL_BBS.TXT", 3, 0, EIO, false, 101, true,
       {"work/ZAL_BBS.TXT"}},
  };
  return cases;
}

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name << " (" << Name(c.op) << " " << c.file << ")"; }

class FileFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FileFaultTest, EndsWithItsReportAndTouchesNoOtherFile) {
  const FaultCase& c = GetParam();
  Machine m(c.with_settings);
  const Snapshot before = m.Files();

  // The fault is armed for every operation of its kind from the chosen moment on, each one
  // matching only the file at fault, so the first such operation on that file fails.
  bool armed = false;
  auto arm = [&] {
    armed = true;
    const int from = platform::FileOperationCount(c.op) + 1;
    for (int n = from; n < from + 20000; ++n) {
      if (n < from + c.skip) continue;
      platform::InjectFileFault({c.op, c.file, n, c.error, c.short_transfer});
    }
  };
  if (c.open_fails_too) platform::InjectFileFault({FileOp::kOpen, c.file, 2, c.error, false});
  if (c.after_key < 0) arm();
  const int code = m.Run(c.keys, [&](int keys_read) {
    if (!armed && keys_read == c.after_key) arm();
  });

  EXPECT_EQ(code, c.exit_code) << m.end_text_;
  EXPECT_TRUE(m.ended_) << "the end did not travel to the top";
  if (c.exit_code == 2 && std::string(c.file) == "RODO_ZEV.DAT") {
    EXPECT_EQ(m.end_text_, "");
    EXPECT_NE(m.backend_.ConsoleText().find(testing_support::Cp("Невозможно открыть файл базы данных!")),
              std::string::npos);
    EXPECT_FALSE(m.backend_.FullScreen()) << "the refusal comes before the screen is taken";
  } else if (c.says) {
    EXPECT_EQ(m.end_text_, "zalvor: cannot make the settings file " + m.program_.File(c.file) + ": " + c.says);
    EXPECT_FALSE(m.keep_frame_);
    EXPECT_EQ(m.backend_.KeysRead(), 0);
  } else {
    EXPECT_EQ(m.end_text_, "Runtime error " + std::to_string(c.exit_code));
    EXPECT_TRUE(m.keep_frame_);
  }
  EXPECT_TRUE(platform::Keyboard().Characters().empty()) << "nothing is dialled";

  Snapshot after = m.Files();
  // The Terminate directory's header is written last, over the zeros kept for it: a directory
  // cut short before that does not look complete.
  if (std::string(c.file) == "TERM30.FON" && c.op != FileOp::kClose && after.count("work/TERM30.FON")) {
    const std::string& bytes = after["work/TERM30.FON"];
    EXPECT_EQ(bytes.substr(0, 101), std::string(std::min<size_t>(bytes.size(), 101), '\0'));
  }
  for (const std::string& name : c.may_change) after.erase(name);
  Snapshot expected = before;
  for (const std::string& name : c.may_change) expected.erase(name);
  EXPECT_EQ(after, expected) << "a file other than the one at fault changed";
}

std::string CaseName(const ::testing::TestParamInfo<FaultCase>& info) {
  return std::string(info.param.name) + "_" + Name(info.param.op);
}

INSTANTIATE_TEST_SUITE_P(Faults, FileFaultTest, ::testing::ValuesIn(Cases()), CaseName);

// The same faults of an export, with files of every export's name already in the current
// folder: each stays byte for byte, and no temporary file is left beside them.
std::vector<FaultCase> ExportCases() {
  std::vector<FaultCase> cases;
  for (const FaultCase& c : Cases())
    if (!c.keys.empty() && c.keys[0] == F2) cases.push_back(c);
  return cases;
}

class OldExportFileTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(OldExportFileTest, StaysAsItWas) {
  const FaultCase& c = GetParam();
  Machine m(c.with_settings);
  for (const char* name : {"TERM30.FON", "TELE_ZBD.FON", "TELE_ZBD.MEM", "MBLIST", "BOARDLST.TXT", "ZAL_BBS.TXT"})
    testing_support::WriteFile(m.work_.File(name), std::string("the old ") + name + "\r\n");
  const Snapshot before = m.Files();
  bool armed = false;
  const int code = m.Run(c.keys, [&](int keys_read) {
    if (armed || keys_read != c.after_key) return;
    armed = true;
    const int from = platform::FileOperationCount(c.op) + 1 + c.skip;
    for (int n = from; n < from + 20000; ++n) platform::InjectFileFault({c.op, c.file, n, c.error, c.short_transfer});
  });
  EXPECT_EQ(code, c.exit_code) << m.end_text_;
  EXPECT_EQ(m.Files(), before) << "an old file changed";
  size_t names = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m.work_.Path())) ++names;
  EXPECT_EQ(names, 6u) << "a temporary file stayed";
}

INSTANTIATE_TEST_SUITE_P(Faults, OldExportFileTest, ::testing::ValuesIn(ExportCases()), CaseName);

// The calls that brought the file at path to the disk, in their order, as words: "create",
// "write" (once for a run of writes), "sync", "in-place" (the link or rename that gave it its
// name), "sync-folder" (of its own folder). Relative paths are of the current folder.
std::string StepsOf(const std::vector<platform::FileCallEntry>& calls, const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path file = fs::weakly_canonical(path), folder = file.parent_path();
  std::string steps, last;
  for (const platform::FileCallEntry& c : calls) {
    const fs::path at = fs::weakly_canonical(c.path.empty() ? "." : c.path);
    std::string step;
    switch (c.call) {
      case platform::FileCall::kCreate: step = at == file ? "create" : ""; break;
      case platform::FileCall::kWrite: step = at == file ? "write" : ""; break;
      case platform::FileCall::kSync: step = at == file ? "sync" : ""; break;
      case platform::FileCall::kLink:
      case platform::FileCall::kRename: step = at == file ? "in-place" : ""; break;
      case platform::FileCall::kSyncFolder: step = at == folder ? "sync-folder" : ""; break;
    }
    if (step.empty() || (step == "write" && last == "write")) continue;
    steps += (steps.empty() ? "" : " ") + step;
    last = step;
  }
  return steps;
}

// Each kind of file the user keeps, new and over an old version: the new version is created
// beside its target, written, synced, and only then takes the target's name, and the folder
// is synced after that, so that a power cut leaves the old file or the whole new one.
TEST(Durability, EveryFileIsSyncedBeforeItTakesItsNameAndItsFolderAfter) {
  struct Case {
    const char* what;
    bool with_settings;
    std::string file;  // in the program's folder, or the current one (work/)
    bool old_version;  // an old version of the file is there before the run
    std::function<void(Machine&)> run;
  };
  auto keys = [](std::vector<uint16_t> k) { return [k](Machine& m) { m.Run(k, [](int) {}); }; };
  auto tool = [](std::vector<std::string> args) {
    return [args](Machine&) {
      const tool_testing::Outcome r = tool_testing::Tool(args);
      EXPECT_EQ(r.rc, 0) << r.err;
    };
  };
  const std::string sample = tool_testing::SampleSource();
  const std::vector<Case> cases = {
      {"the first start's settings", false, "program/zalvor.CFG", false, keys(Concat(kWizardDefaults, {Esc}))},
      {"the settings saved at the end", true, "program/zalvor.CFG", true, keys(kBrowse)},
      {"an export from the viewer", true, "work/ZAL_BBS.TXT", false, keys(kTextTable)},
      {"an export over an old one", true, "work/ZAL_BBS.TXT", true, keys(kTextTable)},
      {"the list tool's OUT", true, "work/OUT.DAT", false, tool({"build", sample, "OUT.DAT"})},
      {"the list tool's OUT over an old one", true, "work/OUT.DAT", true, tool({"build", sample, "OUT.DAT"})},
      {"the list tool's export over an old one", true, "work/bbs.csv", true,
       tool({"export", "csv", "OUT.DAT", "bbs.csv", "--force"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m(c.with_settings);
    const bool in_program = c.file.starts_with("program/");
    const std::string path = (in_program ? m.program_ : m.work_).File(c.file.substr(c.file.find('/') + 1));
    if (c.file == "work/bbs.csv") tool_testing::Tool({"build", sample, "OUT.DAT"});
    if (c.old_version && !in_program) testing_support::WriteFile(path, "the old version\n");
    const std::string before = testing_support::FileExists(path) ? testing_support::ReadFile(path) : "";

    platform::StartFileCallRecord();
    c.run(m);
    const std::vector<platform::FileCallEntry> calls = platform::StopFileCallRecord();

    EXPECT_EQ(StepsOf(calls, path), "create write sync in-place sync-folder");
    ASSERT_TRUE(testing_support::FileExists(path));
    EXPECT_NE(testing_support::ReadFile(path), before) << "the file was not written";
  }
}

}  // namespace
