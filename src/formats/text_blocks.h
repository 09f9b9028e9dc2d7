// Text sixteen bytes at a time, for the writers that copy texts out of a record: a block is
// read whole from where the text starts (beyond the text's end, never beyond what may be
// read), looked at byte by byte in one step, and stored whole; a writer moves on by what of it
// counts, and what is stored behind is written over by what follows.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define ZALVOR_LETTER_SHUFFLE 1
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

// The Russian letters but Ё (0x80 to 0xAF, 0xE0 to 0xEF and ё, 0xF1) are U+0410 to U+044F
// and U+0451, two bytes each in UTF-8: D0 90 to D0 BF, D1 80 to D1 8F and D1 91. A block of
// them and ASCII is converted by a byte shuffle where the processor has one: the bits of the
// letters, eight at a time, pick the pattern that places each character's lead byte, and a
// letter's second byte after it. True for the letters of a block.
inline Block RussianLetters(Block v) {
  const Block lower = v - 0x80, upper = v - 0xE0;
  return reinterpret_cast<Block>((lower < 0x30) | (upper < 0x10) | (v == 0xF1));
}

#ifdef ZALVOR_LETTER_SHUFFLE
// For each set of letters among eight characters: for each output byte the byte it takes of
// the characters' lead and second bytes interleaved, and how many letters the set holds.
struct LetterPattern {
  alignas(16) uint8_t from[16];
};
struct LetterPatterns {
  std::array<LetterPattern, 256> patterns{};
  std::array<uint8_t, 256> letters{};
};
constexpr LetterPatterns MakeLetterPatterns() {
  LetterPatterns t{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    unsigned out = 0;
    for (unsigned i = 0; i < 8; ++i) {
      t.patterns[bits].from[out++] = static_cast<uint8_t>(2 * i);
      if (bits >> i & 1) {
        t.patterns[bits].from[out++] = static_cast<uint8_t>(2 * i + 1);
        ++t.letters[bits];
      }
    }
    while (out < 16) t.patterns[bits].from[out++] = 0x80;
  }
  return t;
}
inline constexpr LetterPatterns kLetterPatterns = MakeLetterPatterns();

// Eight characters of a block, each one's lead byte and second byte interleaved in pairs, of
// which the first n count and `bits` are the letters: their UTF-8 at p (16 bytes written).
__attribute__((target("ssse3"))) inline char* PutLetterPairs(char* p, __m128i pairs, unsigned bits, size_t n) {
  __m128i pattern;
  std::memcpy(&pattern, kLetterPatterns.patterns[bits].from, sizeof pattern);
  const __m128i out = _mm_shuffle_epi8(pairs, pattern);
  std::memcpy(p, &out, sizeof out);
  return p + n + kLetterPatterns.letters[bits];
}

// The first `count` bytes of a block of letters (`letter` true for them, their bits in
// `bits`) and ASCII as UTF-8 at p, up to 32 bytes written; returns where they end.
__attribute__((target("ssse3"))) inline char* PutLettersAsUtf8(char* p, Block v, Block letter, unsigned bits,
                                                               size_t count) {
  const Block from_e0 = reinterpret_cast<Block>((v & 0x40) == 0x40) & letter;  // 0xE0 to 0xEF, 0xF1
  const Block lead = ((0xD0 - from_e0) & letter) | (v & ~letter);  // D0, or D1 from 0xE0 on
  const Block trail = v + 0x10 - (from_e0 & 0x70);
  __m128i l, t;
  std::memcpy(&l, &lead, sizeof l);
  std::memcpy(&t, &trail, sizeof t);
  p = PutLetterPairs(p, _mm_unpacklo_epi8(l, t), bits & 0xFF, count < 8 ? count : 8);
  if (count > 8) p = PutLetterPairs(p, _mm_unpackhi_epi8(l, t), bits >> 8, count - 8);
  return p;
}
#endif

// Whether this processor has the byte shuffle.
inline bool HasByteShuffle() {
#ifdef ZALVOR_LETTER_SHUFFLE
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
#else
  return false;
#endif
}

// The bytes of a block that are not printable ASCII (0x20 to 0x7E), which a writer of UTF-8
// converts one by one or in a shuffle.
inline unsigned OddBits(Block v) {
  // Moved on by 0x60, the printable characters 0x20 to 0x7E are -128 to -34 as signed bytes.
  using Signed = int8_t __attribute__((vector_size(16)));
  const auto moved = reinterpret_cast<Signed>(v + 0x60);
  return TrueBits(moved > -34);
}

// The first `count` bytes of a block at p as UTF-8 when its characters that are not printable
// ASCII (`odd`) are all Russian letters and the processor has the shuffle: where they end (up
// to 32 bytes written); else nothing is written and the answer is null.
inline char* PutLetterBlock(char* p, Block v, unsigned odd, size_t count, bool shuffle) {
#ifdef ZALVOR_LETTER_SHUFFLE
  const Block letter = RussianLetters(v);
  if (shuffle && (odd & ~TrueBits(letter)) == 0) return PutLettersAsUtf8(p, v, letter, odd, count);
#else
  (void)p, (void)v, (void)odd, (void)count, (void)shuffle;
#endif
  return nullptr;
}

