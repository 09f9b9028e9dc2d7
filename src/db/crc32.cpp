#include "db/crc32.h"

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

}  // namespace

const uint32_t* const Crc32Table = kTable.entries;

void Crc32Update(uint32_t& value, const void* bytes, uint16_t count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint32_t v = value;
  for (uint16_t i = 0; i < count; ++i) v = kTable.entries[(v ^ p[i]) & 0xFF] ^ (v >> 8);
  value = v;
}

uint32_t Crc32(const void* bytes, size_t count) {
  uint32_t c;
  Crc32Init(c);
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (count > 0) {
    uint16_t chunk = count > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(count);
    Crc32Update(c, p, chunk);
    p += chunk;
    count -= chunk;
  }
  Crc32Final(c);
  return c;
}

uint32_t RecordCheckValue(const BbsRecord& record) {
  uint32_t c;
  Crc32Init(c);
  Crc32Update(c, &record, static_cast<uint16_t>(kCheckedBytes));
  Crc32Final(c);
  return c + kCheckAddend;
}

void SealRecord(BbsRecord& record) { record.CheckValue.Set(RecordCheckValue(record)); }

}  // namespace db
