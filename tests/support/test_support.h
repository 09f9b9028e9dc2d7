// Shared pieces of the tests: code page 866 texts from UTF-8, temporary folders, small list
// files made on the spot, file contents, and the screen's cells.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "db/record.h"

namespace testing_support {

// A UTF-8 text as the system's code page 866 bytes.
std::string Cp(const std::string& utf8);
// Code page 866 bytes as UTF-8 (screen glyphs for the control range).
std::string Utf8(const std::string& cp866);

// A fresh folder under the system's temporary folder (or under `parent`), removed with its
// contents at the end.
class TempDir {
 public:
  explicit TempDir(const std::string& parent = "");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }  // ends in "/"
  std::string File(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// A record with the given name and phone (code page 866), working all day on every day,
// and its check value set.
db::BbsRecord MakeRecord(const std::string& name, const std::string& phone = "(095) 123-45-67");
// Writes a list file: the header with list_date and the count, then the records as given
// (their check values as they stand).
void WriteList(const std::string& path, int32_t list_date,
               const std::vector<db::BbsRecord>& records, int record_count = -1);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// Video memory as it stands: every cell's character and attribute.
std::vector<uint8_t> Snapshot();

// The build folder (for the built programs and the sample list).
std::string BuildDir();

}  // namespace testing_support
