// The seam through which tests make a chosen file operation fail. A fault applies to the
// nth operation of its kind (every file counted, from the last ClearFileFaults on) when that
// operation's path ends in path_suffix (empty: any path). error is an errno value; with
// short_transfer a read or write moves only half its bytes instead.
#pragma once
#include <string>

namespace platform {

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

// For the file operations themselves: counts the operation on path and returns the fault
// that applies to it, if any.
const FileFault* CheckFileFault(FileOp op, const std::string& path);

}  // namespace platform
