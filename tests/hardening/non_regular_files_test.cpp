// Files that are not files: a FIFO (with no writer, so that a blocking open would wait for
// ever), a directory and a socket as the list, made in a scratch folder. The file layer
// refuses each at once; the viewer ends with its refusal line and exit 2; the list tool's
// commands that read a list give one line and exit 1. A symbolic link to a good list is
// followed as before.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "app/app_fixture.h"
#include "platform/file.h"
#include "support/test_support.h"
#include "tools/tool_run.h"

namespace {

using testing_support::Cp;
using testing_support::TempDir;

// Ends the test program loudly if a step blocks: a hang is the fault looked for here.
class Watchdog {
 public:
  Watchdog() : thread_([this] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!done_cv_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; })) {
        std::fputs("special files: a step blocked for 20 s\n", stderr);
        std::abort();
      }
    }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

enum class Kind { kFifo, kDirectory, kSocket };

struct SpecialCase {
  const char* name;
  Kind kind;
};

const SpecialCase kSpecialCases[] = {{"FIFO", Kind::kFifo}, {"directory", Kind::kDirectory}, {"socket", Kind::kSocket}};

// Makes the special file at path; a socket stays bound while its descriptor is open.
int MakeSpecial(Kind kind, const std::string& path) {
  switch (kind) {
    case Kind::kFifo:
      EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
      return -1;
    case Kind::kDirectory:
      EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << std::strerror(errno);
      return -1;
    case Kind::kSocket: {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      EXPECT_LT(path.size(), sizeof addr.sun_path);
      std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
      EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << std::strerror(errno);
      return fd;
    }
  }
  return -1;
}

bool StillSpecial(Kind kind, const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  switch (kind) {
    case Kind::kFifo: return S_ISFIFO(st.st_mode);
    case Kind::kDirectory: return S_ISDIR(st.st_mode);
    case Kind::kSocket: return S_ISSOCK(st.st_mode);
  }
  return false;
}

TEST(NonRegularFiles, TheFileLayerRefusesAllButRegularFilesWithoutBlocking) {
  Watchdog watchdog;
  TempDir dir;
  for (const SpecialCase& c : kSpecialCases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(std::string("special-") + c.name);
    const int keep = MakeSpecial(c.kind, path);
    for (platform::OpenMode mode : {platform::OpenMode::kRead, platform::OpenMode::kReadWrite}) {
      platform::File f;
      EXPECT_EQ(f.Open(path, mode), platform::kAccessDenied);
      EXPECT_FALSE(f.IsOpen());
    }
    EXPECT_TRUE(StillSpecial(c.kind, path));
    if (keep >= 0) ::close(keep);
  }
  // A regular file, and a link to it, open as before, and read in full.
  testing_support::WriteFile(dir.File("plain"), std::string(5000, 'z'));
  ASSERT_EQ(::symlink(dir.File("plain").c_str(), dir.File("link").c_str()), 0);
  for (const char* name : {"plain", "link"}) {
    platform::File f;
    ASSERT_EQ(f.Open(dir.File(name), platform::OpenMode::kRead), 0) << name;
    std::string bytes(5000, '\0');
    f.ReadExact(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, std::string(5000, 'z'));
  }
}

class NonRegularList : public app_testing::MachineTest {};

TEST_F(NonRegularList, TheViewerEndsWithItsRefusalLine) {
  Watchdog watchdog;
  for (const SpecialCase& c : kSpecialCases) {
    SCOPED_TRACE(c.name);
    const int keep = MakeSpecial(c.kind, ListPath());
    backend_.~HeadlessBackend();
    new (&backend_) platform::HeadlessBackend();
    EXPECT_EQ(RunProgram(), 2);
    // The refusal line, naming the places looked in, this one first.
    EXPECT_EQ(backend_.ConsoleText().rfind("\r\n" + Cp("  ─!─  Невозможно открыть файл базы данных! (") + ListPath(), 0), 0u)
        << backend_.ConsoleText();
    EXPECT_EQ(backend_.KeysRead(), 0);
    EXPECT_FALSE(testing_support::FileExists(SettingsPath()));
    EXPECT_TRUE(StillSpecial(c.kind, ListPath()));
    if (keep >= 0) ::close(keep);
    std::filesystem::remove(ListPath());
  }
}

