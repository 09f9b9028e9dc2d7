// The program's own path and the files that lie beside it.
#pragma once
#include <string>

namespace platform {

// The running executable's full path (links resolved). A test may set another.
std::string ExecutablePath();
void SetExecutablePathForTests(const std::string& path);

// A fixed name looked up in a directory (which ends in "/" or is empty): the name itself when
// a file of that exact name exists there, else the first entry that matches it without
// regard to case, else the name as given. Returns the full path.
std::string FindBeside(const std::string& directory, const std::string& name);

// A variable of the environment; empty when it is not set.
std::string EnvironmentValue(const char* name);
// The user's home folder: $HOME, else the password database's entry; empty when neither.
std::string HomeDirectory();

}  // namespace platform
