// Fixed binary layouts: little-endian numbers readable at any offset, and counted texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace util {

// A little-endian number of N bytes, readable at any offset.
template <typename T>
struct LittleEndian {
  uint8_t bytes[sizeof(T)];
  T Get() const {
    using U = std::make_unsigned_t<T>;
    U v = 0;
    for (size_t i = sizeof(T); i-- > 0;) v = static_cast<U>(v << 8 | bytes[i]);
    return static_cast<T>(v);
  }
  void Set(T value) {
    using U = std::make_unsigned_t<T>;
    U v = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(T); ++i, v = static_cast<U>(v >> 8)) bytes[i] = static_cast<uint8_t>(v);
  }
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
