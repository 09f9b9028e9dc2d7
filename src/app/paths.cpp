#include "app/paths.h"

#include "platform/program.h"
#include "util/text.h"

namespace app {

ProgramPaths BuildPaths(const std::string& exe) {
  const std::string drive = util::DriveLetter(exe);
  std::string dir = util::WithBackslash(util::DirWithoutDrive(exe));
  if (!drive.empty()) dir = drive + ":" + dir;
  ProgramPaths p;
  p.DatabasePath = platform::FindBeside(dir, "RODO_ZEV.DAT");
  p.ConfigPath = platform::FindBeside(dir, util::FileNameOf(exe) + ".CFG");
  return p;
}

}  // namespace app
