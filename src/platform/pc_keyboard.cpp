/*
 * Builds BIOS key words from typed characters, control bytes and code points. One table gives the
 * scan codes of printable ASCII, another those of code page 866. CharKeyWord chooses between them
 * by code point, then applies one modifier through AltWord, CtrlWord or the shifted form.
 * AsciiWord and AltWord index their table directly, so their argument must be printable ASCII.
 */
#include "platform/pc_keyboard.h"

#include <array>
#include <string_view>

#include "platform/cp866.h"

namespace platform::pc {

namespace {

// Scan codes of the printable ASCII characters on the US keyboard, from 0x20 on.
constexpr uint8_t kUsScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // space to /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 0 to ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // @ to O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // P to _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // ` to o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // p to ~
};

// The two strings pair up by position, so they must be edited together: '@' and '2' both stand at
// index 1.
constexpr std::string_view kShifted = "!@#$%^&*()_+{}|:\"<>?~";
constexpr std::string_view kUnshifted = "1234567890-=[]\\;',./`";

// Scan codes of the Russian letters in code page 866 on the standard PC layout (and of "№",
// Shift-3 there); 0 for every other byte.
struct CyrillicScans {
  std::array<uint8_t, 256> scan{};
  CyrillicScans() {
    // Lower case, upper case, scan code; in the order а б в ... я, then ё.
    static constexpr uint8_t kLetters[][3] = {
        {0xA0, 0x80, 0x21}, {0xA1, 0x81, 0x33}, {0xA2, 0x82, 0x20}, {0xA3, 0x83, 0x16},
        {0xA4, 0x84, 0x26}, {0xA5, 0x85, 0x14}, {0xA6, 0x86, 0x27}, {0xA7, 0x87, 0x19},
        {0xA8, 0x88, 0x30}, {0xA9, 0x89, 0x10}, {0xAA, 0x8A, 0x13}, {0xAB, 0x8B, 0x25},
        {0xAC, 0x8C, 0x2F}, {0xAD, 0x8D, 0x15}, {0xAE, 0x8E, 0x24}, {0xAF, 0x8F, 0x22},
        {0xE0, 0x90, 0x23}, {0xE1, 0x91, 0x2E}, {0xE2, 0x92, 0x31}, {0xE3, 0x93, 0x12},
        {0xE4, 0x94, 0x1E}, {0xE5, 0x95, 0x1A}, {0xE6, 0x96, 0x11}, {0xE7, 0x97, 0x2D},
        {0xE8, 0x98, 0x17}, {0xE9, 0x99, 0x18}, {0xEA, 0x9A, 0x1B}, {0xEB, 0x9B, 0x1F},
        {0xEC, 0x9C, 0x32}, {0xED, 0x9D, 0x28}, {0xEE, 0x9E, 0x34}, {0xEF, 0x9F, 0x2C},
        {0xF1, 0xF0, 0x29},
    };
    for (const auto& l : kLetters) scan[l[0]] = scan[l[1]] = l[2];
    scan[0xFC] = 0x04;  // №
  }
};
const CyrillicScans& Cyrillic() {
  static const CyrillicScans table;
  return table;
}

}  // namespace

bool IsPrintableAscii(uint32_t c) { return c >= 0x20 && c <= 0x7E; }

uint16_t AsciiWord(char c) {
  const auto u = static_cast<uint8_t>(c);
  // 'A' is 0x41, so the index is 33, the scan code 0x1E and the word 0x1E41.
  return static_cast<uint16_t>(kUsScan[u - 0x20] << 8 | u);
}

char Unshifted(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
  const size_t at = kShifted.find(c);
  return at == std::string_view::npos ? c : kUnshifted[at];
}

char Shifted(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  const size_t at = kUnshifted.find(c);
  return at == std::string_view::npos ? c : kShifted[at];
}

