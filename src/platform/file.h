// DOS file services on Linux: open, create, seek, read and write blocks, close. Every failure
// raises a RuntimeError carrying its DOS error number; a read past the end of a file is 100.
// Opening reports its error number instead, since callers decide what a missing file means.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class OpenMode { kRead, kReadWrite };

class File {
 public:
  File() = default;
  ~File();  // releases the descriptor without reporting
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file. Returns 0, or the DOS error number (nothing is raised).
  int Open(const std::string& path, OpenMode mode);
  // Creates the file, or truncates an existing one, for reading and writing. Raises on failure.
  // A file that the program holds open (the list it reads, the settings file, the other file
  // of an export) is never replaced under it: that is access denied (5), nothing is written.
  void Create(const std::string& path);
  void Seek(int64_t position);
  // Reads exactly count bytes; fewer (the end of the file) is error 100.
  void ReadExact(void* buffer, size_t count);
  void Write(const void* buffer, size_t count);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  // The modification time of the open file, local time, seconds since the epoch.
  int64_t ModificationTime() const;

 private:
  int fd_ = -1;
  std::string path_;
  // Where the descriptor stands, or -1 when that is not known: a seek to where it already
  // stands (the next record of a pass through a file) needs no call to the system.
  int64_t position_ = -1;
  // Which file this is on its device, while it is open.
  uint64_t device_ = 0, inode_ = 0;
  void Register();
  void Release();
};

// The seam through which tests make a chosen file operation fail. A fault applies to the
// nth operation of its kind (every file counted, from the last ClearFileFaults on) when that
// operation's path ends in path_suffix (empty: any path). error is an errno value; with
// short_transfer a read or write moves only half its bytes instead.
enum class FileOp { kOpen, kCreate, kSeek, kRead, kWrite, kClose };
struct FileFault {
  FileOp op;
  std::string path_suffix;
  int nth = 1;
  int error = 0;
  bool short_transfer = false;
};
void InjectFileFault(const FileFault& fault);
void ClearFileFaults();
// How many operations of a kind have run since the last ClearFileFaults (for tests).
int FileOperationCount(FileOp op);

// Removes a file; false when it could not be removed.
bool RemoveFile(const std::string& path);

}  // namespace platform
