#include "platform/file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/errors.h"
#include "platform/machine.h"
#include "platform/program.h"
#include "platform/tty_signals.h"

namespace platform {

namespace {

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Counts the operation and returns the fault that applies to it, if any.
const FileFault* CheckFault(FileOp op, const std::string& path) {
  Machine& m = TheMachine();
  int n = ++m.file_op_counts[static_cast<int>(op)];
  for (const FileFault& f : m.file_faults)
    if (f.op == op && f.nth == n && EndsWith(path, f.path_suffix)) return &f;
  return nullptr;
}

}  // namespace

void InjectFileFault(const FileFault& fault) { TheMachine().file_faults.push_back(fault); }

void ClearFileFaults() { TheMachine().ClearFileFaults(); }

int FileOperationCount(FileOp op) { return TheMachine().file_op_counts[static_cast<int>(op)]; }

int OpenRegularFile(const std::string& path, int flags, uint64_t& size, int& err) {
  struct stat st;
  const auto refuse = [&](int why) {
    err = why;
    return -1;
  };
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return refuse(S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile);
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return refuse(errno);
  const int mode = ::fcntl(fd, F_GETFL);
  const int why = ::fstat(fd, &st) != 0              ? errno
                  : S_ISDIR(st.st_mode)              ? EISDIR
                  : !S_ISREG(st.st_mode)             ? kNotRegularFile
                  : mode < 0 || ::fcntl(fd, F_SETFL, mode & ~O_NONBLOCK) != 0 ? errno
                                                     : 0;
  if (why != 0) {
    ::close(fd);
    return refuse(why);
  }
  size = static_cast<uint64_t>(st.st_size);
  err = 0;
  return fd;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderWritable(const std::string& folder) {
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

int MakeFolders(const std::string& folder) {
  struct stat st;
  if (folder.empty() || ::stat(folder.c_str(), &st) == 0) return 0;
  const size_t slash = folder.find_last_of('/', folder.size() > 1 ? folder.size() - 2 : 0);
  if (slash != std::string::npos && slash > 0)
    if (int rc = MakeFolders(folder.substr(0, slash))) return rc;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return DosErrorFromErrno(errno, true);
  return 0;
}

std::string WhyNotWritable(const std::string& path) {
  if (::access(path.c_str(), W_OK) == 0) return "";
  return std::strerror(errno);
}

namespace {

std::vector<std::pair<uint64_t, uint64_t>>& OpenFiles() { return TheMachine().open_files; }

bool IsHeldOpen(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  for (const auto& [device, inode] : OpenFiles())
    if (device == static_cast<uint64_t>(st.st_dev) && inode == static_cast<uint64_t>(st.st_ino)) return true;
  return false;
}

}  // namespace

void File::Register() {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return;
  device_ = static_cast<uint64_t>(st.st_dev);
  inode_ = static_cast<uint64_t>(st.st_ino);
  OpenFiles().emplace_back(device_, inode_);
}

void File::Release() {
  auto& files = OpenFiles();
  for (auto it = files.begin(); it != files.end(); ++it)
    if (it->first == device_ && it->second == inode_) {
      files.erase(it);
      break;
    }
  device_ = inode_ = 0;
}

File::~File() {
  if (fd_ >= 0) {
    Release();
    ::close(fd_);
  }
  if (!target_.empty() && !path_.empty()) ::unlink(path_.c_str());  // a temporary file never put in place
  EndReplacement();
}

int File::Open(const std::string& path, OpenMode mode) {
  if (const FileFault* f = CheckFault(FileOp::kOpen, path)) return DosErrorFromErrno(f->error, false);
  if (fd_ >= 0) {
    Release();
    ::close(fd_);
  }
  // Only a regular file is a file to this program: anything else is access denied.
  target_.clear();
  given_.clear();
  position_ = 0;
  uint64_t size = 0;
  int err = 0;
  fd_ = OpenRegularFile(path, mode == OpenMode::kRead ? O_RDONLY : O_RDWR, size, err);
  if (fd_ < 0) return err == kNotRegularFile || err == EISDIR ? kAccessDenied : DosErrorFromErrno(err, false);
  Register();
  path_ = path;
  return 0;
}

void File::Create(const std::string& path) {
  if (const FileFault* f = CheckFault(FileOp::kCreate, path)) throw RuntimeError(DosErrorFromErrno(f->error, true));
  if (fd_ >= 0) {
    Release();
    ::close(fd_);
    fd_ = -1;
  }
  if (IsHeldOpen(path)) throw RuntimeError(kAccessDenied);
  target_.clear();
  given_.clear();
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  position_ = 0;
  if (fd_ < 0) throw RuntimeError(path.empty() ? kFileNotFound : DosErrorFromErrno(errno, true));
  Register();
  path_ = path;
}

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// A name beside target that no file has: ".<name>.<pid>-<n>".
std::string FreeNameBeside(const std::string& target) {
  static unsigned counter = 0;
  const std::string name = target.substr(FolderOf(target).size());
  for (;;) {
    const auto tick = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::string temp = FolderOf(target) + "." + name + "." + std::to_string(::getpid()) + "-" +
                       std::to_string((tick ^ (++counter * 2654435761u)) % 1000000);
    struct stat st;
    if (::lstat(temp.c_str(), &st) != 0) return temp;
  }
}

}  // namespace

void File::CreateBeside(const std::string& target) {
  if (const FileFault* f = CheckFault(FileOp::kCreate, target))
    throw RuntimeError(DosErrorFromErrno(f->error, true), f->error, target);
  if (fd_ >= 0) {
    Release();
    ::close(fd_);
    fd_ = -1;
  }
  if (target.empty()) throw RuntimeError(kFileNotFound, ENOENT, target);
  // A file with no name until it is whole, where the file system allows it: an end of any
  // kind before Commit leaves nothing behind. Elsewhere a hidden name beside the target.
  const std::string folder = FolderOf(target);
  fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  std::string temp;
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      temp = FreeNameBeside(target);
      fd_ = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ < 0 && errno != EEXIST) break;
    }
  }
  if (fd_ < 0) throw RuntimeError(DosErrorFromErrno(errno, true), errno, target);
  position_ = 0;
  Register();
  path_ = temp;  // empty while the file has no name
  target_ = target;
}

