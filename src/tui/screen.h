// The lowest layer of the text UI: the 80x25 screen of character and attribute bytes, the
// console text output over it, the stack of saved screens, keys and the cursor shape.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/pc_keyboard.h"

namespace tui {

// Cursor shapes (BIOS cursor type: start line high, end line low; bit 5 high hides it).
inline constexpr uint16_t CursorHidden = 0x2607;
inline constexpr uint16_t CursorNormal = 0x0506;
inline constexpr uint16_t CursorInsert = 0x0307;
inline constexpr uint16_t CursorOverwrite = 0x0607;

// Key codes: scan code high, character low, as the PC's keyboard tables give them.
namespace keys {
inline constexpr uint16_t Esc = platform::pc::KeyWord(platform::pc::kEsc);
inline constexpr uint16_t Enter = platform::pc::KeyWord(platform::pc::kEnter);
inline constexpr uint16_t CtrlEnter = platform::pc::KeyWord(platform::pc::kEnter, platform::pc::kCtrl);
inline constexpr uint16_t Backspace = platform::pc::KeyWord(platform::pc::kBackspace);
inline constexpr uint16_t Tab = platform::pc::KeyWord(platform::pc::kTab);
inline constexpr uint16_t Ins = platform::pc::KeyWord(platform::pc::kIns);
inline constexpr uint16_t Del = platform::pc::KeyWord(platform::pc::kDel);
inline constexpr uint16_t Home = platform::pc::KeyWord(platform::pc::kHome);
inline constexpr uint16_t End = platform::pc::KeyWord(platform::pc::kEnd);
inline constexpr uint16_t PgUp = platform::pc::KeyWord(platform::pc::kPgUp);
inline constexpr uint16_t PgDn = platform::pc::KeyWord(platform::pc::kPgDn);
inline constexpr uint16_t Up = platform::pc::KeyWord(platform::pc::kUp);
inline constexpr uint16_t Down = platform::pc::KeyWord(platform::pc::kDown);
inline constexpr uint16_t Left = platform::pc::KeyWord(platform::pc::kLeft);
inline constexpr uint16_t Right = platform::pc::KeyWord(platform::pc::kRight);
inline constexpr uint16_t KeypadPlus = platform::pc::KeyWord(platform::pc::kKpPlus);
inline constexpr uint16_t KeypadMinus = platform::pc::KeyWord(platform::pc::kKpMinus);
inline constexpr uint16_t KeypadStar = platform::pc::KeyWord(platform::pc::kKpStar);
inline constexpr uint16_t F1 = platform::pc::KeyWord(platform::pc::kF1);
inline constexpr uint16_t F2 = platform::pc::KeyWord(platform::pc::kF2);
inline constexpr uint16_t F3 = platform::pc::KeyWord(platform::pc::kF3);
inline constexpr uint16_t F4 = platform::pc::KeyWord(platform::pc::kF4);
inline constexpr uint16_t F5 = platform::pc::KeyWord(platform::pc::kF5);
}  // namespace keys

inline constexpr int kScreenStackSlots = 20;

// Every cell := ch in attr, straight into video memory; cursor and attribute untouched.
void FillScreen(uint8_t ch, uint8_t attr);
// Every cell := a space in the console's current attribute; the cursor goes to (1, 1).
void ClearScreen();
// Pushes a copy of the whole screen. A 21st save is refused with a fatal error.
void SaveScreen();
// Copies the top saved screen back, releases it and pops it.
void RestoreScreen();
// Pops the top saved screen without copying it back (a component released while the program
// stops leaves the frame as it is).
void DropSavedScreen();
int ScreenStackDepth();

// Waits for a key (the display is brought up to date first) and returns its code.
uint16_t ReadKeyCode();
void SetCursorShape(uint16_t shape);
// The failed-search tone.
void Beep();

// Console text output: each character into the cell under the cursor in the current
// attribute, the cursor one cell right; 7 bell, 8 back (not past column 1), 10 down, 13 to
// column 1; past column 80 on to the next row, past the bottom-right cell the screen scrolls.
void ConsoleWrite(std::string_view text);
void SetTextAttr(uint8_t attr);
uint8_t TextAttr();
void GotoXY(int col, int row);
int WhereX();
int WhereY();

// attr becomes current, the cursor goes to (col, row), the text goes through the console.
void WriteAt(int col, int row, uint8_t attr, std::string_view text);
// As WriteAt with the text cut to width characters, or filled on the right with fill to
// width; nothing is built on the heap (the lists and panes redraw so on every key).
void WritePadded(int col, int row, uint8_t attr, std::string_view text, uint8_t width, char fill = ' ');

}  // namespace tui
