// DOS file services on Linux: open, create, seek, read and write blocks, close. Every failure
// raises a RuntimeError carrying its DOS error number; a read past the end of a file is 100.
// Opening reports its error number instead, since callers decide what a missing file means.
// Each operation counts in the fault seam (file_faults.h), through which tests make it fail;
// the replacement of a user's file (CreateReplacing and its steps) is in file_replace.cpp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_faults.h"
#include "platform/open_files.h"

namespace platform {

enum class OpenMode { kRead, kReadWrite };

class File {
 public:
  File() = default;
  ~File();  // releases the descriptor without reporting
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing regular file. Returns 0, or the DOS error number (nothing is raised);
  // anything else (a directory, a FIFO, a device, a socket) is access denied (5).
  int Open(const std::string& path, OpenMode mode);
  // Creates the file, or truncates an existing one, for reading and writing. Raises on failure.
  // A file that the program holds open (the list it reads, the settings file, the other file
  // of an export) is never replaced under it: that is access denied (5), nothing is written.
  void Create(const std::string& path);
  // Creates an empty temporary file beside target (in its folder, with no name where the
  // file system allows), to become target only when whole: Commit puts it in place over
  // target, Discard removes it. Raises as Create does (a folder as target is EISDIR); the test
  // seam counts its operations as operations on target.
  void CreateBeside(const std::string& target);
  // Puts the temporary file in place (its data on the disk first); it stays open as target.
  void Commit();
  // Closes and removes the temporary file; never raises.
  void Discard();
  bool IsTemporary() const { return !target_.empty(); }
  // Gives this file the permission bits, and where the system allows, the owner and group of
  // other's open file (a new version of a file takes the old one's).
  void TakeModeAndOwnerOf(const File& other);
  // Exchanges the two open files (a new version put in place takes the old one's place).
  void Swap(File& other) noexcept;
  // Writes a new version of a user's file, which takes the old one's place only when whole.
  // A symbolic link is followed as WriteTarget follows it (links.h), and the file it names is
  // the target; a link planted by another user in a shared folder is refused. A regular target (or
  // none yet) is written to a temporary file beside it (CreateBeside), which Close puts in
  // place (after fsync) with the old file's permission bits; until then the old file stays as
  // it was, and on any failure, a stop of the program or an end signal the temporary file
  // goes. A target that is not a regular file (a device, a FIFO) is written through, never
  // replaced; a folder is refused (access denied, EISDIR). The files that Create refuses, the
  // running program and the target of another replacement under way are refused as well.
  // Failures carry their errno value and the name given.
  void CreateReplacing(const std::string& path);
  // Writes to the program's standard output (not closed with this object).
  void OpenStandardOutput();
  // Reads standard input as a file of the name "-" (platform::OpenStandardInput). Returns 0, or
  // access denied (5) when it is no file (a device, a folder, too large; the reason is that
  // function's).
  int OpenStandardInput(uint64_t max_bytes);
  // Close in two steps, for files that change together: Finish does all that can fail but
  // putting the new version in place (fsync included), Replace puts it in place and closes.
  // Close is both.
  void Finish();
  void Replace();
  // Whether Seek can move in the file (not a pipe, a terminal or standard output).
  bool Seekable() const { return seekable_; }
  void Seek(int64_t position);
  // Reads exactly count bytes; fewer (the end of the file) is error 100.
  void ReadExact(void* buffer, size_t count);
  void Write(const void* buffer, size_t count);
  // Has the system begin to put what was written so far on the disk, and returns at once: the
  // sync that puts a file in place then has less to wait for. A hint; nothing is raised.
  void StartWriteBack();
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  // The size of the open file in bytes (0 when it cannot be known).
  int64_t Size() const;
  // The modification time of the open file, local time, seconds since the epoch.
  int64_t ModificationTime() const;

 private:
  int fd_ = -1;
  std::string path_;
  std::string target_;  // for a temporary file: the file it is to become
  const std::string& FaultPath() const { return target_.empty() ? path_ : target_; }
  // Where the descriptor stands, or -1 when that is not known: a seek to where it already
  // stands (the next record of a pass through a file) needs no call to the system.
  int64_t position_ = -1;
  bool seekable_ = true;
  // Which file this is on its device, while it is open.
  FileIdentity held_;
  // For a replacement (CreateReplacing): the name given, the folder-and-name of its target
  // while it is under way, and whether Finish has run.
  std::string given_, pending_;
  bool finished_ = false;
  void Register();
  void Release();
  void EndReplacement();
  [[noreturn]] void Fail(int err, bool writing);
};

// Opens a regular file (O_RDONLY or O_RDWR in flags) without ever blocking on it or opening
// anything else: what is not a regular file is refused before the open (opening a device can
// act on it: a serial line raises its modem lines), and the open descriptor is looked at again,
// in case a FIFO was put there meanwhile. The descriptor (blocking again) and the file's size,
// or -1 with err: the errno of the failure, EISDIR for a folder, kNotRegularFile for the rest.
constexpr int kNotRegularFile = -1;
int OpenRegularFile(const std::string& path, int flags, uint64_t& size, int& err);

}  // namespace platform
