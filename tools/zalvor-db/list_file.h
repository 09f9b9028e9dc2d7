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

// A list file read record by record, in pieces of many records, for the exports that convert
// each record as it comes and keep none. Open reads the header and measures the file, so that
// records missing at its end are known before the first record is read.
class ListFileReader {
 public:
  static constexpr uint32_t kPiece = 128;  // records a read call asks for

  ListFileReader() = default;
  ~ListFileReader();
  ListFileReader(const ListFileReader&) = delete;
  ListFileReader& operator=(const ListFileReader&) = delete;

  // False, with the reason in error, when the file cannot be opened or read, or is not a
  // regular file; a file shorter than its header is opened, with HasHeader() false.
  bool Open(const std::string& path, std::string& error);
  bool HasHeader() const { return has_header_; }
  uint64_t Size() const { return size_; }  // bytes in the file when it was opened
  const db::DbHeader& Header() const { return header_; }
  uint32_t Count() const { return header_.RecordCount.Get(); }  // the records the header counts
  // The complete records the file holds, at most Count().
  uint32_t Present() const { return present_; }
  // The next record (valid until the next call), or nullptr after the last counted one, or
  // when the file ends early (it was cut while it was read) or a read fails: then Failed()
  // tells which, with the reason in error.
  const db::BbsRecord* Next();
  uint32_t RecordsRead() const { return read_; }
  bool Failed() const { return failed_; }
  const std::string& Error() const { return error_; }
  // Back to the first record.
  bool Rewind();

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
  bool has_header_ = false;
  db::DbHeader header_{};
  uint32_t present_ = 0;
  uint32_t read_ = 0;          // records handed out
  uint32_t buffered_ = 0;      // records in the buffer
  uint32_t next_ = 0;          // the next of them to hand out
  bool failed_ = false;
  std::string error_;
  std::vector<db::BbsRecord> buffer_;
};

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
