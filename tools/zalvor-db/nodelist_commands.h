// The list tool's FidoNet commands: `import nodelist NODELIST OUT`, a list made from a
// nodelist, and `nodelist apply OLD NODEDIFF NEW`, this week's nodelist from last week's.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "util/command_line.h"

namespace listtool {

// args are those after "import nodelist"; the tool's exit code.
int RunImportNodelist(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string ImportNodelistHelp();
// The options of import nodelist.
std::vector<util::OptionSpec> ImportNodelistOptions();

// args are those after "nodelist".
int RunNodelist(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
std::string NodelistHelp();
// The words of nodelist for shell completion (cli.h).
std::string NodelistWords();

}  // namespace listtool
