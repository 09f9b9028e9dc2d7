// The list file as a whole: its bytes from a list in memory, reading a file as found on disk,
// and writing a file whole or not at all.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/record.h"
#include "platform/errors.h"

namespace listtool {

// A whole list in memory: the header and the records in file order.
struct ListImage {
  db::DbHeader header{};
  std::vector<db::BbsRecord> records;
};

// The file's bytes: the header with RecordCount set to the number of records (at most
// 65535), then the records as they stand.
std::string ListBytes(const ListImage& list);

// A list file as found on disk.
struct ListFileContents {
  uint64_t size = 0;        // bytes in the file
  bool has_header = false;  // all 88 header bytes are present
  db::DbHeader header{};
  std::vector<db::BbsRecord> records;  // the complete records present, at most RecordCount
  uint64_t trailing = 0;               // bytes after the last record that the header counts
};

// Reads a list file. False, with the reason in error, when it cannot be opened or read; a file
// that is merely short is read as far as it goes.
bool ReadListFile(const std::string& path, ListFileContents& out, std::string& error);

// Reads a whole file. False, with the reason in error, when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// Writes bytes to path whole or not at all, as platform::File::CreateReplacing does: a link
// is followed, a regular file replaced only when the new one is whole (keeping its
// permissions), a device or FIFO written through, a folder refused. On failure the reason is
// in error and an existing file at path is left as it was.
bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& error);

// The reason of a failed file operation, for a message: the system's text for its errno.
std::string SystemErrorText(const platform::RuntimeError& e);

}  // namespace listtool
