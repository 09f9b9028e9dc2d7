// zalvor-db import FORMAT FILE OUT: a list file made from another program's file.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace listtool {

// args are those after "import"; the tool's exit code.
int RunImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The text of `zalvor-db import --help`.
std::string ImportHelp();
// The words of import for shell completion (cli.h): its formats, the nodelist's among them.
std::string ImportWords();

}  // namespace listtool
