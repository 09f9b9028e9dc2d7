// Files for programs without a screen, with the system's words for what went wrong in place of
// a DOS error number: a list read from start to end in large reads, a file read whole, a file
// written whole or not at all.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace platform {

// A regular file open for reading (a link followed).
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // False, with the reason in error, when it cannot be opened or is not a regular file: a
  // FIFO, a device, a socket is refused without blocking on it ("Not a regular file"), a
  // folder is "Is a directory".
  bool Open(const std::string& path, std::string& error);
  // Standard input as such a file (platform::OpenStandardInput).
  bool OpenStandardInput(uint64_t max_bytes, std::string& error);
  uint64_t Size() const { return size_; }  // when it was opened
  // Reads up to count bytes: how many arrived (fewer only at the end of the file), or -1 with
  // the reason in error.
  int64_t Read(void* buffer, size_t count, std::string& error);
  // Moves to a position from the start; false with the reason in error.
  bool SeekTo(uint64_t position, std::string& error);
  // The rest of the file into bytes, read straight into room taken once for its size (in huge
  // pages where the system offers them), and on while it grows, until its end or until bytes
  // holds more than max_bytes; false with the reason in error when a read fails.
  bool ReadRest(std::string& bytes, size_t max_bytes, std::string& error);

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Standard input as a regular file that can be measured and read again. A file given with "<"
// is read where it is; a pipe or a socket is read to its end, once, into a file of its own in
// memory (more than max_bytes is refused: "larger than N MiB"); a device (a terminal,
// /dev/zero) is refused as a list's name is ("Not a regular file"), a folder too. Each call
// gives a new descriptor of that file at its start (close-on-exec) and its size, or -1 with the
// reason in error.
int OpenStandardInput(uint64_t max_bytes, uint64_t& size, std::string& error);

// Reads a whole file. False, with the reason in error, when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// Reads a file whole, or standard input for "-", refusing more than max_bytes (an endless
// input such as /dev/zero ends there). False, with the reason in error, when it cannot be read.
bool ReadInputWhole(const std::string& path, size_t max_bytes, std::string& bytes, std::string& error);

// Writes bytes to path whole or not at all, as File::CreateReplacing does: a link is
// followed, a regular file replaced only when the new one is whole (keeping its permissions),
// a device or FIFO written through, a folder refused. On failure the reason is in error and an
// existing file at path is left as it was.
bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& error);

// The same with the bytes in pieces, written one after another (a header and a body made apart).
bool WritePiecesWhole(const std::string& path, std::initializer_list<std::string_view> pieces, std::string& error);

// The reason of a failed file operation, for a message: the system's text for its errno.
std::string SystemErrorText(const RuntimeError& e);

}  // namespace platform