namespace {
// The new name on the disk too, so that a power cut after the commit keeps it; a file system
// that cannot sync a folder has nothing to lose.
void SyncFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
}  // namespace

void File::Commit() {
  if (fd_ < 0 || target_.empty()) throw RuntimeError(kFileNotOpen);
  auto fail = [this](int err) {
    const std::string target = target_;
    Discard();
    throw RuntimeError(DosErrorFromErrno(err, true), err, target);
  };
  // Finish has synced a replacement already.
  if (!finished_ && ::fsync(fd_) != 0 && errno != EINVAL) fail(errno);
  if (path_.empty()) {
    // Give the nameless file its name; over an existing file, through a name of its own.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      path_ = target_;
      target_.clear();
      SyncFolderOf(path_);
      return;
    }
    if (errno != EEXIST) fail(errno);
    const std::string temp = FreeNameBeside(target_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) fail(errno);
    path_ = temp;
  }
  if (::rename(path_.c_str(), target_.c_str()) != 0) fail(errno);
  path_ = target_;
  target_.clear();
  SyncFolderOf(path_);
}

void File::Discard() {
  if (target_.empty()) return;
  if (fd_ >= 0) {
    Release();
    ::close(fd_);
    fd_ = -1;
  }
  if (!path_.empty()) ::unlink(path_.c_str());
  path_ = target_;
  target_.clear();
  position_ = -1;
}

namespace {

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The targets of the replacements under way, each as its folder's real path and its name.
std::vector<std::string>& PendingTargets() { return TheMachine().pending_replacements; }

std::string CanonicalTarget(const std::string& path) {
  const std::string folder = FolderOf(path);
  char real[PATH_MAX];
  if (::realpath(folder.empty() ? "." : folder.c_str(), real) == nullptr) return path;
  return std::string(real) + "/" + path.substr(folder.size());
}

// Follows symbolic links to the name they lead to at last, which need not exist yet. False,
// with err set, for a loop of links or one that cannot be read.
bool FollowLinks(std::string& path, int& err) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) {
      err = n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG;
      return false;
    }
    std::string link(buffer, static_cast<size_t>(n));
    path = link[0] == '/' ? link : FolderOf(path) + link;
  }
  err = ELOOP;
  return false;
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void File::Fail(int err, bool writing) {
  throw RuntimeError(DosErrorFromErrno(err, writing), err, given_.empty() ? FaultPath() : given_);
}

void File::EndReplacement() {
  if (!pending_.empty()) {
    auto& targets = PendingTargets();
    for (auto it = targets.begin(); it != targets.end(); ++it)
      if (*it == pending_) {
        targets.erase(it);
        break;
      }
    pending_.clear();
  }
  if (!target_.empty() && !path_.empty()) tty_signals::DropTemporaryFile(path_);
  finished_ = false;
}

void File::CreateReplacing(const std::string& path) {
  Discard();
  EndReplacement();
  if (fd_ >= 0) {
    Release();
    ::close(fd_);
    fd_ = -1;
  }
  given_ = path;
  seekable_ = true;
  std::string target = path;
  int err = 0;
  if (!path.empty() && !FollowLinks(target, err)) Fail(err, true);
  // The list, the settings, the other file of the same export, and the program itself.
  if (!path.empty() && (IsHeldOpen(target) || IsSameFile(target, ExecutablePath()))) Fail(EBUSY, true);
  const std::string canonical = CanonicalTarget(target);
  for (const std::string& pending : PendingTargets())
    if (pending == canonical) Fail(EBUSY, true);

  struct stat st;
  const bool exists = !path.empty() && ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) Fail(EISDIR, true);
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a FIFO takes the bytes as they come; it is never replaced by a file.
    if (const FileFault* f = CheckFault(FileOp::kCreate, path)) Fail(f->error, true);
    fd_ = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) Fail(errno, true);
    position_ = 0;
    seekable_ = ::lseek(fd_, 0, SEEK_CUR) >= 0;
    path_ = path;
    Register();
    return;
  }
  try {
    CreateBeside(target);
  } catch (const RuntimeError& e) {
    Fail(e.SystemError() != 0 ? e.SystemError() : errno, true);
  }
  pending_ = canonical;
  PendingTargets().push_back(canonical);
  if (!path_.empty()) tty_signals::AddTemporaryFile(path_);  // a temporary file with a name
  if (::fchmod(fd_, exists ? (st.st_mode & 07777) : NewFileMode()) != 0) {
    err = errno;
    Discard();
    EndReplacement();
    Fail(err, true);
  }
  // Run as root over another user's file, the file stays theirs.
  if (exists && ::geteuid() == 0 && (st.st_uid != 0 || st.st_gid != 0))
    [[maybe_unused]] int ignored = ::fchown(fd_, st.st_uid, st.st_gid);
}

