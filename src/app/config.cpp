#include "app/config.h"

namespace app {

// The record is the first 176 bytes of the file; whatever follows them is left as it is.
void ConfigFile::LoadConfig(ConfigRecord& record) {
  file_.Seek(0);
  file_.ReadExact(&record, sizeof record);
}

void ConfigFile::SaveConfig(const ConfigRecord& record) {
  file_.Seek(0);
  file_.Write(&record, sizeof record);
}

}  // namespace app
