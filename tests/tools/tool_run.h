// Running zalvor-db inside a test: its exit code and what it wrote on each stream.
#pragma once
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/list_tool.h"

namespace tool_testing {

struct Outcome {
  int rc;
  std::string out, err;
};

inline Outcome Tool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int rc = listtool::RunTool(args, out, err);
  return {rc, out.str(), err.str()};
}

// The source of the bundled sample list.
inline std::string SampleSource() {
  return (std::filesystem::path(ZALVOR_SOURCE_DIR) / "data" / "sample-list.txt")
      .string();
}

}  // namespace tool_testing
