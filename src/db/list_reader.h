// The list file read as a stream, for the list tool's commands: the header first, the file
// measured, then the records in file order, many in one read call. The viewer's access layer
// (database.h) reads one record a Select instead, as it needs no more.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "db/list_format.h"
#include "db/record.h"
#include "platform/plain_file.h"

namespace db {

class ListReader {
 public:
  static constexpr uint32_t kPiece = 128;  // records a read call asks for

  ListReader() = default;
  ListReader(const ListReader&) = delete;
  ListReader& operator=(const ListReader&) = delete;

  // False, with the reason in error, when the file cannot be opened or read, or is not a
  // regular file (refused without blocking on it); a file shorter than its header is opened,
  // with HasHeader() false. kStandardInput is standard input (list_format.h).
  bool Open(const std::string& path, std::string& error);
  bool HasHeader() const { return has_header_; }
  uint64_t Size() const { return size_; }  // bytes in the file when it was opened
  const DbHeader& Header() const { return header_; }
  uint32_t Count() const { return header_.RecordCount.Get(); }  // the records the header counts
  // The complete records the file holds, at most Count().
  uint32_t Present() const { return present_; }
  // The next record (valid until the next call), or nullptr after the last counted one, or
  // when the file ends early (it was cut while it was read) or a read fails: then Failed()
  // tells which, with the reason in Error() (empty for a file that ended early).
  const BbsRecord* Next();
  uint32_t RecordsRead() const { return read_; }
  bool Failed() const { return failed_; }
  const std::string& Error() const { return error_; }
  // Back to the first record.
  bool Rewind();
  // The record of this index (from 0), in any order, or nullptr as Next gives it: records that
  // follow one another come many in one read call, one that does not follow the last is read
  // alone. After At, Next goes on only after a Rewind.
  const BbsRecord* At(uint32_t index);

 private:
  platform::InputFile file_;
  uint64_t size_ = 0;
  bool has_header_ = false;
  DbHeader header_{};
  uint32_t present_ = 0;
  uint32_t read_ = 0;      // records handed out
  uint32_t buffered_ = 0;  // records in the buffer
  uint32_t next_ = 0;      // the next of them to hand out
  uint32_t first_ = 0;     // the index of the first record in the buffer
  bool failed_ = false;
  std::string error_;
  std::vector<BbsRecord> buffer_;
};

// A list file as found on disk, read whole through a ListReader.
struct ListFileContents {
  uint64_t size = 0;        // bytes in the file
  bool has_header = false;  // all 88 header bytes are present
  DbHeader header{};
  std::vector<BbsRecord> records;  // the complete records present, at most RecordCount
  uint64_t trailing = 0;           // bytes after the last record that the header counts
};

// Reads a list file. False, with the reason in error, when it cannot be opened or read; a file
// that is merely short is read as far as it goes.
bool ReadListContents(const std::string& path, ListFileContents& out, std::string& error);

}  // namespace db
