#include "app/config.h"

#include "platform/folders.h"

namespace app {

int ConfigFile::Open(const std::string& path) {
  why_read_only_.clear();
  not_saved_.clear();
  held_ = false;
  const int rc = file_.Open(path, platform::OpenMode::kReadWrite);
  if (rc == 0) return 0;
  // Read-only (its permissions, or a read-only disk): the settings are read as they are.
  std::string why = platform::WhyNotWritable(path);
  if (why.empty() || file_.Open(path, platform::OpenMode::kRead) != 0) return rc;
  why_read_only_ = std::move(why);
  return 0;
}

// The record is the first 176 bytes of the file; whatever follows them is left as it is.
void ConfigFile::LoadConfig(ConfigRecord& record) {
  if (held_) {
    record = held_record_;
    return;
  }
  file_.Seek(0);
  file_.ReadExact(&record, sizeof record);
}

void ConfigFile::SaveConfig(const ConfigRecord& record) {
  if (ReadOnly()) {
    held_record_ = record;
    held_ = true;
    not_saved_ = why_read_only_;
    return;
  }
  file_.Seek(0);
  file_.Write(&record, sizeof record);
}

}  // namespace app
