#include "app/startup.h"

#include "app/paths.h"
#include "db/database.h"
#include "platform/cp866.h"
#include "platform/program.h"
#include "util/text.h"

using namespace platform::literals;

namespace app {

int Run(int, char**) {
  const ProgramPaths paths = BuildPaths(platform::ExecutablePath());
  db::BbsDatabase database;
  if (!database.Open(paths.DatabasePath)) util::FatalExit("Невозможно открыть файл базы данных!"_cp, true);
  if (!database.CheckFileStamp()) util::FatalExit("Файл данных был изменен!"_cp, true);
  database.Rewind();
  const int n = database.RecordCount();
  for (int i = 1; i <= n; ++i) database.Select(i);
  return 0;
}

}  // namespace app
