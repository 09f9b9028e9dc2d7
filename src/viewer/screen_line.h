// A line of the screen put together in place: the panes redraw on every key, and a line of
// theirs is written from here without being built on the heap.
#pragma once
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "util/dates.h"
#include "util/text.h"

namespace viewer {

class ScreenLine {
 public:
  // Room for the longest line a pane puts together out of one record's texts, which are
  // bounded by their capacities; what would go past it is dropped.
  static constexpr size_t kRoom = 2 * util::kMaxText;

  ScreenLine& operator<<(std::string_view text) {
    const size_t n = std::min(text.size(), kRoom - size_);
    if (n > 0) std::memcpy(chars_ + size_, text.data(), n);
    size_ += n;
    return *this;
  }
  ScreenLine& operator<<(int32_t number) {
    char digits[12];
    const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return *this << std::string_view(digits, static_cast<size_t>(end - digits));
  }
  // The whole line cut to width characters, or filled with spaces to it.
  ScreenLine& PadTo(size_t width) {
    width = std::min(width, kRoom);
    if (size_ < width) std::memset(chars_ + size_, ' ', width - size_);
    size_ = width;
    return *this;
  }
  std::string_view View() const { return {chars_, size_}; }

 private:
  char chars_[kRoom];
  size_t size_ = 0;
};

// The days of the set as util::WeekdaysText gives them (the abbreviations between single
// spaces), onto the line.
inline void AppendWeekdays(ScreenLine& line, util::WeekdaySet days) {
  bool first = true;
  for (int bit = 0; bit < 7; ++bit)
    if (days & (1 << bit)) {
      if (!first) line << " ";
      line << util::kWeekdayAbbrev[bit + 1];
      first = false;
    }
}

// Characters from .. from + count - 1 of s (from counted from 1), as util::Piece cuts them,
// in place.
inline std::string_view PieceOf(std::string_view s, size_t from, size_t count) {
  return from >= 1 && from - 1 < s.size() ? s.substr(from - 1, count) : std::string_view();
}

}  // namespace viewer
