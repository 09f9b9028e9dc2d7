// Text sixteen bytes at a time, for the writers that copy texts out of a record: a block is
// read whole from where the text starts (beyond the text's end, never beyond what may be
// read), looked at byte by byte in one step, and stored whole; a writer moves on by what of it
// counts, and what is stored behind is written over by what follows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace formats {

using Block = uint8_t __attribute__((vector_size(16)));
inline constexpr size_t kBlock = sizeof(Block);

// The bytes at s, of which those at readable_end and beyond (if any) are not read but zero.
inline Block LoadBlock(const char* s, const char* readable_end) {
  const auto readable = static_cast<size_t>(readable_end - s);
  if (readable >= kBlock) {
    Block v;
    std::memcpy(&v, s, kBlock);
    return v;
  }
  Block v{};
  std::memcpy(&v, s, readable);
  return v;
}
inline void StoreBlock(char* p, Block v) { std::memcpy(p, &v, kBlock); }

// One bit for each byte of a block of comparisons (bit i for byte i) that holds true.
template <typename Comparison>
inline unsigned TrueBits(Comparison bytes) {
#ifdef __SSE2__
  __m128i m;
  std::memcpy(&m, &bytes, sizeof m);
  return static_cast<unsigned>(_mm_movemask_epi8(m));
#else
  uint64_t half[2];
  std::memcpy(half, &bytes, sizeof half);
  const auto bits = [](uint64_t w) {
    return static_cast<unsigned>(((w & 0x8080808080808080ull) * 0x0002040810204081ull) >> 56);
  };
  return bits(half[0]) | bits(half[1]) << 8;
#endif
}

// The first n bytes of text (n at most width) filled with spaces to width, at p; up to
// kBlock - 1 bytes behind them are written too. The text may be read up to readable_end.
inline void PutPaddedBlocks(char* p, const char* text, size_t n, size_t width, const char* readable_end) {
  using Signed = int8_t __attribute__((vector_size(16)));  // compared as signed: one instruction
  constexpr Signed kIndex = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  constexpr Block kSpaces = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  size_t at = 0;
  for (; at < n; at += kBlock) {
    const size_t left = n - at;
    const auto keep = static_cast<int8_t>(left < kBlock ? left : kBlock);
    const Block v = LoadBlock(text + at, readable_end);
    const auto kept = reinterpret_cast<Block>(kIndex < keep);
    StoreBlock(p + at, (v & kept) | (kSpaces & ~kept));
  }
  for (; at < width; at += kBlock) StoreBlock(p + at, kSpaces);
}

}  // namespace formats
