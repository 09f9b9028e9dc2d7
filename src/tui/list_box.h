// The list component: a framed window of text items that can be moved through, marked and
// searched by typing, with a scroll bar and an item counter; and its browser.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tui {

// The most items a list holds: the range of its signed 16-bit positions.
inline constexpr int kMaxListItems = 32767;

struct ListItem {
  std::string Text;
  bool Marked = false;
  uint16_t Number = 0;
};

// Receives the key just read and the list's Current and Top; returns the code to act on
// (Esc ends the browse with 0, Enter with Current, anything else is handled as if typed).
using ListKeyCallback = std::function<uint16_t(uint16_t key, int16_t current, int16_t top)>;
// Called with Current after the rows and the scroll bar are drawn, before the counter.
using ListDrawCallback = std::function<void(int16_t current)>;

class ListBox {
 public:
  void Init(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::string title);
  // Appends an item; beyond kMaxListItems it is refused with a fatal error.
  void Add(std::string text);
  void SetKeyCallback(ListKeyCallback callback) { key_callback_ = std::move(callback); }
  void SetDrawCallback(ListDrawCallback callback) { draw_callback_ = std::move(callback); }
  bool IsMarked(int16_t index) const { return Items[index - 1].Marked; }
  ListItem& Item(int16_t index) { return Items[index - 1]; }
  // Runs the browser; returns the item chosen with Enter, or 0 after Esc. Saves and restores
  // nothing. An empty list is browsed too: its window, scroll bar and counter "0/0".
  int16_t Browse(int16_t current, int16_t top);
  void Done() { Items.clear(); Count = 0; }

  std::string Title;
  int16_t Top = 1;
  int16_t Current = 1;
  int16_t Count = 0;
  uint8_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  std::vector<ListItem> Items;  // item n is Items[n - 1]

 private:
  ListKeyCallback key_callback_;
  ListDrawCallback draw_callback_;
};

// Upper case of a code page 866 character: a-z, а-п, р-я, ё.
uint8_t FoldChar(uint8_t ch);
std::string FoldText(const std::string& text);
// The text from its first letter (A-Z, a-z, 0x80-0xAF, 0xE0-0xF1) on; empty without one.
std::string SkipToLetter(const std::string& text);

}  // namespace tui
