/*
 * Makes chosen file operations fail on demand and logs file calls, for tests. Faults, counters and
 * the log all live in the one Machine, so they are shared by every File.
 */
#include "platform/file_faults.h"

#include "platform/machine.h"

#include <utility>

namespace platform {

namespace {

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

void InjectFileFault(const FileFault& fault) { TheMachine().file_faults.push_back(fault); }

void ClearFileFaults() { TheMachine().ClearFileFaults(); }

int FileOperationCount(FileOp op) { return TheMachine().file_op_counts[static_cast<int>(op)]; }

const FileFault* CheckFileFault(FileOp op, const std::string& path) {
  Machine& m = TheMachine();
  // Counts all operations of this kind, whatever the path: a fault with nth 3 fires only if the
  // third one is on a matching file.
  int n = ++m.file_op_counts[static_cast<int>(op)];
  for (const FileFault& f : m.file_faults)
    if (f.op == op && f.nth == n && EndsWith(path, f.path_suffix)) return &f;
  return nullptr;
}

void StartFileCallRecord() {
  Machine& m = TheMachine();
  // Entries left from an earlier recording are dropped, so the log covers one run.
  m.file_calls.clear();
  m.recording_file_calls = true;
}

std::vector<FileCallEntry> StopFileCallRecord() {
  Machine& m = TheMachine();
  m.recording_file_calls = false;
  return std::move(m.file_calls);
}

void RecordFileCall(FileCall call, const std::string& path) {
  Machine& m = TheMachine();
  if (m.recording_file_calls) m.file_calls.push_back({call, path});
}

}  // namespace platform
