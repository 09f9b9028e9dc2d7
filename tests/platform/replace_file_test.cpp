// Writing a user's file: a new version takes the old one's place only when whole, and what is
// not a regular file is never replaced by one. The special files are made in a scratch folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/file.h"
#include "platform/program.h"
#include "support/test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

class ReplaceFileTest : public ::testing::Test {
 protected:
  ~ReplaceFileTest() override {
    platform::ClearFileFaults();
    platform::SetExecutablePathForTests("");
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Writes the bytes as a new version of path; the error's errno value, or 0.
  static int Replace(const std::string& path, const std::string& bytes) {
    try {
      platform::File f;
      f.CreateReplacing(path);
      f.Write(bytes.data(), bytes.size());
      f.Close();
      return 0;
    } catch (const platform::RuntimeError& e) {
      return e.SystemError();
    }
  }
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
  }
  testing_support::TempDir dir_;
};

TEST_F(ReplaceFileTest, ARegularFileIsReplacedWholeAndKeepsItsPermissions) {
  WriteFile(dir_.File("out"), "old");
  ASSERT_EQ(::chmod(dir_.File("out").c_str(), 0640), 0);
  EXPECT_EQ(Replace(dir_.File("out"), "new bytes"), 0);
  EXPECT_EQ(ReadFile(dir_.File("out")), "new bytes");
  EXPECT_EQ(Mode(dir_.File("out")) & 07777, 0640u);
  // A new file gets the usual mode, under the umask.
  const mode_t mask = ::umask(027);
  EXPECT_EQ(Replace(dir_.File("fresh"), "x"), 0);
  ::umask(mask);
  EXPECT_EQ(Mode(dir_.File("fresh")) & 07777, 0640u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"fresh", "out"}));
}

TEST_F(ReplaceFileTest, ALinkIsFollowedAndItsTargetReplaced) {
  ASSERT_EQ(::mkdir(dir_.File("sub").c_str(), 0755), 0);
  WriteFile(dir_.File("sub/target"), "old");
  ASSERT_EQ(::symlink("sub/target", dir_.File("link").c_str()), 0);
  ASSERT_EQ(::symlink("link", dir_.File("link2").c_str()), 0);  // a link to a link
  EXPECT_EQ(Replace(dir_.File("link2"), "new"), 0);
  EXPECT_TRUE(S_ISLNK(Mode(dir_.File("link"))));
  EXPECT_TRUE(S_ISLNK(Mode(dir_.File("link2"))));
  EXPECT_EQ(ReadFile(dir_.File("sub/target")), "new");
  // A link to a file not there yet makes it there.
  ASSERT_EQ(::symlink("sub/later", dir_.File("dangling").c_str()), 0);
  EXPECT_EQ(Replace(dir_.File("dangling"), "made"), 0);
  EXPECT_TRUE(S_ISLNK(Mode(dir_.File("dangling"))));
  EXPECT_EQ(ReadFile(dir_.File("sub/later")), "made");
  // A link into a folder that is not there is refused, and stays.
  ASSERT_EQ(::symlink("nowhere/file", dir_.File("astray").c_str()), 0);
  EXPECT_EQ(Replace(dir_.File("astray"), "x"), ENOENT);
  EXPECT_TRUE(S_ISLNK(Mode(dir_.File("astray"))));
  // A loop of links is refused.
  ASSERT_EQ(::symlink("loop_b", dir_.File("loop_a").c_str()), 0);
  ASSERT_EQ(::symlink("loop_a", dir_.File("loop_b").c_str()), 0);
  EXPECT_EQ(Replace(dir_.File("loop_a"), "x"), ELOOP);
}

// The shared temporary folder's rule: a link there is followed only when it is the user's own
// or the folder owner's, as the kernel's protected_symlinks has it, whether that is on or not.
TEST_F(ReplaceFileTest, ALinkPlantedInASharedStickyFolderByAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of other users need root to make";
  const std::string shared = dir_.File("shared");
  ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const uid_t other = 65534, owner = 4242;
  const struct {
    uid_t folder_owner, link_owner;
    mode_t folder_mode;
    bool followed;
  } cases[] = {
      {0, other, 01777, false},      // root's sticky folder, another user's link: refused
      {0, 0, 01777, true},           // the user's own link
      {owner, owner, 01777, true},   // the folder owner's link
      {owner, other, 01777, false},  // neither
      {0, other, 00777, true},       // not sticky: the rule does not apply
      {0, other, 01775, true},       // not writable by everyone: nor here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "folder " << c.folder_owner << " " << std::oct << c.folder_mode << std::dec
                                    << ", link " << c.link_owner);
    ASSERT_EQ(::chown(shared.c_str(), c.folder_owner, 0), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
    WriteFile(dir_.File("victim"), "precious");
    const std::string link = shared + "/out";
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink(dir_.File("victim").c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), c.link_owner, 0), 0);
    EXPECT_EQ(Replace(link, "written"), c.followed ? 0 : EACCES);
    EXPECT_EQ(ReadFile(dir_.File("victim")), c.followed ? "written" : "precious");
    EXPECT_TRUE(S_ISLNK(Mode(link)));
    // A dangling link is held to the same rule.
    ::unlink(dir_.File("victim").c_str());
    EXPECT_EQ(Replace(link, "made"), c.followed ? 0 : EACCES);
    EXPECT_EQ(testing_support::FileExists(dir_.File("victim")), c.followed);
  }
  ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
}

