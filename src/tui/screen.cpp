/*
 * Writes text into the screen's cell memory, two bytes a cell with the character before its
 * attribute, and keeps a stack of whole-screen copies. WritePadded goes through WriteAt, which
 * sets the attribute and cursor and hands the text to ConsoleWrite for wrapping, control
 * characters and scrolling. Cells and cursor belong to platform::Video(), the current attribute
 * and the saved screens to platform::TheMachine(). An attribute set by one write stays in force
 * for later clearing, scrolling and writing. Saved screens come back newest first, so nested users
 * must release theirs in reverse order.
 */
#include "tui/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/errors.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace tui {

namespace {

using platform::SavedScreen;

std::vector<std::unique_ptr<SavedScreen>>& Slots() { return platform::TheMachine().saved_screens; }

uint8_t& TextAttrByte() { return platform::TheMachine().text_attr; }

// The cursor is left alone, so a caller holding a cell pointer must adjust it itself. The ranges
// overlap, hence memmove.
void ScrollUp() {
  uint8_t* cells = platform::Video().cells;
  const int row_bytes = platform::kScreenCols * 2;
  std::memmove(cells, cells + row_bytes, platform::kScreenBytes - row_bytes);
  for (int i = platform::kScreenBytes - row_bytes; i < platform::kScreenBytes; i += 2) {
    cells[i] = ' ';
    cells[i + 1] = TextAttrByte();
  }
}

}  // namespace

void FillScreen(uint8_t ch, uint8_t attr) {
  uint8_t* cells = platform::Video().cells;
  for (int i = 0; i < platform::kScreenBytes; i += 2) {
    cells[i] = ch;
    cells[i + 1] = attr;
  }
}

void ClearScreen() {
  FillScreen(' ', TextAttrByte());
  GotoXY(1, 1);
}

// Only the cells are copied; cursor and current attribute are not part of a saved screen.
void SaveScreen() {
  auto& slots = Slots();
  if (slots.size() >= kScreenStackSlots)
    throw platform::CapacityError("more than 20 saved screens");
  auto copy = std::make_unique<SavedScreen>();
  std::memcpy(copy->data(), platform::Video().cells, platform::kScreenBytes);
  slots.push_back(std::move(copy));
}

// Uses up the newest copy, so each restore needs its own save.
void RestoreScreen() {
  auto& slots = Slots();
  if (slots.empty()) throw platform::CapacityError("a screen restored that was never saved");
  std::memcpy(platform::Video().cells, slots.back()->data(), platform::kScreenBytes);
  slots.pop_back();
}

// Unlike RestoreScreen it accepts an empty stack without throwing, which matters because
// destructors of the boxes and dialogs call it.
void DropSavedScreen() {
  auto& slots = Slots();
  if (!slots.empty()) slots.pop_back();
}

int ScreenStackDepth() { return static_cast<int>(Slots().size()); }

uint16_t ReadKeyCode() { return platform::CurrentBackend().ReadKey(); }

void SetCursorShape(uint16_t shape) { platform::Video().cursor_shape = shape; }

void Beep() { platform::CurrentBackend().Bell(); }

namespace {

// Whether one of the eight characters is below 14 (the controls the console acts on among them).
constexpr bool AnyBelow14(uint64_t chars) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  // A byte below 14 gets its top bit set by the subtraction: 13 − 14 gives 0xFF, while 0x41 gives
  // 0x33. ~chars rules out bytes of 0x80 and up, which may keep that bit. A borrow can flag a
  // neighbour wrongly, but only next to a real hit, so the yes or no is exact.
  return ((chars - kOnes * 14) & ~chars & kOnes * 0x80) != 0;
}

// Four characters (the low 32 bits) as four cells in attr, in memory order.
constexpr uint64_t Cells(uint64_t chars, uint8_t attr) {
  chars &= 0xFFFFFFFF;
  // Spreads the characters to every second byte: "ABCD" is 0x44434241, then 0x0000444300004241,
  // then 0x0044004300420041. With attr 0x07 the result is 0x0744074307420741, in little-endian
  // memory 41 07 42 07 and so on.
  chars = (chars | chars << 16) & 0x0000FFFF0000FFFF;
  chars = (chars | chars << 8) & 0x00FF00FF00FF00FF;
  return chars | uint64_t{attr} * 0x0100010001000100;
}

}  // namespace

