// The lowest layer of the text UI: the 80x25 screen of character and attribute bytes, the
// console text output over it, the stack of saved screens, keys and the cursor shape.
#pragma once
#include <cstdint>
#include <string_view>

namespace tui {

// Cursor shapes (BIOS cursor type: start line high, end line low; bit 5 high hides it).
inline constexpr uint16_t CursorHidden = 0x2607;
inline constexpr uint16_t CursorNormal = 0x0506;
inline constexpr uint16_t CursorInsert = 0x0307;
inline constexpr uint16_t CursorOverwrite = 0x0607;

// Key codes: scan code high, character low.
namespace keys {
inline constexpr uint16_t Esc = 0x011B;
inline constexpr uint16_t Enter = 0x1C0D;
inline constexpr uint16_t CtrlEnter = 0x1C0A;
inline constexpr uint16_t Backspace = 0x0E08;
inline constexpr uint16_t Tab = 0x0F09;
inline constexpr uint16_t Ins = 0x5200;
inline constexpr uint16_t Del = 0x5300;
inline constexpr uint16_t Home = 0x4700;
inline constexpr uint16_t End = 0x4F00;
inline constexpr uint16_t PgUp = 0x4900;
inline constexpr uint16_t PgDn = 0x5100;
inline constexpr uint16_t Up = 0x4800;
inline constexpr uint16_t Down = 0x5000;
inline constexpr uint16_t Left = 0x4B00;
inline constexpr uint16_t Right = 0x4D00;
inline constexpr uint16_t KeypadPlus = 0x4E2B;
inline constexpr uint16_t KeypadMinus = 0x4A2D;
inline constexpr uint16_t KeypadStar = 0x372A;
inline constexpr uint16_t F1 = 0x3B00;
inline constexpr uint16_t F2 = 0x3C00;
inline constexpr uint16_t F3 = 0x3D00;
inline constexpr uint16_t F4 = 0x3E00;
inline constexpr uint16_t F5 = 0x3F00;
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

}  // namespace tui
