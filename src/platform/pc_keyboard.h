// The PC's keyboard as the system reads it: the words of BIOS interrupt 16h (scan code high,
// character low) of every key with its modifiers, the US layout's scan codes and the Russian
// layout of code page 866. The terminal's key decoder makes these words from the bytes that
// arrive, and the toolkit's key names are taken from the same tables.
#pragma once
#include <cstdint>

namespace platform::pc {

// ---- The keys other than characters and their words ------------------------------------

enum Key : uint8_t {
  kEsc, kEnter, kBackspace, kTab, kIns, kDel, kHome, kEnd, kPgUp, kPgDn,
  kUp, kDown, kLeft, kRight, kBegin, kKpPlus, kKpMinus, kKpStar, kKpSlash, kKpEnter,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kKeyCount
};

// The modifiers held with a key, and the combinations the system tells apart.
struct Mods {
  bool shift = false, alt = false, ctrl = false;
};
inline constexpr Mods kNoMods{};
inline constexpr Mods kShift{true, false, false};
inline constexpr Mods kAlt{false, true, false};
inline constexpr Mods kCtrl{false, false, true};

// The words of each key: plain, with Shift, with Ctrl, with Alt.
inline constexpr uint16_t kKeyWords[kKeyCount][4] = {
    {0x011B, 0x011B, 0x011B, 0x0100},  // Esc
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // Enter
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
    {0x5200, 0x5200, 0x9200, 0xA200},  // Ins
    {0x5300, 0x5300, 0x9300, 0xA300},  // Del
    {0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x4900, 0x4900, 0x8400, 0x9900},  // PgUp
    {0x5100, 0x5100, 0x7600, 0xA100},  // PgDn
    {0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4C00, 0x4C00, 0x4C00, 0x4C00},  // keypad 5 without NumLock
    {0x4E2B, 0x4E2B, 0x9000, 0x4E00},  // keypad +
    {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},  // keypad -
    {0x372A, 0x372A, 0x9600, 0x3700},  // keypad *
    {0x352F, 0x352F, 0x9500, 0xA400},  // keypad /
    {0x1C0D, 0x1C0D, 0x1C0A, 0xA600},  // keypad Enter
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},
    {0x3D00, 0x5600, 0x6000, 0x6A00},
    {0x3E00, 0x5700, 0x6100, 0x6B00},
    {0x3F00, 0x5800, 0x6200, 0x6C00},
    {0x4000, 0x5900, 0x6300, 0x6D00},
    {0x4100, 0x5A00, 0x6400, 0x6E00},
    {0x4200, 0x5B00, 0x6500, 0x6F00},
    {0x4300, 0x5C00, 0x6600, 0x7000},
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
};

// The keypad digits with NumLock, 0 to 9, and its point.
inline constexpr uint16_t kKeypadDigits[10] = {0x5230, 0x4F31, 0x5032, 0x5133, 0x4B34,
                                        0x4C35, 0x4D36, 0x4737, 0x4838, 0x4939};
inline constexpr uint16_t kKeypadPoint = 0x532E;

// With several modifiers the PC's keyboard takes one: Alt before Ctrl before Shift.
constexpr uint16_t KeyWord(Key key, Mods mods = kNoMods) {
  const int column = mods.alt ? 3 : mods.ctrl ? 2 : mods.shift ? 1 : 0;
  return kKeyWords[key][column];
}

// ---- Characters -----------------------------------------------------------------------------

bool IsPrintableAscii(uint32_t c);
// A printable ASCII character as its key gives it (with its scan code).
uint16_t AsciiWord(char c);
// The character of the same key without Shift, and with it (US layout).
char Unshifted(char c);
char Shifted(char c);
// Alt with a key of the main keyboard: its scan code and character 0; the digit row has words
// of its own (Alt-1 0x7800 .. Alt-= 0x8300).
uint16_t AltWord(char c);
// Ctrl with a key of the main keyboard; 0 for the keys that give nothing with Ctrl.
uint16_t CtrlWord(char c);
// A control character as it arrives from the terminal.
uint16_t ControlWord(uint8_t b);
// The unshifted US character of a scan code of the main keyboard ('\0' for none).
char UsCharOfScan(uint8_t scan);
// A typed character of code page 866 (0x80 and above): a Russian letter with the scan code of
// its key, any other with scan code 0 (as a character typed on the keypad with Alt).
uint16_t Cp866CharWord(uint8_t b);
// A character key with modifiers, from an extended key report (its Unicode code point); 0
// where the PC has no word for it.
uint16_t CharKeyWord(char32_t cp, Mods mods);

}  // namespace platform::pc
