// CRC-16/XMODEM, the check value of a FidoNet nodelist: polynomial 0x1021, initial value 0,
// not reflected, no final complement.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace formats {

// Feeds n bytes into a running value (start with 0).
uint16_t Crc16Update(uint16_t crc, const void* data, size_t n);

inline uint16_t Crc16(std::string_view bytes) { return Crc16Update(0, bytes.data(), bytes.size()); }

}  // namespace formats
