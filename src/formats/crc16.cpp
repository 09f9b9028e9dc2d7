#include "formats/crc16.h"

#include <array>

namespace formats {

namespace {

// Eight tables: table k gives the CRC of a byte followed by k zero bytes, so that eight
// bytes are folded in at once.
constexpr std::array<std::array<uint16_t, 256>, 8> MakeTables() {
  std::array<std::array<uint16_t, 256>, 8> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t v = i << 8;
    for (int b = 0; b < 8; ++b) v = (v & 0x8000u) ? (v << 1) ^ 0x1021u : v << 1;
    t[0][i] = static_cast<uint16_t>(v);
  }
  for (size_t k = 1; k < 8; ++k)
    for (uint32_t i = 0; i < 256; ++i) {
      const uint16_t prev = t[k - 1][i];
      t[k][i] = static_cast<uint16_t>((prev << 8) ^ t[0][prev >> 8]);
    }
  return t;
}

constexpr auto kTables = MakeTables();

}  // namespace

uint16_t Crc16Update(uint16_t crc, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t c = crc;
  while (n >= 8) {
    // The running value meets the first two bytes; the other six only pass through the tables.
    c = kTables[7][((c >> 8) ^ p[0]) & 0xFF] ^ kTables[6][(c ^ p[1]) & 0xFF] ^ kTables[5][p[2]] ^
        kTables[4][p[3]] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n-- > 0) c = ((c << 8) ^ kTables[0][((c >> 8) ^ *p++) & 0xFF]) & 0xFFFF;
  return static_cast<uint16_t>(c);
}

}  // namespace formats
