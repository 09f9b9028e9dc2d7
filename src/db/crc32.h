// CRC-32 of IEEE 802.3 and the zip format (polynomial EDB88320, reflected), and the check
// value of a record.
#pragma once
#include <cstddef>
#include <cstdint>

namespace db {

// The constant shared with the producer of the list: CheckValue = CRC-32 + kCheckAddend.
inline constexpr uint32_t kCheckAddend = 0x5A4C5652;  // "RVLZ" read little-endian

// The table of the byte-at-a-time form, built once before the program's own start-up runs.
extern const uint32_t* const Crc32Table;

// The running value between Init and Final is the register before its final complement, as
// in the byte-at-a-time form; Update works at memory speed (libdeflate: carry-less multiply
// where the processor has it, a wide table form where not, chosen once by the library).
inline void Crc32Init(uint32_t& value) { value = 0xFFFFFFFFu; }
void Crc32Update(uint32_t& value, const void* bytes, uint16_t count);
inline void Crc32Final(uint32_t& value) { value = ~value; }

// CRC-32 of a block in one go.
uint32_t Crc32(const void* bytes, size_t count);
// The same, one byte at a time through Crc32Table: the reference the fast form must equal.
uint32_t Crc32Bytewise(const void* bytes, size_t count);

struct BbsRecord;
// The check value that a record must carry.
uint32_t RecordCheckValue(const BbsRecord& record);
// Stores that value in the record (for producers of lists).
void SealRecord(BbsRecord& record);

}  // namespace db
