/*
 * Keeps two registers in the machine state: files held open, matched by device and inode, and
 * replacement targets, matched by their exact text. Each registration needs its own release.
 */
#include "platform/open_files.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/machine.h"

namespace platform {

FileIdentity RegisterOpenFile(int fd) {
  struct stat st;
  // On failure nothing is registered, and the caller gets the zero identity.
  if (::fstat(fd, &st) != 0) return {};
  const FileIdentity file{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  TheMachine().open_files.emplace_back(file.device, file.inode);
  return file;
}

void ReleaseOpenFile(const FileIdentity& file) {
  auto& files = TheMachine().open_files;
  for (auto it = files.begin(); it != files.end(); ++it)
    if (it->first == file.device && it->second == file.inode) {
      // One entry goes per call, so a file registered twice stays held until its second release.
      files.erase(it);
      break;
    }
}

bool IsHeldOpen(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  // Comparing identities instead of names also finds the file through a hard link or another path.
  for (const auto& [device, inode] : TheMachine().open_files)
    if (device == static_cast<uint64_t>(st.st_dev) && inode == static_cast<uint64_t>(st.st_ino)) return true;
  return false;
}

void AddPendingReplacement(const std::string& canonical) { TheMachine().pending_replacements.push_back(canonical); }

void DropPendingReplacement(const std::string& canonical) {
  auto& targets = TheMachine().pending_replacements;
  const auto it = std::find(targets.begin(), targets.end(), canonical);
  if (it != targets.end()) targets.erase(it);
}

bool IsPendingReplacement(const std::string& canonical) {
  const auto& targets = TheMachine().pending_replacements;
  return std::find(targets.begin(), targets.end(), canonical) != targets.end();
}

}  // namespace platform
