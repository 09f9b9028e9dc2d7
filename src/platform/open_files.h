// The files the program holds open, and the users' files it is replacing, kept in the machine
// state: a file held open is never created over, and one target is replaced by one writer at
// a time.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Which file an open descriptor is on its device.
struct FileIdentity {
  uint64_t device = 0, inode = 0;
};

// Registers the file open at fd; its identity, or none (zeros) when the system cannot say.
FileIdentity RegisterOpenFile(int fd);
// Forgets one registration of the file.
void ReleaseOpenFile(const FileIdentity& file);
// Whether the file at path (a link followed) is one the program holds open.
bool IsHeldOpen(const std::string& path);

// The targets of the replacements under way, each named by its folder's real path and its
// name (CanonicalTarget).
void AddPendingReplacement(const std::string& canonical);
void DropPendingReplacement(const std::string& canonical);
bool IsPendingReplacement(const std::string& canonical);

}  // namespace platform
