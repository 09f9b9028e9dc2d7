/*
 * Turns a list in memory into file bytes, and reads lists back either whole or through a reader
 * that hands out one record at a time. Both ways open through one helper that accepts only regular
 * files, and read through one loop that hides short reads. A list with records missing at its end
 * still reads whole as a success, while the reader marks it as failed once it reaches the gap. The
 * reader needs Open before Next, and its records lie in a buffer that each refill overwrites.
 */
#include "zalvor-db/list_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file.h"

namespace listtool {

namespace {

// Reads up to count bytes; returns how many arrived (fewer only at the end of the file), or
// -1 on an error.
int64_t ReadUpTo(int fd, void* buffer, size_t count) {
  // One read may bring fewer bytes than asked before the end of the file, so the loop asks until
  // count is reached or read gives 0. On an error, bytes that had already arrived are not
  // reported.
  auto* p = static_cast<char*>(buffer);
  size_t got = 0;
  while (got < count) {
    ssize_t n = ::read(fd, p + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(got);
}

}  // namespace

std::string ListBytes(const ListImage& list) {
  // A copy takes the new count, so the caller's header stays as it is.
  db::DbHeader header = list.header;
  header.RecordCount.Set(static_cast<uint16_t>(list.records.size()));
  std::string bytes;
  bytes.reserve(sizeof header + list.records.size() * sizeof(db::BbsRecord));
  bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
  for (const auto& r : list.records) bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  return bytes;
}

namespace {

// Opens a list for reading: its descriptor and size, or -1 with the reason in error. A list
// is a regular file: anything else (a FIFO, a device such as /dev/zero, a socket, a directory)
// is refused without blocking.
int OpenList(const std::string& path, uint64_t& size, std::string& error) {
  int err = 0;
  const int fd = platform::OpenRegularFile(path, O_RDONLY, size, err);
  // kNotRegularFile is told apart first because it has its own text here instead of strerror's.
  if (fd < 0) error = err == platform::kNotRegularFile ? "Not a regular file" : std::strerror(err);
  return fd;
}

}  // namespace

bool ReadListFile(const std::string& path, ListFileContents& out, std::string& error) {
  out = ListFileContents{};
  uint64_t file_size = 0;
  const int fd = OpenList(path, file_size, error);
  if (fd < 0) return false;
  bool ok = true;
  uint64_t consumed = 0;
  int64_t n = ReadUpTo(fd, &out.header, sizeof out.header);
  if (n < 0) ok = false;
  else consumed += static_cast<uint64_t>(n);
  out.has_header = n == static_cast<int64_t>(sizeof out.header);
  if (ok && out.has_header) {
    const uint16_t count = out.header.RecordCount.Get();
    out.records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      db::BbsRecord r;
      n = ReadUpTo(fd, &r, sizeof r);
      if (n < 0) {
        ok = false;
        break;
      }
      consumed += static_cast<uint64_t>(n);
      // Part of a record counts towards the size but is not kept; records then stays shorter than
      // count, and trailing stays 0.
      if (n < static_cast<int64_t>(sizeof r)) break;
      out.records.push_back(r);
    }
    // What lies behind the last counted record: measured, not read, in a regular file.
    if (ok && out.records.size() == count) {
      // With 10 bytes after the last counted record, trailing becomes 10. If the file grew after
      // it was measured, consumed can exceed file_size and the subtraction would wrap, so the rest
      // is read and counted instead.
      if (file_size >= consumed) {
        out.trailing = file_size - consumed;
        consumed = file_size;
      } else {
        char chunk[65536];
        while ((n = ReadUpTo(fd, chunk, sizeof chunk)) > 0) {
          out.trailing += static_cast<uint64_t>(n);
          consumed += static_cast<uint64_t>(n);
        }
        if (n < 0) ok = false;
      }
    }
  }
  // Taken before close, which may change errno.
  if (!ok) error = std::strerror(errno);
  out.size = consumed;
  ::close(fd);
  return ok;
}

ListFileReader::~ListFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool ListFileReader::Open(const std::string& path, std::string& error) {
  fd_ = OpenList(path, size_, error);
  if (fd_ < 0) return false;
  const int64_t n = ReadUpTo(fd_, &header_, sizeof header_);
  if (n < 0) {
    error = std::strerror(errno);
    return false;
  }
  has_header_ = n == static_cast<int64_t>(sizeof header_);
  if (!has_header_) {
    size_ = static_cast<uint64_t>(n);
    return true;
  }
  // Part of a record at the end is rounded away: room for 3 and a half records gives 3, or 2 when
  // the header counts only 2.
  const uint64_t whole = (size_ - sizeof header_) / sizeof(db::BbsRecord);
  present_ = static_cast<uint32_t>(std::min<uint64_t>(whole, Count()));
  // At least one record of room even when none is present: with an empty buffer Next would ask for
  // 0 records, get 0, and take a cut list for a finished one.
  buffer_.resize(std::min<uint32_t>(kPiece, std::max<uint32_t>(present_, 1)));
  return true;
}

const db::BbsRecord* ListFileReader::Next() {
  // Buffered records go out before failed_ is looked at, so the whole records of a short last
  // piece still reach the caller.
  if (next_ < buffered_) {
    ++read_;
    return &buffer_[next_++];
  }
  if (failed_ || !has_header_ || read_ >= Count()) return nullptr;
  const uint32_t want = std::min<uint32_t>(static_cast<uint32_t>(buffer_.size()), Count() - read_);
  const int64_t n = ReadUpTo(fd_, buffer_.data(), uint64_t{want} * sizeof(db::BbsRecord));
  if (n < 0) {
    failed_ = true;
    error_ = std::strerror(errno);
    return nullptr;
  }
  buffered_ = static_cast<uint32_t>(static_cast<uint64_t>(n) / sizeof(db::BbsRecord));
  next_ = 0;
  if (buffered_ < want) {
    failed_ = true;  // the file ends before its last counted record
    // An empty error text tells a cut file from a failed read.
    error_.clear();
  }
  if (buffered_ == 0) return nullptr;
  ++read_;
  return &buffer_[next_++];
}

bool ListFileReader::Rewind() {
  // Zeroing buffered_ and next_ makes the next call read afresh instead of handing out what the
  // buffer still holds.
  read_ = buffered_ = next_ = 0;
  failed_ = false;
  if (::lseek(fd_, sizeof header_, SEEK_SET) < 0) {
    failed_ = true;
    error_ = std::strerror(errno);
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  char chunk[65536];
  int64_t n;
  while ((n = ReadUpTo(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(n));
  if (n < 0) error = std::strerror(errno);
  ::close(fd);
  // The loop ends with 0 at the end of the file and -1 on an error, when bytes may hold a part.
  return n == 0;
}

bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& error) {
  try {
    platform::File out;
    out.CreateReplacing(path);
    out.Write(bytes.data(), bytes.size());
    out.Close();
    return true;
  } catch (const platform::RuntimeError& e) {
    error = SystemErrorText(e);
    return false;
  }
}

std::string SystemErrorText(const platform::RuntimeError& e) {
  if (e.SystemError() == EBUSY) return "the file is in use (the list being read, or the program itself)";
  if (e.SystemError() != 0) return std::strerror(e.SystemError());
  return "error " + std::to_string(e.Code());
}

}  // namespace listtool