void File::OpenStandardOutput() {
  Discard();
  EndReplacement();
  if (fd_ >= 0) {
    Release();
    ::close(fd_);
  }
  given_ = path_ = "-";
  fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd_ < 0) Fail(errno, true);
  position_ = 0;
  seekable_ = false;  // what lies before us on standard output is not ours
}

void File::Finish() {
  if (fd_ < 0) throw RuntimeError(kFileNotOpen);
  if (target_.empty()) {
    // Written through: the plain close.
    Close();
    return;
  }
  const FileFault* f = CheckFault(FileOp::kClose, FaultPath());
  int err = f ? f->error : ::fsync(fd_) != 0 && errno != EINVAL ? errno : 0;
  if (err != 0) {
    const std::string temp = path_;
    Discard();
    if (!temp.empty()) tty_signals::DropTemporaryFile(temp);
    EndReplacement();
    Fail(err, true);
  }
  finished_ = true;
}

void File::Replace() {
  if (fd_ < 0 || !finished_) return;  // written through, or not to be put in place
  const std::string temp = path_;
  try {
    Commit();
  } catch (const RuntimeError& e) {
    if (!temp.empty()) tty_signals::DropTemporaryFile(temp);
    EndReplacement();
    Fail(e.SystemError() != 0 ? e.SystemError() : EIO, true);
  }
  if (!temp.empty()) tty_signals::DropTemporaryFile(temp);
  EndReplacement();
  Release();
  ::close(fd_);
  fd_ = -1;
  position_ = -1;
}

void File::Seek(int64_t position) {
  if (fd_ < 0) throw RuntimeError(kFileNotOpen);
  if (const FileFault* f = CheckFault(FileOp::kSeek, FaultPath())) Fail(f->error, false);
  if (position < 0) throw RuntimeError(kDiskReadError, 0, FaultPath());
  if (position == position_) return;
  position_ = -1;
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) Fail(errno, false);
  position_ = position;
}

void File::ReadExact(void* buffer, size_t count) {
  if (fd_ < 0) throw RuntimeError(kFileNotOpen);
  size_t limit = count;
  if (const FileFault* f = CheckFault(FileOp::kRead, FaultPath())) {
    if (!f->short_transfer) Fail(f->error, false);
    limit = count / 2;
  }
  auto* p = static_cast<char*>(buffer);
  size_t done = 0;
  const int64_t start = position_;
  position_ = -1;
  while (done < limit) {
    ssize_t n = ::read(fd_, p + done, limit - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno, false);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  if (done < count) throw RuntimeError(kDiskReadError, 0, FaultPath());  // the end of the file
  if (start >= 0) position_ = start + static_cast<int64_t>(done);
}

void File::Write(const void* buffer, size_t count) {
  if (fd_ < 0) throw RuntimeError(kFileNotOpen);
  size_t limit = count;
  if (const FileFault* f = CheckFault(FileOp::kWrite, FaultPath())) {
    if (!f->short_transfer) Fail(f->error, true);
    limit = count / 2;
  }
  const auto* p = static_cast<const char*>(buffer);
  size_t done = 0;
  const int64_t start = position_;
  position_ = -1;
  while (done < limit) {
    ssize_t n = ::write(fd_, p + done, limit - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno, true);
    }
    done += static_cast<size_t>(n);
  }
  if (done < count) Fail(ENOSPC, true);  // the disk took fewer bytes: full
  if (start >= 0) position_ = start + static_cast<int64_t>(done);
}

void File::Close() {
  if (!target_.empty() && !given_.empty()) {  // a replacement: in place only when whole
    Finish();
    Replace();
    return;
  }
  if (fd_ < 0) throw RuntimeError(kFileNotOpen);
  const FileFault* f = CheckFault(FileOp::kClose, FaultPath());
  Release();
  int rc = ::close(fd_);
  int err = errno;
  fd_ = -1;
  position_ = -1;
  if (f) Fail(f->error, true);
  if (rc != 0 && err != EINTR) Fail(err, true);
}

int64_t File::ModificationTime() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_mtime);
}

}  // namespace platform
