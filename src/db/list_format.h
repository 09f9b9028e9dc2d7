// The list file's format as a whole: the table of the record's fields (name, offset, size and
// kind of each), where record n stands, how many whole records a file of a size holds, and the
// bytes of a list made in memory. record.h is the layout itself; crc32.h the check value.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/record.h"

namespace db {

enum class FieldKind {
  kText,     // length byte and characters in code page 866
  kDays,     // weekday set, one byte
  kSpeed,    // signed 32-bit
  kMinutes,  // unsigned 16-bit minutes after midnight
  kFlag,     // one byte, 0 no, anything else yes
};

struct FieldInfo {
  const char* name;  // as the list source and the JSON and CSV exports name it
  FieldKind kind;
  size_t offset;    // of the field in the record
  size_t capacity;  // texts: how many characters the field holds (0 for the others)
  size_t size;      // bytes the field takes in the record
};

// Every field of the record, in record order (the unread bytes and CheckValue are no fields).
const std::vector<FieldInfo>& Fields();
// The field of that name, matched without regard to case; nullptr when there is none.
const FieldInfo* FindField(std::string_view name);

// Where record n (from 1) starts, in the 32-bit arithmetic the format defines, so that any
// number gives a position and none overflows.
inline int32_t RecordOffset(int32_t n) {
  return static_cast<int32_t>(static_cast<uint32_t>(kHeaderSize) +
                              (static_cast<uint32_t>(n) - 1u) * static_cast<uint32_t>(kRecordSize));
}
// How many whole records follow the header in a file of that many bytes (0 for one shorter
// than its header).
inline uint64_t RecordsIn(uint64_t file_size) {
  return file_size >= static_cast<uint64_t>(kHeaderSize)
             ? (file_size - static_cast<uint64_t>(kHeaderSize)) / static_cast<uint64_t>(kRecordSize)
             : 0;
}
// The size of a file of that many records.
inline uint64_t ListSize(uint64_t records) {
  return static_cast<uint64_t>(kHeaderSize) + records * static_cast<uint64_t>(kRecordSize);
}
// The biggest list: RecordCount is 16-bit.
inline constexpr size_t kMaxRecords = 65535;

// The name of standard input as a list: the list tool's commands read it through a pipe (or
// "<") as they read a file. A pipe may bring at most this much: more than the largest list
// (88 + 65535 x 817 bytes), with room for bytes after its last record, reported as a file's.
inline constexpr const char* kStandardInput = "-";
inline constexpr uint64_t kLargestStandardInput = uint64_t{64} << 20;

// A whole list in memory: the header and the records in file order.
struct ListImage {
  DbHeader header{};
  std::vector<BbsRecord> records;
};

// The file's bytes: the header with RecordCount set to the number of records (at most
// kMaxRecords), then the records as they stand.
std::string ListBytes(const ListImage& list);

}  // namespace db
