#include "tui/list_box.h"

#include <algorithm>

#include "platform/errors.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "util/text.h"

namespace tui {

namespace {

bool IsLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF1);
}

size_t FirstLetter(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && !IsLetter(static_cast<uint8_t>(text[i]))) ++i;
  return i;
}

// Whether the item's text, from its first letter on, starts with the search text, both folded.
bool StartsWithFolded(const std::string& text, const std::string& search) {
  const size_t from = FirstLetter(text);
  if (text.size() - from < search.size()) return false;
  for (size_t k = 0; k < search.size(); ++k)
    if (FoldChar(static_cast<uint8_t>(text[from + k])) != FoldChar(static_cast<uint8_t>(search[k]))) return false;
  return true;
}

}  // namespace

uint8_t FoldChar(uint8_t ch) {
  if (ch >= 0x61 && ch <= 0x7A) return static_cast<uint8_t>(ch - 0x20);  // a-z
  if (ch >= 0xA0 && ch <= 0xAF) return static_cast<uint8_t>(ch - 0x20);  // а-п
  if (ch >= 0xE0 && ch <= 0xEF) return static_cast<uint8_t>(ch - 0x50);  // р-я
  if (ch == 0xF1) return 0xF0;                                            // ё
  return ch;
}

std::string FoldText(const std::string& text) {
  std::string r = text;
  for (char& c : r) c = static_cast<char>(FoldChar(static_cast<uint8_t>(c)));
  return r;
}

std::string SkipToLetter(const std::string& text) { return text.substr(FirstLetter(text)); }

void ListBox::Init(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, std::string title) {
  X1 = x1;
  Y1 = y1;
  X2 = x2;
  Y2 = y2;
  Title = util::Cut255(title);
  Items.clear();
  Count = 0;
  key_callback_ = [](uint16_t key, int16_t, int16_t) { return key; };
  draw_callback_ = [](int16_t) {};
  ResetWindowStyle(SharedWindowStyle());
}

void ListBox::Add(std::string text) {
  // The new item takes the slot after Count, as the owner may have lowered Count.
  Items.resize(static_cast<size_t>(std::clamp(static_cast<int>(Count), 0, static_cast<int>(Items.size()))));
  if (Items.size() >= static_cast<size_t>(kMaxListItems))
    throw platform::CapacityError("more than 32767 items in a list");
  Items.push_back(ListItem{util::Cut255(text), false, static_cast<uint16_t>(Items.size() + 1)});
  Count = static_cast<int16_t>(Items.size());
}