uint16_t AltWord(char c) {
  const char u = Unshifted(c);
  // Space keeps its character under Alt, while the other keys get a low byte of 0.
  if (u == ' ') return 0x3920;
  const uint8_t scan = kUsScan[static_cast<uint8_t>(u) - 0x20];
  // The digit row moves up by 0x76: '2' has scan code 0x03, so Alt-2 is 0x7900. A letter keeps its
  // scan code, so Alt-Q is 0x1000.
  if (scan >= 0x02 && scan <= 0x0D) return static_cast<uint16_t>((scan + 0x76) << 8);
  return static_cast<uint16_t>(scan << 8);
}

uint16_t CtrlWord(char c) {
  const char u = Unshifted(c);
  // The character is the letter's place in the alphabet: 'C' is lowered to 'c', which has scan
  // code 0x2E and place 3, giving 0x2E03.
  if (u >= 'a' && u <= 'z') return static_cast<uint16_t>(kUsScan[u - 0x20] << 8 | (u - 'a' + 1));
  switch (u) {
    case '2': return 0x0300;
    case '6': return 0x071E;
    case '-': return 0x0C1F;
    case '[': return 0x1A1B;
    case '\\': return 0x2B1C;
    case ']': return 0x1B1D;
    case ' ': return 0x3920;
    default: return 0;
  }
}

uint16_t ControlWord(uint8_t b) {
  switch (b) {
    case 0x00: return 0x0300;  // Ctrl-Space, Ctrl-@, Ctrl-2
    // This byte needs its own case, because the default would turn it into Ctrl-H, 0x2308.
    case 0x08: return 0x0E08;  // Backspace (BS)
    case 0x09: return 0x0F09;  // Tab
    case 0x0A: return 0x1C0A;  // Ctrl-Enter (LF)
    case 0x0D: return 0x1C0D;  // Enter
    case 0x1C: return 0x2B1C;
    case 0x1D: return 0x1B1D;
    case 0x1E: return 0x071E;
    case 0x1F: return 0x0C1F;
    case 0x7F: return 0x0E08;  // Backspace (DEL)
    default: return CtrlWord(static_cast<char>('a' + b - 1));  // 0x01 .. 0x1A
  }
}

char UsCharOfScan(uint8_t scan) {
  static const std::array<char, 128> table = [] {
    std::array<char, 128> t{};
    // Only unshifted characters are listed, so no two compete for one scan code; entries left at
    // zero mean no key.
    for (char c : std::string_view("`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./ "))
      t[kUsScan[static_cast<uint8_t>(c) - 0x20]] = c;
    return t;
  }();
  return scan < 128 ? table[scan] : '\0';
}

uint16_t Cp866CharWord(uint8_t b) {
  return static_cast<uint16_t>(Cyrillic().scan[b] << 8 | b);
}

uint16_t CharKeyWord(char32_t cp, Mods mods) {
  if (cp < 0x80) {
    if (!IsPrintableAscii(cp)) return 0;
    const char c = static_cast<char>(cp);
    if (mods.alt) return AltWord(c);
    if (mods.ctrl) return CtrlWord(c);
    if (mods.shift) return AsciiWord(Shifted(c));
    return AsciiWord(c);
  }
  const auto byte = UnicodeToCp866(cp);
  if (!byte) return 0;
  const uint8_t b = *byte;
  const uint8_t scan = Cyrillic().scan[b];
  if (mods.alt || mods.ctrl) {
    // A Russian letter is led back to the US key in the same place, so Ctrl and Alt give the same
    // words in both layouts: U+0441 is byte 0xE1 with scan code 0x2E, key 'c', and Ctrl makes it
    // 0x2E03. A byte with scan code 0 finds no key and gives 0.
    const char key = UsCharOfScan(scan);
    if (!key) return 0;
    return mods.alt ? AltWord(key) : CtrlWord(key);
  }
  if (mods.shift) return Cp866CharWord(Cp866Upper(b));
  return Cp866CharWord(b);
}

}  // namespace platform::pc
