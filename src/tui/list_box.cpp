/*
 * Packs item texts into blocks and runs a keyboard browser over them. Init drops earlier items and
 * callbacks, so items are added and callbacks set after it. Browse then loops: it draws, reads a
 * key, passes it through the key callback, lets HandleKey move a local position and edit the
 * search text, and has Clamp turn that position into the Current and Top used by the next draw.
 * Marks and first-letter offsets lie in vectors parallel to the item index.
 */
#include "tui/list_box.h"

#include "platform/cp866.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/errors.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "util/text.h"

namespace tui {

namespace {

// In code page 866 the gap from 0xB0 to 0xDF holds shades and box-drawing characters, so frame
// strokes before a name are passed over.
bool IsLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF1);
}

// Without a letter the result is text.size(), which substr accepts and which leaves nothing to
// compare.
size_t FirstLetter(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && !IsLetter(static_cast<uint8_t>(text[i]))) ++i;
  return i;
}

// Whether the item's text, from its first letter (at from) on, starts with the search text,
// both folded.
bool StartsWithFolded(std::string_view text, size_t from, const std::string& search) {
  // from is at most text.size(), so the subtraction cannot wrap. An empty search text fits any
  // item.
  if (text.size() - from < search.size()) return false;
  for (size_t k = 0; k < search.size(); ++k)
    if (FoldChar(static_cast<uint8_t>(text[from + k])) != FoldChar(static_cast<uint8_t>(search[k]))) return false;
  return true;
}

}  // namespace

uint8_t FoldChar(uint8_t ch) { return platform::Cp866Upper(ch); }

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
  Done();
  key_callback_ = [](uint16_t key, int16_t, int16_t) { return key; };
  draw_callback_ = [](int16_t) {};
  ResetWindowStyle(SharedWindowStyle());
}

void ListBox::Reserve(int items) {
  // Clamped before the cast, since a negative count would turn into a huge size_t.
  const size_t n = static_cast<size_t>(std::clamp(items, 0, kMaxListItems));
  items_.reserve(n);
  marks_.reserve(n);
  letters_.reserve(n);
}

void ListBox::Add(std::string_view text) {
  if (items_.size() >= static_cast<size_t>(kMaxListItems))
    throw platform::CapacityError("more than 32767 items in a list");
  text = text.substr(0, util::kMaxText);
  // A text never spans two blocks: one that does not fit in what is left starts the next.
  // Even an empty text stands in a block, so that every item's start names one.
  static_assert(kBlockBytes >= util::kMaxText);
  // The worst case: a block is left with fewer than 255 bytes free, so at least 16129 are used.
  // 32767 × 255 / 16129 gives 518, and one more makes 519 blocks or 8503296 bytes, below 16777216.
  static_assert((size_t{kMaxListItems} * util::kMaxText / (kBlockBytes - util::kMaxText) + 1) * kBlockBytes < (size_t{1} << 24),
                "every text's start fits in 24 bits");
  if (blocks_.empty() || kBlockBytes - block_used_ < text.size()) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
    block_used_ = 0;
  }
  char* at = blocks_.back().get() + block_used_;
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  const size_t start = (blocks_.size() - 1) * kBlockBytes + block_used_;
  block_used_ += text.size();
  // A text of length 5 at offset 100 of the third block has the start 2 × 16384 + 100 = 32868 and
  // is stored as 32868 × 256 + 5.
  items_.push_back(static_cast<uint32_t>(start << 8 | text.size()));
  marks_.push_back(0);
  letters_.push_back(static_cast<uint8_t>(FirstLetter(text)));
}

// index must lie in 1 to Count(). The view points into a block, so it stays valid through further
// calls of Add but not past Done or Init.
std::string_view ListBox::Text(int16_t index) const {
  const uint32_t item = items_[static_cast<size_t>(index - 1)];
  const size_t start = item >> 8;
  return std::string_view(blocks_[start / kBlockBytes].get() + start % kBlockBytes, item & 0xFF);
}

