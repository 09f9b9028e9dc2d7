#include "platform/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/errors.h"

namespace platform {

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderWritable(const std::string& folder) {
  return ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

int MakeFolders(const std::string& folder) {
  struct stat st;
  if (folder.empty() || ::stat(folder.c_str(), &st) == 0) return 0;
  const size_t slash = folder.find_last_of('/', folder.size() > 1 ? folder.size() - 2 : 0);
  if (slash != std::string::npos && slash > 0)
    if (int rc = MakeFolders(folder.substr(0, slash))) return rc;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return DosErrorFromErrno(errno, true);
  return 0;
}

std::string WhyNotWritable(const std::string& path) {
  if (::access(path.c_str(), W_OK) == 0) return "";
  return std::strerror(errno);
}

}  // namespace platform