// A settings file that is there but is no regular file is not taken for a missing one: the
// start ends with Runtime error 5 before the wizard, and the file stays what it was.
TEST_F(NonRegularList, ASettingsFileThatIsNoFileEndsWithError5AndStays) {
  Watchdog watchdog;
  testing_support::WriteList(ListPath(), 2450144, {testing_support::MakeRecord("Nova")});
  for (const SpecialCase& c : {kSpecialCases[0], kSpecialCases[2]}) {
    SCOPED_TRACE(c.name);
    const int keep = MakeSpecial(c.kind, SettingsPath());
    backend_.~HeadlessBackend();
    new (&backend_) platform::HeadlessBackend();
    EXPECT_EQ(RunProgram(), 5);
    EXPECT_EQ(end_text_, "Runtime error 5");
    EXPECT_EQ(backend_.KeysRead(), 0);
    EXPECT_TRUE(StillSpecial(c.kind, SettingsPath()));
    if (keep >= 0) ::close(keep);
    std::filesystem::remove(SettingsPath());
  }
}

TEST(NonRegularFiles, TheListToolRefusesThemInOneLine) {
  Watchdog watchdog;
  TempDir dir;
  for (const SpecialCase& c : kSpecialCases) {
    const std::string path = dir.File(std::string("special-") + c.name);
    const int keep = MakeSpecial(c.kind, path);
    for (const char* command : {"dump", "check"}) {
      SCOPED_TRACE(std::string(c.name) + " " + command);
      const tool_testing::Outcome r = tool_testing::Tool({command, path});
      EXPECT_EQ(r.rc, 1);
      EXPECT_TRUE(r.out.empty()) << r.out;
      const std::string reason = c.kind == Kind::kDirectory ? "Is a directory" : "Not a regular file";
      EXPECT_EQ(r.err, "zalvor-db: " + path + ": cannot read: " + reason + "\n");
    }
    EXPECT_TRUE(StillSpecial(c.kind, path));
    if (keep >= 0) ::close(keep);
  }
}

// --merge reads the user's phone book whole: a device that never ends filled the memory, a FIFO
// blocked for ever. Only a regular file is merged into, of at most 256 MB; the rest is refused
// as a list is, and left as it was.
TEST(NonRegularFiles, AMergeReadsOnlyARegularFileOfBoundedSize) {
  Watchdog watchdog;
  TempDir dir;
  const std::string list = dir.File("RODO_ZEV.DAT");
  testing_support::WriteList(list, 2450144, {testing_support::MakeRecord("Nova", "274-19-08")});
  std::vector<std::pair<std::string, std::string>> targets;  // path, the reason
  for (const SpecialCase& c : kSpecialCases) {
    const std::string path = dir.File(std::string("special-") + c.name);
    MakeSpecial(c.kind, path);
    targets.emplace_back(path, c.kind == Kind::kDirectory ? "Is a directory" : "Not a regular file");
  }
  // An endless device of the scratch folder's own, where devices may be made and opened there.
  const std::string zero = dir.File("zero");
  if (::mknod(zero.c_str(), S_IFCHR | 0666, ::makedev(1, 5)) == 0) targets.emplace_back(zero, "Not a regular file");
  // A file of 256 MB and one byte (sparse: nothing is written).
  const std::string huge = dir.File("huge.toml");
  testing_support::WriteFile(huge, "");
  ASSERT_EQ(::truncate(huge.c_str(), (off_t{256} << 20) + 1), 0);
  targets.emplace_back(huge, "268435457 bytes, more than the 268435456 (256 MB) a phone book may hold");
  for (const auto& [path, reason] : targets) {
    for (const char* format : {"syncterm", "qodem", "minicom", "icyterm"}) {
      SCOPED_TRACE(path + " " + format);
      const tool_testing::Outcome r = tool_testing::Tool({"export", format, list, path, "--merge"});
      EXPECT_EQ(r.rc, 1);
      EXPECT_EQ(r.err, "zalvor-db: " + path + ": cannot read: " + reason + "; it is left as it was\n");
    }
  }
  struct stat st {};
  ASSERT_EQ(::stat(huge.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, (off_t{256} << 20) + 1);
  for (const SpecialCase& c : kSpecialCases) EXPECT_TRUE(StillSpecial(c.kind, dir.File(std::string("special-") + c.name)));
}

}  // namespace