// A code page 866 text walked sixteen bytes at a time by a writer of UTF-8 with escapes of its
// own, at p: each block is stored whole; odd_of(block, in_text) gives the bits of its
// characters that are not copied as they are (in_text: the bits of those that are the text's);
// a block without them moves on by its bytes, one whose others are all Russian letters goes
// through the shuffle, and the rest of a block from its first other character goes through
// put(p, character), which returns where that character's form ends. The text may be read up
// to readable_end (not beyond it) past its end; 16 bytes, or 32 for letters, may be written
// behind where it ends.
template <typename OddOf, typename PutChar>
[[gnu::always_inline]] inline char* PutBlocks(char* p, std::string_view cp866, const char* readable_end, bool shuffle,
                                              OddOf&& odd_of, PutChar&& put) {
  const char* s = cp866.data();
  const char* const end = s + cp866.size();
  while (s < end) {
    const Block v = LoadBlock(s, readable_end);
    const size_t left = static_cast<size_t>(end - s);
    const size_t count = left < kBlock ? left : kBlock;
    const unsigned odd = odd_of(v, (1u << count) - 1);
    StoreBlock(p, v);
    if (odd == 0) {
      p += count;
    } else if (char* const after = PutLetterBlock(p, v, odd, count, shuffle)) {
      p = after;
    } else {
      // The run before the first other character is in place.
      const auto plain = static_cast<size_t>(__builtin_ctz(odd));
      p += plain;
      for (const char* const stop = s + count, *c = s + plain; c != stop; ++c) p = put(p, *c);
    }
    s += count;
  }
  return p;
}

// Each code page 866 byte as UTF-8: its bytes (at most three) and their count, in four bytes
// that are copied whole.
struct Utf8Char {
  char bytes[3];
  uint8_t length;
};
using Utf8Chars = std::array<Utf8Char, 256>;

// What the conversion below may write beyond three bytes a character.
inline constexpr size_t kUtf8Slack = 2 * kBlock;

#ifdef ZALVOR_LETTER_SHUFFLE
// The last n bytes of a block moved to its start, zeros behind them.
__attribute__((target("ssse3"))) inline Block LastBytes(Block v, size_t n) {
  using Signed = int8_t __attribute__((vector_size(16)));
  constexpr Signed kIndex = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const Signed from = kIndex + static_cast<int8_t>(kBlock - n);
  const Signed pattern = from | (reinterpret_cast<Signed>(from > 15) & static_cast<int8_t>(-128));  // 0x80: a zero
  return reinterpret_cast<Block>(_mm_shuffle_epi8(reinterpret_cast<__m128i>(v), reinterpret_cast<__m128i>(pattern)));
}
#endif

// A code page 866 text as UTF-8 at p, each character as utf8 gives it, with room for three
// bytes a character and kUtf8Slack more; returns where it ends. Sixteen characters at a time:
// a block of ASCII as it is, one of ASCII and Russian letters by the byte shuffle (kShuffle:
// in a function for the processors that have it, which HasByteShuffle tells), any other
// character through the table. No byte beyond the text's end is read: its last block, where it
// is not a whole one, is the block that ends where the text does, moved down over the
// characters already converted (with the shuffle; else it goes through the table). What is
// written beyond the text's UTF-8 is for what follows to write over.
// The characters from `from` to `to` through the table, at q; where they end.
[[gnu::always_inline]] inline char* PutUtf8Chars(char* q, const char* from, const char* to, const Utf8Chars& utf8) {
  for (; from != to; ++from) {
    const Utf8Char& e = utf8[static_cast<unsigned char>(*from)];
    std::memcpy(q, &e, sizeof e);
    q += e.length;
  }
  return q;
}

// A block of count characters (those of the text at `from`; the rest of v zero) at q: where its
// UTF-8 ends.
template <bool kShuffle>
[[gnu::always_inline]] inline char* PutUtf8Block(char* q, Block v, const char* from, size_t count,
                                                 const Utf8Chars& utf8) {
  const unsigned high = TrueBits(v);  // the bytes from 0x80 on
  StoreBlock(q, v);
  if (high == 0) return q + count;
#ifdef ZALVOR_LETTER_SHUFFLE
  if constexpr (kShuffle) {
    const Block letter = RussianLetters(v);
    if ((high & ~TrueBits(letter)) == 0) return PutLettersAsUtf8(q, v, letter, high, count);
  }
#endif
  // The ASCII before the first other character is in place; the rest through the table.
  const auto plain = static_cast<size_t>(__builtin_ctz(high));
  return PutUtf8Chars(q + plain, from + plain, from + count, utf8);
}

// A code page 866 text as UTF-8 at p, each character as utf8 gives it, with room for three
// bytes a character and kUtf8Slack more; returns where it ends. Sixteen characters at a time:
// a block of ASCII as it is, one of ASCII and Russian letters by the byte shuffle (kShuffle:
// made part of a function for the processors that have it, which HasByteShuffle tells), any
// other character through the table. No byte beyond the text's end is read: its last block,
// where it is not a whole one, is the block that ends where the text does, moved down over the
// characters already converted (with the shuffle; else it goes through the table). What is
// written beyond the text's UTF-8 is for what follows to write over.
template <bool kShuffle>
[[gnu::always_inline]] inline char* PutUtf8Blocks(char* p, std::string_view cp866, const Utf8Chars& utf8) {
  const char* s = cp866.data();
  const char* const end = s + cp866.size();
  for (; static_cast<size_t>(end - s) >= kBlock; s += kBlock) p = PutUtf8Block<kShuffle>(p, LoadBlock(s, end), s, kBlock, utf8);
  const auto left = static_cast<size_t>(end - s);
#ifdef ZALVOR_LETTER_SHUFFLE
  if constexpr (kShuffle)
    if (left > 0 && cp866.size() >= kBlock)
      return PutUtf8Block<true>(p, LastBytes(LoadBlock(end - kBlock, end), left), s, left, utf8);
#endif
  return PutUtf8Chars(p, s, end, utf8);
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