void ConsoleWrite(std::string_view text) {
  platform::VideoState& v = platform::Video();
  const uint8_t attr = TextAttrByte();
  // The cursor is carried in locals and stored back before anything that may look at it.
  int col = v.cursor_col, row = v.cursor_row;
  // cell must keep pointing at (col, row); each branch below that moves one moves the other.
  uint8_t* cell = v.cells + ((row - 1) * platform::kScreenCols + (col - 1)) * 2;
  const auto* at = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = at + text.size();
  while (at != end) {
    // Eight ordinary characters that stay in the row go as one: a line is mostly these.
    if constexpr (std::endian::native == std::endian::little) {
      // Eight cells must fit in the row: with 80 columns the last possible start is column 73,
      // which fills 73 to 80.
      if (end - at >= 8 && col <= platform::kScreenCols - 7) {
        uint64_t chars;
        std::memcpy(&chars, at, 8);
        if (!AnyBelow14(chars)) {
          const uint64_t cells[2] = {Cells(chars, attr), Cells(chars >> 32, attr)};
          std::memcpy(cell, cells, 16);
          at += 8;
          cell += 16;
          if ((col += 8) > platform::kScreenCols) {
            // cell has already run on to the start of the next row. Only after a scroll must it go
            // back one row, as the cursor then stays on the bottom one.
            col = 1;
            if (row < platform::kScreenRows) ++row;
            else ScrollUp(), cell -= platform::kScreenCols * 2;
          }
          continue;
        }
      }
    }
    const unsigned char ch = *at++;
    if (ch <= 13) {
      switch (ch) {
        case 7:
          v.cursor_col = col, v.cursor_row = row;
          Beep();
          continue;
        case 8:
          // Moves left without erasing and stops at column 1.
          if (col > 1) --col, cell -= 2;
          continue;
        case 10:
          // Moves down in the same column; going back to column 1 takes a 13 as well.
          if (row < platform::kScreenRows) ++row, cell += platform::kScreenCols * 2;
          else ScrollUp();
          continue;
        case 13:
          // Must come before col is reset, as it uses the old column.
          cell -= (col - 1) * 2;
          col = 1;
          continue;
        default:
          break;
      }
    }
    cell[0] = ch;
    cell[1] = attr;
    cell += 2;
    // The wrap happens at once, so filling the bottom right cell scrolls the screen.
    if (++col > platform::kScreenCols) {
      col = 1;
      if (row < platform::kScreenRows) ++row;
      else ScrollUp(), cell -= platform::kScreenCols * 2;
    }
  }
  v.cursor_col = col;
  v.cursor_row = row;
}

void SetTextAttr(uint8_t attr) { TextAttrByte() = attr; }
uint8_t TextAttr() { return TextAttrByte(); }

void GotoXY(int col, int row) {
  platform::VideoState& v = platform::Video();
  // Off the screen (below 1 wraps round to the top of the unsigned range): the cursor stays.
  if (static_cast<unsigned>(col) - 1 >= unsigned{platform::kScreenCols} ||
      static_cast<unsigned>(row) - 1 >= unsigned{platform::kScreenRows})
    return;
  v.cursor_col = col;
  v.cursor_row = row;
}

int WhereX() { return platform::Video().cursor_col; }
int WhereY() { return platform::Video().cursor_row; }

// The position must be on the screen: GotoXY ignores any other, and the text would go where the
// cursor already stands.
void WriteAt(int col, int row, uint8_t attr, std::string_view text) {
  SetTextAttr(attr);
  GotoXY(col, row);
  ConsoleWrite(text);
}

void WritePadded(int col, int row, uint8_t attr, std::string_view text, uint8_t width, char fill) {
  // Large enough for the widest width a uint8_t can give.
  char cells[255];
  const size_t shown = std::min<size_t>(text.size(), width);
  if (shown > 0) std::memcpy(cells, text.data(), shown);
  std::memset(cells + shown, fill, width - shown);
  WriteAt(col, row, attr, std::string_view(cells, width));
}

}  // namespace tui