void ListBox::Done() {
  blocks_.clear();
  block_used_ = kBlockBytes;
  items_.clear();
  marks_.clear();
  letters_.clear();
}

int16_t ListBox::Browse(int16_t current, int16_t top) {
  const int count = Count();
  if (count == 0) {
    current = 0;
    top = 0;
  } else {
    if (current < 1 || current > count) current = 1;
    if (top < 1 || top > count) top = 1;
  }
  DrawWindow(X1, Y1, X2, Y2, Title, SharedWindowStyle());
  Top = top;
  Current = current;
  Search search;
  for (;;) {
    Draw(search);
    uint16_t key = ReadKeyCode();
    if (key_callback_) key = key_callback_(key, Current, Top);
    // Taken after the callback, so a Current set there counts. An int has room for steps past
    // either end, such as PgDn from 32767, until Clamp runs.
    int cur = Current;
    // On an empty list Current is 0, so Enter gives the same result as Esc.
    if (HandleKey(key, search, cur)) return key == keys::Enter ? Current : 0;
    Clamp(cur, Top);
  }
}

void ListBox::Draw(const Search& search) const {
  DrawRows(search);
  DrawScrollBar();
  if (draw_callback_) draw_callback_(Current);
  DrawCounter();
}

void ListBox::DrawRows(const Search& search) const {
  const WindowStyle& style = SharedWindowStyle();
  const int count = Count();
  const int page = PageHeight();
  const int inner = std::max(X2 - X1 - 1, 0);
  GotoXY(1, 1);
  for (int i = std::max<int>(Top, 1); i <= count && i < Top + page; ++i) {
    const std::string_view text = Text(static_cast<int16_t>(i));
    const int row = Y1 + 1 + (i - Top);
    uint8_t attr = IsMarked(static_cast<int16_t>(i)) ? style.MarkedAttr : style.ItemAttr;
    // The current row's colour wins over the marked one.
    if (i == Current) attr = style.CurrentAttr;
    WritePadded(X1 + 1, row, attr, text, static_cast<uint8_t>(inner));
    if (!search.text.empty() && i == search.match) {
      // The matched start of the item in a white foreground over the row's background; it
      // is kept within the row.
      const size_t skip = letters_[static_cast<size_t>(i - 1)];
      if (skip < static_cast<size_t>(inner)) {
        // Bounded by the typed text, the item and the row: with 20 cells, a first letter at offset
        // 17 and 5 letters typed, 3 are coloured.
        const size_t n = std::min({search.text.size(), text.size() - skip, static_cast<size_t>(inner) - skip});
        WriteAt(X1 + 1 + static_cast<int>(skip), row, static_cast<uint8_t>((attr & 0x70) | 0x8F), text.substr(skip, n));
      }
    }
  }
}

void ListBox::DrawScrollBar() const {
  // Over the right frame, with its thumb where Current stands in the list.
  static const std::string kShade(1, static_cast<char>(0xB0));  // ░
  static const std::string kThumb(1, static_cast<char>(0xDB));  // █
  const WindowStyle& style = SharedWindowStyle();
  const int count = Count();
  for (int row = Y1 + 1; row <= Y2 - 1; ++row) WriteAt(X2, row, style.FrameAttr, kShade);
  // The last item lands exactly on the last row inside the frame. With Y1 = 2 and Y2 = 22, item 50
  // of 100 gives 50 × 18 / 100 = 9 and so row 12, and item 100 gives row 21. Multiplying first
  // keeps the fraction from being lost.
  if (count > 0 && PageHeight() >= 1) WriteAt(X2, Y1 + 1 + (Current * (Y2 - Y1 - 2)) / count, style.FrameAttr, kThumb);
}

