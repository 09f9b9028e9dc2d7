/*
 * Carries out DOS-style file calls on one Linux descriptor and turns failures into DOS error
 * numbers. Opening or creating first lets go of the file held before, then registers the new
 * descriptor so that other parts can tell it is in use; closing takes the registration back before
 * the descriptor goes. Seek, read and write share position_, which is -1 whenever the true offset
 * is in doubt. Most operations first ask the fault seam whether to fail.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/errors.h"
#include "platform/file_faults.h"
#include "platform/open_files.h"
#include "platform/plain_file.h"

namespace platform {

int OpenRegularFile(const std::string& path, int flags, uint64_t& size, int& err) {
  struct stat st;
  const auto refuse = [&](int why) {
    err = why;
    return -1;
  };
  // A stat that fails is passed over, so that open itself reports the reason, such as ENOENT.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return refuse(S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile);
  // O_NONBLOCK keeps the open from waiting for the other end, should the path have become a FIFO
  // since the stat.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return refuse(errno);
  const int mode = ::fcntl(fd, F_GETFL);
  const int why = ::fstat(fd, &st) != 0              ? errno
                  : S_ISDIR(st.st_mode)              ? EISDIR
                  : !S_ISREG(st.st_mode)             ? kNotRegularFile
                  : mode < 0 || ::fcntl(fd, F_SETFL, mode & ~O_NONBLOCK) != 0 ? errno
                                                     : 0;
  // The reason is already saved in why, since close may change errno.
  if (why != 0) {
    ::close(fd);
    return refuse(why);
  }
  size = static_cast<uint64_t>(st.st_size);
  err = 0;
  return fd;
}

void File::Register() { held_ = RegisterOpenFile(fd_); }

void File::Release() {
  ReleaseOpenFile(held_);
  held_ = {};
}

File::~File() {
  if (fd_ >= 0) {
    Release();
    ::close(fd_);
  }
  // An empty path_ means there is no name to unlink.
  if (!target_.empty() && !path_.empty()) ::unlink(path_.c_str());  // a temporary file never put in place
  EndReplacement();
}

int File::Open(const std::string& path, OpenMode mode) {
  if (const FileFault* f = CheckFileFault(FileOp::kOpen, path)) return DosErrorFromErrno(f->error, false);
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
  // A failed open leaves fd_ at -1, so the object is then closed even if it held a file before.
  fd_ = OpenRegularFile(path, mode == OpenMode::kRead ? O_RDONLY : O_RDWR, size, err);
  if (fd_ < 0) return err == kNotRegularFile || err == EISDIR ? kAccessDenied : DosErrorFromErrno(err, false);
  Register();
  path_ = path;
  return 0;
}

int File::OpenStandardInput(uint64_t max_bytes) {
  if (fd_ >= 0) {
    Release();
    ::close(fd_);
  }
  target_.clear();
  given_.clear();
  position_ = 0;
  uint64_t size = 0;
  std::string reason;
  fd_ = platform::OpenStandardInput(max_bytes, size, reason);
  if (fd_ < 0) return kAccessDenied;
  Register();
  path_ = "-";
  return 0;
}

void File::Create(const std::string& path) {
  if (const FileFault* f = CheckFileFault(FileOp::kCreate, path)) throw RuntimeError(DosErrorFromErrno(f->error, true));
  if (fd_ >= 0) {
    Release();
    ::close(fd_);
    // The checks below can throw; with the old number still in fd_, the destructor would close it
    // a second time.
    fd_ = -1;
  }
  // This has to come before the open, because O_TRUNC would empty a file that is still in use.
  if (IsHeldOpen(path)) throw RuntimeError(kAccessDenied);
  target_.clear();
  given_.clear();
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  position_ = 0;
  if (fd_ < 0) throw RuntimeError(path.empty() ? kFileNotFound : DosErrorFromErrno(errno, true));
  RecordFileCall(FileCall::kCreate, path);
  Register();
  path_ = path;
}

void File::Fail(int err, bool writing) {
  // For a replacement the error names the path the caller gave, not the one it was resolved to.
  throw RuntimeError(DosErrorFromErrno(err, writing), err, given_.empty() ? FaultPath() : given_);
}

void File::Seek(int64_t position) {
  if (fd_ < 0) throw RuntimeError(kFileNotOpen);
  if (const FileFault* f = CheckFileFault(FileOp::kSeek, FaultPath())) Fail(f->error, false);
  if (position < 0) throw RuntimeError(kDiskReadError, 0, FaultPath());
  if (position == position_) return;
  // If lseek fails, the offset stays unknown, and the next Seek cannot take the shortcut above, as
  // -1 matches no valid position.
  position_ = -1;
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) Fail(errno, false);
  position_ = position;
}

void File::ReadExact(void* buffer, size_t count) {
  if (fd_ < 0) throw RuntimeError(kFileNotOpen);
  size_t limit = count;
  if (const FileFault* f = CheckFileFault(FileOp::kRead, FaultPath())) {
    if (!f->short_transfer) Fail(f->error, false);
    // An injected short read of 512 bytes really reads 256 and then ends as error 100, like a file
    // that stops early.
    limit = count / 2;
  }
  auto* p = static_cast<char*>(buffer);
  size_t done = 0;
  const int64_t start = position_;
  // Stays -1 if the read throws, because part of the block may already have moved the descriptor.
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
  // From an unknown start the new offset is unknown too; only a later Seek restores it.
  if (start >= 0) position_ = start + static_cast<int64_t>(done);
}

void File::Write(const void* buffer, size_t count) {
  if (fd_ < 0) throw RuntimeError(kFileNotOpen);
  size_t limit = count;
  if (const FileFault* f = CheckFileFault(FileOp::kWrite, FaultPath())) {
    if (!f->short_transfer) Fail(f->error, true);
    // Half the block does reach the file, so a test sees the partial record that a full disk
    // leaves behind.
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
    RecordFileCall(FileCall::kWrite, FaultPath());
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    done += static_cast<size_t>(n);
  }
  if (done < count) Fail(ENOSPC, true);  // the disk took fewer bytes: full
  if (start >= 0) position_ = start + static_cast<int64_t>(done);
}

void File::StartWriteBack() {
  // Offset 0 with length 0 covers the file through to its end.
  if (fd_ >= 0) (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void File::Close() {
  if (!target_.empty() && !given_.empty()) {  // a replacement: in place only when whole
    Finish();
    Replace();
    return;
  }
  if (fd_ < 0) throw RuntimeError(kFileNotOpen);
  // The fault is looked up first but raised only after the real close, so the descriptor is not
  // leaked when a test makes closing fail.
  const FileFault* f = CheckFileFault(FileOp::kClose, FaultPath());
  Release();
  int rc = ::close(fd_);
  int err = errno;
  fd_ = -1;
  position_ = -1;
  if (f) Fail(f->error, true);
  // Linux frees the descriptor even when close is interrupted, so EINTR counts as closed and is
  // not retried, which could hit a number already reused.
  if (rc != 0 && err != EINTR) Fail(err, true);
}

void File::TakeModeAndOwnerOf(const File& other) {
  struct stat st;
  if (fd_ < 0 || other.fd_ < 0 || ::fstat(other.fd_, &st) != 0) return;
  // The mask drops the file type bits: 0100644 becomes 0644.
  if (::fchmod(fd_, st.st_mode & 07777) != 0) Fail(errno, true);
  // The owner and group where the system allows (root, or a group of the user's).
  [[maybe_unused]] int ignored = ::fchown(fd_, st.st_uid, st.st_gid);
}

void File::Swap(File& other) noexcept {
  std::swap(fd_, other.fd_);
  std::swap(path_, other.path_);
  std::swap(target_, other.target_);
  std::swap(position_, other.position_);
  std::swap(seekable_, other.seekable_);
  // The registration has to travel with its descriptor, or a later Release would give up the wrong
  // file.
  std::swap(held_, other.held_);
  std::swap(given_, other.given_);
  std::swap(pending_, other.pending_);
  std::swap(finished_, other.finished_);
}

int64_t File::Size() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size);
}

int64_t File::ModificationTime() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_mtime);
}

}  // namespace platform
