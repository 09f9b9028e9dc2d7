// Fixed binary layouts: little-endian numbers readable at any offset, and counted texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace util {

// The unsigned little-endian number of the n bytes (at most 4) at p, and its writing.
constexpr uint32_t ReadLittleEndian(const uint8_t* p, size_t n) {
  uint32_t v = 0;
  for (size_t i = n; i-- > 0;) v = v << 8 | p[i];
  return v;
}
constexpr void WriteLittleEndian(uint8_t* p, size_t n, uint32_t v) {
  for (size_t i = 0; i < n; ++i, v >>= 8) p[i] = static_cast<uint8_t>(v);
}

// A little-endian number of N bytes, readable at any offset.
template <typename T>
struct LittleEndian {
  static_assert(sizeof(T) <= 4);
  uint8_t bytes[sizeof(T)];
  T Get() const { return static_cast<T>(static_cast<std::make_unsigned_t<T>>(ReadLittleEndian(bytes, sizeof(T)))); }
  void Set(T value) { WriteLittleEndian(bytes, sizeof(T), static_cast<std::make_unsigned_t<T>>(value)); }
};
using Le16 = LittleEndian<uint16_t>;
using LeS16 = LittleEndian<int16_t>;
using Le32 = LittleEndian<uint32_t>;
using LeS32 = LittleEndian<int32_t>;

// A length-prefixed text of capacity N. A length byte beyond N is read as N: nothing is ever
// read from outside the field.
template <size_t N>
struct CountedText {
  uint8_t length;
  uint8_t chars[N];
  static constexpr size_t kCapacity = N;
  std::string Get() const {
    size_t n = length < N ? length : N;
    return std::string(reinterpret_cast<const char*>(chars), n);
  }
  // The same characters, in place.
  std::string_view View() const { return {reinterpret_cast<const char*>(chars), length < N ? length : N}; }
  // Stores the first N characters; the bytes behind the text become zero.
  void Set(std::string_view s) {
    size_t n = s.size() < N ? s.size() : N;
    length = static_cast<uint8_t>(n);
    for (size_t i = 0; i < N; ++i) chars[i] = i < n ? static_cast<uint8_t>(s[i]) : 0;
  }
};

}  // namespace util