TEST_F(ReplaceFileTest, AFifoIsWrittenThroughAndStaysAFifo) {
  const std::string fifo = dir_.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    ::close(fd);
  });
  const std::string bytes(100000, 'f');
  EXPECT_EQ(Replace(fifo, bytes), 0);
  reader.join();
  EXPECT_EQ(got, bytes);
  EXPECT_TRUE(S_ISFIFO(Mode(fifo)));
  EXPECT_EQ(Names(), std::vector<std::string>{"fifo"});
}

TEST_F(ReplaceFileTest, ADeviceIsWrittenThroughNeverReplaced) {
  // A character device of its own needs the right to make one (root, as CI runs).
  const std::string device = dir_.File("null");
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device here";
  const int probe = ::open(device.c_str(), O_WRONLY);  // a folder mounted nodev refuses it
  if (probe < 0) GTEST_SKIP() << "devices cannot be opened in this folder";
  ::close(probe);
  EXPECT_EQ(Replace(device, "into the void"), 0);
  EXPECT_TRUE(S_ISCHR(Mode(device)));
  // A device that refuses the bytes (as /dev/full does) reports it and stays a device.
  const std::string full = dir_.File("full");
  ASSERT_EQ(::mknod(full.c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
  EXPECT_EQ(Replace(full, "x"), ENOSPC);
  EXPECT_TRUE(S_ISCHR(Mode(full)));
  EXPECT_EQ(Names(), (std::vector<std::string>{"full", "null"}));
}

TEST_F(ReplaceFileTest, AFolderAndASocketAreRefusedAndStay) {
  ASSERT_EQ(::mkdir(dir_.File("folder").c_str(), 0755), 0);
  try {
    platform::File f;
    f.CreateReplacing(dir_.File("folder"));
    ADD_FAILURE() << "a folder was opened";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.SystemError(), EISDIR);
    EXPECT_EQ(e.Code(), platform::kAccessDenied);
    EXPECT_EQ(e.Path(), dir_.File("folder"));
  }
  const std::string socket_path = dir_.File("socket");
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_NE(Replace(socket_path, "x"), 0);
  ::close(s);
  EXPECT_TRUE(S_ISDIR(Mode(dir_.File("folder"))));
  EXPECT_TRUE(S_ISSOCK(Mode(socket_path)));
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "socket"}));
}

TEST_F(ReplaceFileTest, AnyFailureLeavesTheOldFileAndNoTemporaryFile) {
  const struct {
    platform::FileOp op;
    int error;
    bool short_transfer;
  } faults[] = {
      {platform::FileOp::kCreate, EROFS, false},
      {platform::FileOp::kWrite, ENOSPC, false},
      {platform::FileOp::kWrite, 0, true},
      {platform::FileOp::kClose, EIO, false},
  };
  WriteFile(dir_.File("keep"), "the old bytes");
  for (const auto& fault : faults) {
    platform::ClearFileFaults();
    platform::InjectFileFault({fault.op, "keep", 1, fault.error, fault.short_transfer});
    EXPECT_NE(Replace(dir_.File("keep"), std::string(5000, 'n')), 0);
    EXPECT_EQ(ReadFile(dir_.File("keep")), "the old bytes");
    EXPECT_EQ(Names(), std::vector<std::string>{"keep"});
  }
  // A file abandoned on the way (the program stops) goes too.
  {
    platform::File f;
    f.CreateReplacing(dir_.File("keep"));
    f.Write("new", 3);
    f.Finish();  // whole, but not yet in its place
  }
  EXPECT_EQ(ReadFile(dir_.File("keep")), "the old bytes");
  EXPECT_EQ(Names(), std::vector<std::string>{"keep"});
}

TEST_F(ReplaceFileTest, FilesInUseAreRefusedUnderAnyName) {
  WriteFile(dir_.File("list"), "the list");
  platform::File list;
  ASSERT_EQ(list.Open(dir_.File("list"), platform::OpenMode::kRead), 0);
  ASSERT_EQ(::symlink("list", dir_.File("soft").c_str()), 0);
  ASSERT_EQ(::link(dir_.File("list").c_str(), dir_.File("hard").c_str()), 0);
  WriteFile(dir_.File("program"), "the program");
  ASSERT_EQ(::link(dir_.File("program").c_str(), dir_.File("program-link").c_str()), 0);
  platform::SetExecutablePathForTests(dir_.File("program"));
  for (const char* name : {"list", "soft", "hard", "program", "program-link"}) {
    try {
      platform::File f;
      f.CreateReplacing(dir_.File(name));
      ADD_FAILURE() << name << " was opened";
    } catch (const platform::RuntimeError& e) {
      EXPECT_EQ(e.Code(), platform::kAccessDenied) << name;
    }
  }
  EXPECT_EQ(ReadFile(dir_.File("list")), "the list");
  EXPECT_EQ(ReadFile(dir_.File("program")), "the program");
  // Two new versions of one file at once: the second is refused, also under another name.
  platform::File first;
  first.CreateReplacing(dir_.File("pair"));
  EXPECT_THROW(
      {
        platform::File second;
        second.CreateReplacing(dir_.File("./pair"));
      },
      platform::RuntimeError);
}

}  // namespace
