/*
 * Opens the list file, keeps its header and loads one record at a time. Open must succeed before
 * Select, which overwrites the single current record and then verifies it. Open reports failure as
 * false, Select by an exception.
 */
#include "db/database.h"

#include "db/crc32.h"
#include "db/list_format.h"
#include "platform/errors.h"

namespace db {

bool BbsDatabase::Open(const std::string& path) {
  CurrentNumber = 1;
  auto file = std::make_shared<platform::File>();
  if ((path == kStandardInput ? file->OpenStandardInput(kLargestStandardInput)
                              : file->Open(path, platform::OpenMode::kRead)) != 0)
    return false;
  try {
    file->Seek(0);
    file->ReadExact(&Header, sizeof Header);
  } catch (const platform::RuntimeError&) {
    return false;
  }
  DbFile = std::move(file);
  return true;
}

bool BbsDatabase::CheckFileStamp() const { return true; }

void BbsDatabase::Select(int32_t n) {
  // Set before anything can fail, so after an exception it names the record asked for.
  CurrentNumber = n;
  if (!DbFile) throw platform::RuntimeError(platform::kFileNotOpen);
  DbFile->Seek(RecordOffset(n));
  DbFile->ReadExact(&CurrentRecord, sizeof CurrentRecord);
  if (RecordCheckValue(CurrentRecord) != CurrentRecord.CheckValue.Get()) throw DamagedRecord(n);
}

}  // namespace db