int16_t ListBox::Browse(int16_t current, int16_t top) {
  const WindowStyle& style = SharedWindowStyle();
  // The owner may write Count; the items themselves are the bound of everything read here.
  auto item_count = [this] { return std::clamp(static_cast<int>(Count), 0, static_cast<int>(Items.size())); };

  int count = item_count();
  if (count == 0) {
    current = 0;
    top = 0;
  } else {
    if (current < 1 || current > count) current = 1;
    if (top < 1 || top > count) top = 1;
  }
  DrawWindow(X1, Y1, X2, Y2, Title, style);
  Top = top;
  Current = current;
  std::string search;
  int match = 0;
  bool search_again = false;

  const int page = Y2 - Y1 - 1;
  const int inner = std::max(X2 - X1 - 1, 0);
  static const std::string kShade(1, static_cast<char>(0xB0));  // ░
  static const std::string kThumb(1, static_cast<char>(0xDB));  // █

  for (;;) {
    count = item_count();

    // Rows of the page.
    GotoXY(1, 1);
    for (int i = std::max<int>(Top, 1); i <= count && i < Top + page; ++i) {
      const ListItem& item = Items[static_cast<size_t>(i - 1)];
      const int row = Y1 + 1 + (i - Top);
      uint8_t attr = item.Marked ? style.MarkedAttr : style.ItemAttr;
      if (i == Current) attr = style.CurrentAttr;
      WriteAt(X1 + 1, row, attr, util::PadTo(item.Text, static_cast<uint8_t>(inner), ' '));
      if (!search.empty() && i == match) {
        // The matched start of the item in a white foreground over the row's background; it
        // is kept within the row.
        const size_t skip = FirstLetter(item.Text);
        if (skip < static_cast<size_t>(inner)) {
          const size_t n = std::min({search.size(), item.Text.size() - skip, static_cast<size_t>(inner) - skip});
          WriteAt(X1 + 1 + static_cast<int>(skip), row, static_cast<uint8_t>((attr & 0x70) | 0x8F),
                  std::string_view(item.Text).substr(skip, n));
        }
      }
    }

    // Scroll bar over the right frame, with its thumb where Current stands in the list.
    for (int row = Y1 + 1; row <= Y2 - 1; ++row) WriteAt(X2, row, style.FrameAttr, kShade);
    if (count > 0 && page >= 1) WriteAt(X2, Y1 + 1 + (Current * (Y2 - Y1 - 2)) / count, style.FrameAttr, kThumb);

    if (draw_callback_) draw_callback_(Current);

    WriteAt(X2 - 7, Y2, style.FrameAttr,
            util::PadTo(util::LongToStr(Current) + "/" + util::LongToStr(count), 7, static_cast<char>(style.FrameChars[5])));

    uint16_t key = ReadKeyCode();
    if (key_callback_) key = key_callback_(key, Current, Top);
    const std::string search_before = search;
    const uint8_t ch = static_cast<uint8_t>(key & 0xFF);
    count = item_count();
    int cur = Current;
    int top_now = Top;

    switch (key) {
      case keys::Esc:
        return 0;
      case keys::Enter:
        return Current;
      case keys::Del:
        search.clear();
        match = 0;
        break;
      case keys::KeypadMinus:
        for (int i = 0; i < count; ++i) Items[static_cast<size_t>(i)].Marked = false;
        break;
      case keys::KeypadPlus:
        for (int i = 0; i < count; ++i) Items[static_cast<size_t>(i)].Marked = true;
        break;
      case keys::KeypadStar:
        for (int i = 0; i < count; ++i) Items[static_cast<size_t>(i)].Marked = !Items[static_cast<size_t>(i)].Marked;
        break;
      case keys::Ins:
        if (cur >= 1 && cur <= count) {
          Items[static_cast<size_t>(cur - 1)].Marked = !Items[static_cast<size_t>(cur - 1)].Marked;
          ++cur;
        }
        break;
      case keys::Down: ++cur; break;
      case keys::Up: --cur; break;
      case keys::PgDn: cur += page; break;
      case keys::PgUp: cur -= page; break;
      case keys::Home: cur = 1; break;
      case keys::End: cur = count; break;
      case keys::Backspace:
        if (!search.empty()) search.pop_back();
        search_again = true;
        break;
      default:
        if (ch != 0 && search.size() < util::kMaxText)
          search += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 0x20 : ch);
        break;
    }

    // Search from the first item for the typed start.
    if ((search != search_before && ch >= 32) || search_again) {
      search_again = false;
      int found = 0;
      for (int i = 1; i <= count; ++i) {
        if (StartsWithFolded(Items[static_cast<size_t>(i - 1)].Text, search)) {
          found = i;
          break;
        }
      }
      if (found != 0) {
        cur = found;
        match = found;
      } else {
        Beep();
        if (!search.empty()) search.pop_back();
      }
    }
    if (ch >= 1 && ch <= 31 && ch != 8) {
      search.clear();
      match = 0;
    }

    // Keep Current and the page in range.
    if (cur < 1) cur = 1;
    if (cur > count) cur = count;
    if (cur >= top_now + page) top_now = cur - page + 1;
    if (cur < top_now) top_now = cur;
    if (top_now < 1) top_now = 1;
    if (top_now > count) top_now = count;
    Current = static_cast<int16_t>(cur);
    Top = static_cast<int16_t>(top_now);
  }
}

}  // namespace tui
