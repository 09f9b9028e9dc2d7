/*
 * Stateless wrappers over POSIX calls that test paths, remove a file and make missing folders,
 * reporting failure through their return values.
 */
#include "platform/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsSpecialFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode);
}

bool FolderWritable(const std::string& folder) {
  // Adding an entry to a folder takes search permission (X_OK) as well as write.
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

int MakeFolders(const std::string& folder, const std::string& above_from) {
  struct stat st;
  if (folder.empty() || ::stat(folder.c_str(), &st) == 0) return 0;
  std::string base = above_from;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string name = folder;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  // With above_from "/home/u/", "/home/u/a" recurses to "/home/u"; if that is missing too, the
  // names match here before anything is made.
  if (!base.empty() && name == base) return ENOENT;  // the folder that must be there is not
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos && slash > 0)
    if (int err = MakeFolders(name.substr(0, slash), above_from)) return err;
  // EEXIST counts as success: another process may have made the folder since the stat above.
  if (::mkdir(name.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return 0;
}

std::string WhyNotWritable(const std::string& path) {
  if (::access(path.c_str(), W_OK) == 0) return "";
  return std::strerror(errno);
}

}  // namespace platform
