// The new versions of users' files: written beside their target and put in its place only
// when whole.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/file.h"
#include "platform/file_faults.h"
#include "platform/links.h"
#include "platform/open_files.h"
#include "platform/program.h"
#include "platform/temp_files.h"

namespace platform {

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
  if (const FileFault* f = CheckFileFault(FileOp::kCreate, target))
    throw RuntimeError(DosErrorFromErrno(f->error, true), f->error, target);
  if (fd_ >= 0) {
    Release();
    ::close(fd_);
    fd_ = -1;
  }
  if (target.empty()) throw RuntimeError(kFileNotFound, ENOENT, target);
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw RuntimeError(kAccessDenied, EISDIR, target);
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
  RecordFileCall(FileCall::kCreate, target);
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
  if (::fsync(fd) == 0) RecordFileCall(FileCall::kSyncFolder, folder);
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
  if (!finished_) {
    if (::fsync(fd_) != 0 && errno != EINVAL) fail(errno);
    RecordFileCall(FileCall::kSync, target_);
  }
  if (path_.empty()) {
    // Give the nameless file its name; over an existing file, through a name of its own.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      RecordFileCall(FileCall::kLink, target_);
      path_ = target_;
      target_.clear();
      SyncFolderOf(path_);
      return;
    }
    if (errno != EEXIST) fail(errno);
    const std::string temp = FreeNameBeside(target_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) fail(errno);
    RecordFileCall(FileCall::kLink, temp);
    path_ = temp;
  }
  if (::rename(path_.c_str(), target_.c_str()) != 0) fail(errno);
  RecordFileCall(FileCall::kRename, target_);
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

std::string CanonicalTarget(const std::string& path) {
  const std::string folder = FolderOf(path);
  char real[PATH_MAX];
  if (::realpath(folder.empty() ? "." : folder.c_str(), real) == nullptr) return path;
  return std::string(real) + "/" + path.substr(folder.size());
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void File::EndReplacement() {
  if (!pending_.empty()) {
    DropPendingReplacement(pending_);
    pending_.clear();
  }
  if (!target_.empty() && !path_.empty()) DropTemporaryFile(path_);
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
  std::string target;
  int err = WriteTarget(path, target);
  if (err != 0) Fail(err, true);
  // The list, the settings, the other file of the same export, and the program itself.
  if (!path.empty() && (IsHeldOpen(target) || IsSameFile(target, ExecutablePath()))) Fail(EBUSY, true);
  const std::string canonical = CanonicalTarget(target);
  if (IsPendingReplacement(canonical)) Fail(EBUSY, true);

  struct stat st;
  const bool exists = !path.empty() && ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) Fail(EISDIR, true);
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a FIFO takes the bytes as they come; it is never replaced by a file.
    if (const FileFault* f = CheckFileFault(FileOp::kCreate, path)) Fail(f->error, true);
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
  AddPendingReplacement(canonical);
  if (!path_.empty()) AddTemporaryFile(path_);  // a temporary file with a name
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
  const FileFault* f = CheckFileFault(FileOp::kClose, FaultPath());
  int err = f ? f->error : ::fsync(fd_) != 0 && errno != EINVAL ? errno : 0;
  if (!f && err == 0) RecordFileCall(FileCall::kSync, FaultPath());
  if (err != 0) {
    const std::string temp = path_;
    Discard();
    if (!temp.empty()) DropTemporaryFile(temp);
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
    if (!temp.empty()) DropTemporaryFile(temp);
    EndReplacement();
    Fail(e.SystemError() != 0 ? e.SystemError() : EIO, true);
  }
  if (!temp.empty()) DropTemporaryFile(temp);
  EndReplacement();
  Release();
  ::close(fd_);
  fd_ = -1;
  position_ = -1;
}

}  // namespace platform
