// The list tool as its main runs it, for the tests and measurements that run it in this
// process (so that the file-fault seam reaches it): the command line without the program's
// name, results on out, messages on err, the exit code back. The tool's headers stay its own.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace listtool {
int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
}  // namespace listtool

namespace tool_testing {
// The tool's exit codes, as its --help and manual page give them.
enum ToolExit : int { kExitOk = 0, kExitFailed = 1, kExitUsage = 2, kExitIncomplete = 3 };
}  // namespace tool_testing
