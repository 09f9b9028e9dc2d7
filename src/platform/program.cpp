/*
 * Finds the running program's own path, a file whose name may differ in case, and the user's home
 * folder. The override path is the only state kept between calls; while it is not empty, it wins
 * over the system's answer.
 */
#include "platform/program.h"

#include <dirent.h>
#include <pwd.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {

namespace {
std::string& OverridePath() {
  static std::string path;
  return path;
}
}  // namespace

std::string ExecutablePath() {
  if (!OverridePath().empty()) return OverridePath();
  std::vector<char> buf(PATH_MAX + 1);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    // readlink cuts a long path without an error and adds no terminator, so a count equal to the
    // buffer's size may mean a cut path: 4097 of 4097 bytes doubles the buffer and reads again.
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

void SetExecutablePathForTests(const std::string& path) { OverridePath() = path; }

std::string FindBeside(const std::string& directory, const std::string& name) {
  const std::string exact = directory + name;
  struct stat st;
  if (::stat(exact.c_str(), &st) == 0) return exact;
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  // The path returned is therefore no proof that the file exists.
  if (!dir) return exact;
  std::string found;
  while (dirent* e = ::readdir(dir)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = directory + e->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found.empty() ? exact : found;
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string HomeDirectory() {
  std::string home = EnvironmentValue("HOME");
  // A HOME that is set but empty counts as unset.
  if (!home.empty()) return home;
  std::vector<char> buf(16384);
  passwd entry;
  passwd* found = nullptr;
  // A user without an entry gives 0 with found null, so both are tested; pw_dir points into buf
  // and is copied before buf goes.
  if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
    home = found->pw_dir;
  return home;
}

}  // namespace platform
