// The open list file with exactly one current record. Every Select seeks, reads and verifies;
// a copy shares the open file and has its own current record.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "db/record.h"
#include "platform/errors.h"
#include "platform/file.h"

namespace db {

class BbsDatabase {
 public:
  // CurrentNumber := 1; opens the file for reading only and reads the header. True when all
  // of it succeeded; a missing file, one that cannot be read or one shorter than 88 bytes
  // gives false.
  bool Open(const std::string& path);
  // The test of the file's modification time. It accepts every file.
  bool CheckFileStamp() const;
  uint16_t RecordCount() const { return Header.RecordCount.Get(); }
  void Rewind() { CurrentNumber = 1; }
  // Reads record n into CurrentRecord and verifies it. A seek or read error raises its
  // run-time error (100 past the end of the file); a record that fails its check value raises
  // DamagedRecord. Returns only for a good record.
  void Select(int32_t n);

  std::shared_ptr<platform::File> DbFile;
  BbsRecord CurrentRecord{};
  DbHeader Header{};
  int32_t CurrentNumber = 1;
};

// A record whose check value does not match. It ends the program with exit code 1; the
// viewer shows its warning box first, the list tool names the record.
class DamagedRecord : public platform::ProgramEnd {
 public:
  explicit DamagedRecord(int32_t number) : ProgramEnd(1, "", true), number_(number) {}
  int32_t Number() const { return number_; }

 private:
  int32_t number_;
};

}  // namespace db