void ListBox::DrawCounter() const {
  const WindowStyle& style = SharedWindowStyle();
  // "current/count": two numbers of the 16-bit range and the stroke.
  char counter[16];
  char* end = std::to_chars(counter, counter + 6, Current).ptr;
  *end++ = '/';
  end = std::to_chars(end, end + 6, Count()).ptr;
  // Padding with the frame's own character repairs the border when the counter gets shorter, as
  // from "100/100" to "99/100". Beyond seven characters the right end is cut.
  WritePadded(X2 - 7, Y2, style.FrameAttr, std::string_view(counter, static_cast<size_t>(end - counter)), 7,
              static_cast<char>(style.FrameChars[5]));
}

// Moves cur without regard to the ends of the list; Browse calls Clamp afterwards. Keys are
// matched by their full code first, and only an unmatched one is taken as a character by its low
// byte.
bool ListBox::HandleKey(uint16_t key, Search& search, int& cur) {
  // Every change of the search text changes its length.
  const size_t before = search.text.size();
  const uint8_t ch = static_cast<uint8_t>(key & 0xFF);
  const int count = Count();
  const int page = PageHeight();
  switch (key) {
    case keys::Esc:
    case keys::Enter:
      return true;
    case keys::Del:
      search.text.clear();
      search.match = 0;
      break;
    case keys::KeypadMinus:
      marks_.assign(marks_.size(), 0);
      break;
    case keys::KeypadPlus:
      marks_.assign(marks_.size(), 1);
      break;
    case keys::KeypadStar:
      for (uint8_t& mark : marks_) mark ^= 1;
      break;
    case keys::Ins:
      // Keeps the mark access in range on an empty list, where cur is 0.
      if (cur >= 1 && cur <= count) {
        SetMarked(static_cast<int16_t>(cur), !IsMarked(static_cast<int16_t>(cur)));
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
      if (!search.text.empty()) search.text.pop_back();
      // Forces a search although the text may be unchanged. Once the text is empty, item 1 matches
      // and the position returns there.
      search.again = true;
      break;
    default:
      // Control characters are appended here too, but they start no search and the last step
      // empties the text again; kClearSearchCode works this way.
      if (ch != 0 && search.text.size() < util::kMaxText)
        search.text += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 0x20 : ch);
      break;
  }

  // Search from the first item for the typed start.
  if ((search.text.size() != before && ch >= 32) || search.again) {
    search.again = false;
    if (const int found = FindFirst(search.text); found != 0) {
      cur = found;
      search.match = found;
    } else {
      Beep();
      // Takes back the character that led nowhere, so the text still fits the item found before it
      // and typing can go on from there.
      if (!search.text.empty()) search.text.pop_back();
    }
  }
  // Backspace (8) is exempt because it edits the search text rather than ending the search.
  if (ch >= 1 && ch <= 31 && ch != 8) {
    search.text.clear();
    search.match = 0;
  }
  return false;
}

// The typed text is compared from each item's first letter, so "BE" finds "2. Beta" at offset 3.
int ListBox::FindFirst(const std::string& text) const {
  const int count = Count();
  for (int i = 1; i <= count; ++i)
    if (StartsWithFolded(Text(static_cast<int16_t>(i)), letters_[static_cast<size_t>(i - 1)], text)) return i;
  return 0;
}

void ListBox::Clamp(int cur, int top) {
  const int count = Count();
  const int page = PageHeight();
  // The lower limit comes before the upper one, so that an empty list ends with 0 for both cur and
  // top.
  if (cur < 1) cur = 1;
  if (cur > count) cur = count;
  // Scrolls just far enough to put cur on the last row: with a page of 10 and top 1, item 11 gives
  // top 2. The page is then full, so no old row is left over below the items.
  if (cur >= top + page) top = cur - page + 1;
  if (cur < top) top = cur;
  if (top < 1) top = 1;
  if (top > count) top = count;
  Current = static_cast<int16_t>(cur);
  Top = static_cast<int16_t>(top);
}

}  // namespace tui
