// The seam through which tests make a chosen file operation fail. A fault applies to the
// nth operation of its kind (every file counted, from the last ClearFileFaults on) when that
// operation's path ends in path_suffix (empty: any path). error is an errno value; with
// short_transfer a read or write moves only half its bytes instead.
//
// The same seam keeps, when asked, the record of the calls that bring a file to the disk, in
// the order they were made: so a test sees that a user's file is whole and synced before it
// takes the old one's place, and its folder synced after.
#pragma once
#include <string>
#include <vector>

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

// The calls recorded, each with the path it concerns: a new file created (beside its target
// or in place; the path is the name it is to have), a write to it, its fsync, a link that
// gives it a name (the path is that name), a rename (the path is the new name), the fsync of a
// folder (the path is the folder: "." or ending in "/").
enum class FileCall { kCreate, kWrite, kSync, kLink, kRename, kSyncFolder };
struct FileCallEntry {
  FileCall call;
  std::string path;
};
// From now on every such call that succeeds is recorded (the record starts empty); Reset and
// ClearFileFaults stop it.
void StartFileCallRecord();
// Stops recording and hands the record over.
std::vector<FileCallEntry> StopFileCallRecord();
// For the file operations themselves, after the call succeeded.
void RecordFileCall(FileCall call, const std::string& path);

}  // namespace platform
