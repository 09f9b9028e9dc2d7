// The list tool's FidoNet commands: `import nodelist NODELIST OUT`, a list made from a
// nodelist, and `nodelist apply OLD NODEDIFF NEW`, this week's nodelist from last week's.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace listtool {

// args are those after "import nodelist"; the tool's exit code.
int RunImportNodelist(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string ImportNodelistHelp();

// args are those after "nodelist".
int RunNodelist(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string NodelistHelp();

}  // namespace listtool
