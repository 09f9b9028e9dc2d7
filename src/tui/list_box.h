// The list component: a framed window of text items that can be moved through, marked and
// searched by typing, with a scroll bar and an item counter; and its browser.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tui {

// The most items a list holds: the range of its signed 16-bit positions.
inline constexpr int kMaxListItems = 32767;

// Receives the key just read and the list's Current and Top; returns the code to act on
// (Esc ends the browse with 0, Enter with Current, kClearSearchCode only empties the search
// text, anything else is handled as if typed).
using ListKeyCallback = std::function<uint16_t(uint16_t key, int16_t current, int16_t top)>;
// A control character that moves and marks nothing: the search text is emptied, and that is all.
inline constexpr uint16_t kClearSearchCode = 0x0001;
// Called with Current after the rows and the scroll bar are drawn, before the counter.
using ListDrawCallback = std::function<void(int16_t current)>;

class ListBox {
 public:
  void Init(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::string title);
  // Room for `items` items in all, so that a list of known size never grows its index.
  void Reserve(int items);
  // Appends an item (its text cut to 255 characters), unmarked, numbered Count() + 1; beyond
  // kMaxListItems it is refused with a fatal error.
  void Add(std::string_view text);
  void SetKeyCallback(ListKeyCallback callback) { key_callback_ = std::move(callback); }
  void SetDrawCallback(ListDrawCallback callback) { draw_callback_ = std::move(callback); }

  // Items are numbered from 1 in the order they were added.
  int16_t Count() const { return static_cast<int16_t>(items_.size()); }
  std::string_view Text(int16_t index) const;
  bool IsMarked(int16_t index) const { return marks_[static_cast<size_t>(index - 1)] != 0; }
  void SetMarked(int16_t index, bool marked) { marks_[static_cast<size_t>(index - 1)] = marked; }

  // Runs the browser; returns the item chosen with Enter, or 0 after Esc. Saves and restores
  // nothing. An empty list is browsed too: its window, scroll bar and counter "0/0".
  int16_t Browse(int16_t current, int16_t top);
  void Done();

  std::string Title;
  int16_t Top = 1;
  int16_t Current = 1;
  uint8_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;

 private:
  // What typing has found so far in one browse.
  struct Search {
    std::string text;
    int match = 0;       // the item whose start is shown as matched, 0 for none
    bool again = false;  // Backspace: search again with the shorter text
  };

  int PageHeight() const { return Y2 - Y1 - 1; }
  // One pass's picture: the rows of the page, the scroll bar, the owner's drawing, the counter.
  void Draw(const Search& search) const;
  void DrawRows(const Search& search) const;
  void DrawScrollBar() const;
  void DrawCounter() const;
  // Acts on one key: moves `current`, changes marks or the search text. True when the key
  // ends the browse.
  bool HandleKey(uint16_t key, Search& search, int& current);
  // The first item, from item 1 on, whose text from its first letter on starts with the
  // search text (both folded); 0 for none.
  int FindFirst(const std::string& text) const;
  // Keeps Current and the page in range and stores them.
  void Clamp(int current, int top);

  // Every item's text, one after another, in blocks that are never moved once filled (a
  // growing list copies no text); an item is its text's start (block × kBlockBytes + offset)
  // in the upper 24 bits and its length in the lower 8.
  static constexpr size_t kBlockBytes = 16384;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t block_used_ = kBlockBytes;
  std::vector<uint32_t> items_;
  std::vector<uint8_t> marks_;  // a byte each: read for every row drawn
  // Where each item's first letter stands (its length without one): every typed letter
  // searches the list from its first item.
  std::vector<uint8_t> letters_;

  ListKeyCallback key_callback_;
  ListDrawCallback draw_callback_;
};

// Upper case of a code page 866 character: a-z, а-п, р-я, ё.
uint8_t FoldChar(uint8_t ch);
std::string FoldText(const std::string& text);
// The text from its first letter (A-Z, a-z, 0x80-0xAF, 0xE0-0xF1) on; empty without one.
std::string SkipToLetter(const std::string& text);

}  // namespace tui
