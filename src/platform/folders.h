// Files and folders by name: whether a file is there, whether a folder takes new files,
// making folders, removing a file.
#pragma once
#include <string>

namespace platform {

// Removes a file; false when it could not be removed.
bool RemoveFile(const std::string& path);

// Whether something other than a folder stands at path.
bool FileExists(const std::string& path);
// Whether what stands at path (its links followed) is neither a regular file nor a folder: a
// device or a FIFO, which a file written there goes through.
bool IsSpecialFile(const std::string& path);
// Whether new files can be made in the folder.
bool FolderWritable(const std::string& folder);
// Makes the folder and those above it that are missing (the new ones for the user alone),
// but never above_from itself or what is above it, which must be there already (a home
// folder; empty: anything may be made); 0, or the errno value of the failure.
int MakeFolders(const std::string& folder, const std::string& above_from = "");
// Why an existing file cannot be written, as the system words it ("Permission denied",
// "Read-only file system"); empty when it can be.
std::string WhyNotWritable(const std::string& path);

}  // namespace platform
