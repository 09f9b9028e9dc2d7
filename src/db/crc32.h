// CRC-32 of IEEE 802.3 and the zip format (polynomial EDB88320, reflected), and the check
// value of a record.
#pragma once
#include <cstddef>
#include <cstdint>

namespace db {

// The constant shared with the producer of the list: CheckValue = CRC-32 + kCheckAddend.
inline constexpr uint32_t kCheckAddend = 0x5A4C5652;  // "RVLZ" read little-endian

// The table, built once before the program's own start-up runs.
extern const uint32_t* const Crc32Table;

inline void Crc32Init(uint32_t& value) { value = 0xFFFFFFFFu; }
void Crc32Update(uint32_t& value, const void* bytes, uint16_t count);
inline void Crc32Final(uint32_t& value) { value = ~value; }

// CRC-32 of a block in one go.
uint32_t Crc32(const void* bytes, size_t count);

struct BbsRecord;
// The check value that a record must carry.
uint32_t RecordCheckValue(const BbsRecord& record);
// Stores that value in the record (for producers of lists).
void SealRecord(BbsRecord& record);

}  // namespace db
