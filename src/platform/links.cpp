#include "platform/links.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

std::string FolderPart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The path the kernel has for an open descriptor.
bool PathOfDescriptor(int fd, std::string& path) {
  char buffer[PATH_MAX];
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(self.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return false;
  path.assign(buffer, static_cast<size_t>(n));
  return true;
}

// The kernel's rule for a link in a sticky folder that everyone may write: only the user's own
// links and those of the folder's owner are followed.
bool MayFollow(const std::string& link, const struct stat& link_st) {
  const std::string folder = FolderPart(link);
  struct stat st;
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return true;  // the kernel will say why
  const bool shared = (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0;
  return !shared || link_st.st_uid == ::geteuid() || link_st.st_uid == st.st_uid;
}

}  // namespace

bool IsLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

int WriteTarget(const std::string& path, std::string& target) {
  target = path;
  struct stat st;
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
  // Every link on the way is held to the rule; the last name is where a missing file goes.
  std::string at = path;
  for (int hops = 0;; ++hops) {
    if (hops == 40) return ELOOP;
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (!MayFollow(at, st)) return EACCES;
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), buffer, sizeof buffer);
    if (n < 0) return errno;
    if (n == 0 || static_cast<size_t>(n) >= sizeof buffer) return n == 0 ? ENOENT : ENAMETOOLONG;
    const std::string link(buffer, static_cast<size_t>(n));
    at = link[0] == '/' ? link : FolderPart(at) + link;
  }
  // The kernel follows the links itself, and where it arrives is the target.
  int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd >= 0) {
    const bool known = PathOfDescriptor(fd, target);
    ::close(fd);
    return known ? 0 : ENOENT;
  }
  if (errno != ENOENT) return errno;
  // A link to a file not made yet: the last link's name, in its folder as the kernel finds it.
  const std::string folder = FolderPart(at);
  fd = ::open(folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  std::string real;
  const bool known = PathOfDescriptor(fd, real);
  ::close(fd);
  if (!known) return ENOENT;
  target = (real == "/" ? real : real + "/") + at.substr(folder.size());
  return 0;
}

}  // namespace platform
