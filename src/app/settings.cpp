#include "app/settings.h"

#include <algorithm>
#include <vector>

#include "platform/errors.h"
#include "platform/folders.h"
#include "platform/links.h"

namespace app {

int ConfigFile::Open(const std::string& path) {
  why_read_only_.clear();
  not_saved_.clear();
  held_ = false;
  path_ = path;
  const int rc = file_.Open(path, platform::OpenMode::kReadWrite);
  if (rc == 0) return 0;
  // Read-only (its permissions, or a read-only disk): the settings are read as they are.
  std::string why = platform::WhyNotWritable(path);
  if (why.empty() || file_.Open(path, platform::OpenMode::kRead) != 0) return rc;
  why_read_only_ = std::move(why);
  return 0;
}

namespace {

// The file that the settings' name stands for: itself, or what its link leads to.
std::string Target(const std::string& path) {
  std::string target;
  if (const int err = platform::WriteTarget(path, target); err != 0)
    throw platform::RuntimeError(platform::DosErrorFromErrno(err, true), err, path);
  return target;
}

}  // namespace

void ConfigFile::CreateNew(const std::string& path) {
  path_ = path;
  file_.CreateBeside(Target(path));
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
  if (file_.IsTemporary()) {
    // A first start's new file, which has no name yet: it is filled in place.
    file_.Seek(0);
    file_.Write(&record, sizeof record);
    return;
  }
  // The new version is whole before it takes the old one's place; what follows the record in
  // the old one follows it in the new one, copied a piece at a time.
  const std::string target = Target(path_);
  if (!platform::FolderWritable(target.substr(0, target.find_last_of('/') + 1))) {
    // A file the user may write in a folder where no new file may be made: written in place.
    file_.Seek(0);
    file_.Write(&record, sizeof record);
    return;
  }
  file_.Seek(sizeof record);
  int64_t rest = file_.Size() - static_cast<int64_t>(sizeof record);
  platform::File next;
  next.CreateBeside(target);
  next.TakeModeAndOwnerOf(file_);
  next.Write(&record, sizeof record);
  std::vector<char> piece(static_cast<size_t>(std::clamp<int64_t>(rest, 0, 1 << 16)));
  for (; rest > 0; rest -= static_cast<int64_t>(piece.size())) {
    piece.resize(static_cast<size_t>(std::min<int64_t>(rest, static_cast<int64_t>(piece.size()))));
    file_.ReadExact(piece.data(), piece.size());
    next.Write(piece.data(), piece.size());
  }
  next.Commit();
  file_.Swap(next);  // the old version closes with next
}

}  // namespace app
