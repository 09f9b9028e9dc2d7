#include "platform/plain_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
