// zalvor-db: the list tool for the people who compile the list.
#include <iostream>
#include <string>
#include <vector>

#include "platform/temp_files.h"
#include "zalvor-db/cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // An end signal while a file is written leaves no temporary file behind.
  platform::RemoveTemporaryFilesOnSignal();
  std::vector<std::string> args(argv + 1, argv + argc);
  int rc = listtool::RunTool(args, std::cout, std::cerr);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "zalvor-db: cannot write to standard output\n";
    return 1;
  }
  return rc;
}
