#include "platform/plain_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/file.h"

namespace platform {

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool InputFile::Open(const std::string& path, std::string& error) {
  int err = 0;
  fd_ = OpenRegularFile(path, O_RDONLY, size_, err);
  if (fd_ < 0) error = err == kNotRegularFile ? "Not a regular file" : std::strerror(err);
  return fd_ >= 0;
}

namespace {

// Standard input once read: a descriptor of its file (the file given with "<", or the copy of
// a pipe), or the reason it is none.
struct StandardInputFile {
  bool read = false;
  int fd = -1;
  std::string error;
};

StandardInputFile& TakenStandardInput() {
  static StandardInputFile taken;
  return taken;
}

// Reads standard input into taken: a regular file stays where it is, a pipe or a socket is
// copied to its end into a file in memory.
void TakeStandardInput(uint64_t max_bytes, StandardInputFile& taken) {
  taken.read = true;
  struct stat st{};
  if (::fstat(STDIN_FILENO, &st) != 0) {
    taken.error = std::strerror(errno);
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    taken.error = std::strerror(EISDIR);
    return;
  }
  if (S_ISREG(st.st_mode)) {
    taken.fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (taken.fd < 0) taken.error = std::strerror(errno);
    return;
  }
  if (!S_ISFIFO(st.st_mode) && !S_ISSOCK(st.st_mode)) {
    taken.error = "Not a regular file";
    return;
  }
  const int fd = ::memfd_create("standard input", MFD_CLOEXEC);
  if (fd < 0) {
    taken.error = std::strerror(errno);
    return;
  }
  char chunk[65536];
  uint64_t size = 0;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) taken.error = std::strerror(errno);
    if (n <= 0) break;
    if (size + static_cast<uint64_t>(n) > max_bytes) {
      taken.error = "larger than " + std::to_string(max_bytes >> 20) + " MiB";
      break;
    }
    for (ssize_t put = 0; put < n && taken.error.empty();) {
      const ssize_t w = ::write(fd, chunk + put, static_cast<size_t>(n - put));
      if (w < 0 && errno != EINTR) taken.error = std::strerror(errno);
      if (w > 0) put += w;
    }
    if (!taken.error.empty()) break;
    size += static_cast<uint64_t>(n);
  }
  if (taken.error.empty())
    taken.fd = fd;
  else
    ::close(fd);
}

}  // namespace

int OpenStandardInput(uint64_t max_bytes, uint64_t& size, std::string& error) {
  StandardInputFile& taken = TakenStandardInput();
  if (!taken.read) TakeStandardInput(max_bytes, taken);
  if (taken.fd < 0) {
    error = taken.error;
    return -1;
  }
  // A new open of the same file, so that each reader has a position of its own from the start.
  const int fd = ::open(("/proc/self/fd/" + std::to_string(taken.fd)).c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st{};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  size = static_cast<uint64_t>(st.st_size);
  return fd;
}

bool InputFile::OpenStandardInput(uint64_t max_bytes, std::string& error) {
  fd_ = platform::OpenStandardInput(max_bytes, size_, error);
  return fd_ >= 0;
}

int64_t InputFile::Read(void* buffer, size_t count, std::string& error) {
  auto* p = static_cast<char*>(buffer);
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd_, p + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      return -1;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(got);
}

bool InputFile::SeekTo(uint64_t position, std::string& error) {
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0) return true;
  error = std::strerror(errno);
  return false;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  char chunk[65536];
  ssize_t n;
  for (;;) {
    n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes.append(chunk, static_cast<size_t>(n));
  }
  if (n < 0) error = std::strerror(errno);
  ::close(fd);
  return n == 0;
}

namespace {

// Room of many megabytes that is about to be filled is better given in huge pages where the
// system offers them on request: a fault per 2 MiB instead of one per 4 KiB. A hint only.
void AdviseHugePages(void* bytes, size_t size) {
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const auto start = (reinterpret_cast<uintptr_t>(bytes) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<uintptr_t>(bytes) + size) & ~(kHuge - 1);
  if (end > start) (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace

bool InputFile::ReadRest(std::string& bytes, size_t max_bytes, std::string& error) {
  bytes.clear();
  const uint64_t at = static_cast<uint64_t>(::lseek(fd_, 0, SEEK_CUR));
  const uint64_t rest = size_ > at ? size_ - at : 0;
  bytes.reserve(static_cast<size_t>(std::min<uint64_t>(rest, max_bytes)) + 1);
  AdviseHugePages(bytes.data(), bytes.capacity());
  while (bytes.size() <= max_bytes) {
    // The room left, a MiB at a time, or a piece more where the file has grown past it; a read
    // that fills less than it asked for has met the end. The zeros that resize fills the room
    // with are still in the cache when the read puts the file's bytes over them, where room of
    // many megabytes at once would be filled past the cache, and read again from memory.
    constexpr size_t kStep = size_t{1} << 20;
    const size_t held = bytes.size();
    bytes.resize(held + (bytes.capacity() > held ? std::min(bytes.capacity() - held, kStep) : 65536));
    const size_t asked = bytes.size() - held;
    const int64_t n = Read(bytes.data() + held, asked, error);
    bytes.resize(held + static_cast<size_t>(n > 0 ? n : 0));
    if (n < 0) return false;
    if (static_cast<size_t>(n) < asked) break;
  }
  return true;
}

bool ReadInputWhole(const std::string& path, size_t max_bytes, std::string& bytes, std::string& error) {
  bytes.clear();
  const bool standard_input = path == "-";
  const int fd = standard_input ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  // A file's size is known: room for it once (and for a little more, which a parser may read
  // past the end), and the reads go straight into it.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= max_bytes)
    bytes.reserve(static_cast<size_t>(st.st_size) + 64);
  AdviseHugePages(bytes.data(), bytes.capacity());
  bool ok = true;
  char chunk[65536];
  for (;;) {
    if (bytes.capacity() - bytes.size() >= sizeof chunk) {
      const size_t at = bytes.size();
      bytes.resize(bytes.capacity());
      const ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
      bytes.resize(at + static_cast<size_t>(n > 0 ? n : 0));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = std::strerror(errno);
        ok = false;
        break;
      }
      if (n == 0) break;
      if (bytes.size() > max_bytes) {
        error = "larger than " + std::to_string(max_bytes >> 20) + " MiB";
        ok = false;
        break;
      }
      continue;
    }
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > max_bytes) {
      error = "larger than " + std::to_string(max_bytes >> 20) + " MiB";
      ok = false;
      break;
    }
    bytes.append(chunk, static_cast<size_t>(n));
  }
  if (!standard_input) ::close(fd);
  return ok;
}

bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& error) {
  return WritePiecesWhole(path, {bytes}, error);
}

bool WritePiecesWhole(const std::string& path, std::initializer_list<std::string_view> pieces, std::string& error) {
  try {
    File out;
    out.CreateReplacing(path);
    for (const std::string_view piece : pieces) out.Write(piece.data(), piece.size());
    out.Close();
    return true;
  } catch (const RuntimeError& e) {
    error = SystemErrorText(e);
    return false;
  }
}

std::string SystemErrorText(const RuntimeError& e) {
  if (e.SystemError() == EBUSY) return "the file is in use (the list being read, or the program itself)";
  if (e.SystemError() != 0) return std::strerror(e.SystemError());
  return "error " + std::to_string(e.Code());
}

}  // namespace platform
