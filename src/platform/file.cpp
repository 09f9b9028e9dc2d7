#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/errors.h"
#include "platform/machine.h"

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

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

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
}

int File::Open(const std::string& path, OpenMode mode) {
  if (const FileFault* f = CheckFault(FileOp::kOpen, path)) return DosErrorFromErrno(f->error, false);
  if (fd_ >= 0) {
    Release();
    ::close(fd_);
  }
  fd_ = ::open(path.c_str(), (mode == OpenMode::kRead ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  position_ = 0;
  if (fd_ < 0) return DosErrorFromErrno(errno, false);
  struct stat st;
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return kAccessDenied;
  }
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
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  position_ = 0;
  if (fd_ < 0) throw RuntimeError(path.empty() ? kFileNotFound : DosErrorFromErrno(errno, true));
  Register();
  path_ = path;
}

void File::Seek(int64_t position) {
  if (fd_ < 0) throw RuntimeError(kFileNotOpen);
  if (const FileFault* f = CheckFault(FileOp::kSeek, path_)) throw RuntimeError(DosErrorFromErrno(f->error, false));
  if (position < 0) throw RuntimeError(kDiskReadError);
  if (position == position_) return;
  position_ = -1;
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) throw RuntimeError(DosErrorFromErrno(errno, false));
  position_ = position;
}

void File::ReadExact(void* buffer, size_t count) {
  if (fd_ < 0) throw RuntimeError(kFileNotOpen);
  size_t limit = count;
  if (const FileFault* f = CheckFault(FileOp::kRead, path_)) {
    if (!f->short_transfer) throw RuntimeError(DosErrorFromErrno(f->error, false));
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
      throw RuntimeError(DosErrorFromErrno(errno, false));
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  if (done < count) throw RuntimeError(kDiskReadError);
  if (start >= 0) position_ = start + static_cast<int64_t>(done);
}

void File::Write(const void* buffer, size_t count) {
  if (fd_ < 0) throw RuntimeError(kFileNotOpen);
  size_t limit = count;
  if (const FileFault* f = CheckFault(FileOp::kWrite, path_)) {
    if (!f->short_transfer) throw RuntimeError(DosErrorFromErrno(f->error, true));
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
      throw RuntimeError(DosErrorFromErrno(errno, true));
    }
    done += static_cast<size_t>(n);
  }
  if (done < count) throw RuntimeError(kDiskWriteError);  // the disk took fewer bytes: full
  if (start >= 0) position_ = start + static_cast<int64_t>(done);
}

void File::Close() {
  if (fd_ < 0) throw RuntimeError(kFileNotOpen);
  const FileFault* f = CheckFault(FileOp::kClose, path_);
  Release();
  int rc = ::close(fd_);
  int err = errno;
  fd_ = -1;
  position_ = -1;
  if (f) throw RuntimeError(DosErrorFromErrno(f->error, true));
  if (rc != 0 && err != EINTR) throw RuntimeError(DosErrorFromErrno(err, true));
}

int64_t File::ModificationTime() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_mtime);
}

}  // namespace platform
