#include "db/crc32.h"

#include <libdeflate.h>

#include "db/record.h"

namespace db {

namespace {

struct Table {
  uint32_t entries[256];
  Table() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t v = i;
      for (int k = 0; k < 8; ++k) v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
      entries[i] = v;
    }
  }
};

// Built during static initialisation, before main.
const Table kTable;

// libdeflate takes and returns the finished CRC (complemented at both ends), so a running
// register r is carried through it as ~r.
uint32_t Update(uint32_t value, const void* bytes, size_t count) {
  return ~libdeflate_crc32(~value, bytes, count);
}

}  // namespace

const uint32_t* const Crc32Table = kTable.entries;

void Crc32Update(uint32_t& value, const void* bytes, uint16_t count) { value = Update(value, bytes, count); }

uint32_t Crc32(const void* bytes, size_t count) { return libdeflate_crc32(0, bytes, count); }

uint32_t Crc32Bytewise(const void* bytes, size_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint32_t v = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) v = kTable.entries[(v ^ p[i]) & 0xFF] ^ (v >> 8);
  return ~v;
}

uint32_t RecordCheckValue(const BbsRecord& record) {
  return libdeflate_crc32(0, &record, kCheckedBytes) + kCheckAddend;
}

void SealRecord(BbsRecord& record) { record.CheckValue.Set(RecordCheckValue(record)); }

}  // namespace db
