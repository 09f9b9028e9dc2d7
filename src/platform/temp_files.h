// The files that a signal ending the program removes: the temporary files of the users'
// files being written, which must not stay behind, and the one file that a start must not
// leave half made. The terminal's handlers remove them as they give the terminal back; a
// program that does not take the terminal has them removed by RemoveTemporaryFilesOnSignal.
#pragma once
#include <string>

namespace platform {

// The file that a signal removes (empty: none).
void SetRemovePath(const std::string& path);

// The temporary files that a signal removes as well, while a user's file is being written.
// False when there is no room for another (the file is then written all the same).
bool AddTemporaryFile(const std::string& path);
void DropTemporaryFile(const std::string& path);

// Removes every file named above; safe in a signal handler.
void RemoveFilesLeftBySignal();

// In a program that does not take the terminal: the end signals remove the files, then end
// the program as they would have. A signal that is ignored or handled already keeps its way.
void RemoveTemporaryFilesOnSignal();

}  // namespace platform
