#include "platform/key_decoder.h"

#include <array>
#include <csignal>
#include <vector>

#include "platform/cp866.h"
#include "platform/utf8.h"

namespace platform {

namespace {

// ---- The PC's keys and their words ---------------------------------------------------------

enum Key : uint8_t {
  kEsc, kEnter, kBackspace, kTab, kIns, kDel, kHome, kEnd, kPgUp, kPgDn,
  kUp, kDown, kLeft, kRight, kBegin, kKpPlus, kKpMinus, kKpStar, kKpSlash, kKpEnter,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kKeyCount
};

// The words of each key: plain, with Shift, with Ctrl, with Alt.
constexpr uint16_t kKeyWords[kKeyCount][4] = {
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
constexpr uint16_t kKeypadDigits[10] = {0x5230, 0x4F31, 0x5032, 0x5133, 0x4B34,
                                        0x4C35, 0x4D36, 0x4737, 0x4838, 0x4939};
constexpr uint16_t kKeypadPoint = 0x532E;

struct Mods {
  bool shift = false, alt = false, ctrl = false;
};

// The xterm modifier parameter: 1 + (Shift 1 | Alt 2 | Ctrl 4 | Meta 8); the kitty protocol
// adds Hyper 16, Meta 32 and the lock states 64 and 128, which change nothing here.
Mods ModsOf(long m) {
  Mods mods;
  if (m < 1) return mods;
  const long bits = m - 1;
  mods.shift = bits & 1;
  mods.alt = (bits & (2 | 8 | 32)) != 0;
  mods.ctrl = bits & 4;
  return mods;
}

// With several modifiers the PC's keyboard takes one: Alt before Ctrl before Shift.
uint16_t KeyWord(Key key, Mods mods) {
  const int column = mods.alt ? 3 : mods.ctrl ? 2 : mods.shift ? 1 : 0;
  return kKeyWords[key][column];
}

// Scan codes of the printable ASCII characters on the US keyboard, from 0x20 on.
constexpr uint8_t kUsScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // space to /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 0 to ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // @ to O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // P to _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // ` to o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // p to ~
};

constexpr std::string_view kShifted = "!@#$%^&*()_+{}|:\"<>?~";
constexpr std::string_view kUnshifted = "1234567890-=[]\\;',./`";

bool IsPrintableAscii(uint32_t c) { return c >= 0x20 && c <= 0x7E; }

uint16_t AsciiWord(char c) {
  const auto u = static_cast<uint8_t>(c);
  return static_cast<uint16_t>(kUsScan[u - 0x20] << 8 | u);
}

// The character of the same key without Shift.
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

// Alt with a key of the main keyboard: its scan code and character 0; the digit row has words
// of its own (Alt-1 0x7800 .. Alt-= 0x8300).
uint16_t AltWord(char c) {
  const char u = Unshifted(c);
  if (u == ' ') return 0x3920;
  const uint8_t scan = kUsScan[static_cast<uint8_t>(u) - 0x20];
  if (scan >= 0x02 && scan <= 0x0D) return static_cast<uint16_t>((scan + 0x76) << 8);
  return static_cast<uint16_t>(scan << 8);
}

// Ctrl with a key of the main keyboard; 0 for the keys that give nothing with Ctrl.
uint16_t CtrlWord(char c) {
  const char u = Unshifted(c);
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

// A control character as it arrives from the terminal.
uint16_t ControlWord(uint8_t b) {
  switch (b) {
    case 0x00: return 0x0300;  // Ctrl-Space, Ctrl-@, Ctrl-2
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

// The unshifted US character of a scan code of the main keyboard ('\0' for none).
char UsCharOfScan(uint8_t scan) {
  static const std::array<char, 128> table = [] {
    std::array<char, 128> t{};
    for (char c : std::string_view("`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./ "))
      t[kUsScan[static_cast<uint8_t>(c) - 0x20]] = c;
    return t;
  }();
  return scan < 128 ? table[scan] : '\0';
}

// A typed character of code page 866 (0x80 and above): a Russian letter with the scan code of
// its key, any other with scan code 0 (as a character typed on the keypad with Alt).
uint16_t Cp866CharWord(uint8_t b) {
  return static_cast<uint16_t>(Cyrillic().scan[b] << 8 | b);
}

// A character key with modifiers, from an extended key report (its Unicode code point).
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
    const char key = UsCharOfScan(scan);
    if (!key) return 0;
    return mods.alt ? AltWord(key) : CtrlWord(key);
  }
  if (mods.shift) return Cp866CharWord(Cp866Upper(b));
  return Cp866CharWord(b);
}

// The key numbers of the kitty protocol's keypad and the other keys it reports by number.
uint16_t KittyFunctionalWord(long code, Mods mods) {
  if (code >= 57399 && code <= 57408) return kKeypadDigits[code - 57399];
  switch (code) {
    case 57409: return kKeypadPoint;
    case 57410: return KeyWord(kKpSlash, mods);
    case 57411: return KeyWord(kKpStar, mods);
    case 57412: return KeyWord(kKpMinus, mods);
    case 57413: return KeyWord(kKpPlus, mods);
    case 57414: return KeyWord(kKpEnter, mods);
    case 57417: return KeyWord(kLeft, mods);
    case 57418: return KeyWord(kRight, mods);
    case 57419: return KeyWord(kUp, mods);
    case 57420: return KeyWord(kDown, mods);
    case 57421: return KeyWord(kPgUp, mods);
    case 57422: return KeyWord(kPgDn, mods);
    case 57423: return KeyWord(kHome, mods);
    case 57424: return KeyWord(kEnd, mods);
    case 57425: return KeyWord(kIns, mods);
    case 57426: return KeyWord(kDel, mods);
    case 57427: return KeyWord(kBegin, mods);
    default: return 0;  // keypad = and separator, F13 and up, locks, media and modifier keys
  }
}

// An extended key report (kitty CSI code;m u, xterm modifyOtherKeys CSI 27;m;code ~).
uint16_t ReportedKeyWord(long code, Mods mods) {
  switch (code) {
    case 13: return KeyWord(kEnter, mods);
    case 9: return KeyWord(kTab, mods);
    case 27: return KeyWord(kEsc, mods);
    case 8:
    case 127: return KeyWord(kBackspace, mods);
    default: break;
  }
  if (code >= 57344 && code <= 63743) return KittyFunctionalWord(code, mods);
  if (code < 0x20 || code == 0x7F || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return CharKeyWord(static_cast<char32_t>(code), mods);
}

// The final bytes shared by CSI and SS3: the cursor keys, Home, End, keypad 5 and F1.
std::optional<Key> CursorKeyOf(uint8_t final_byte) {
  switch (final_byte) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'E': return kBegin;
    case 'H': return kHome;
    case 'F': return kEnd;
    case 'P': return kF1;
    default: return std::nullopt;
  }
}

struct TildeKey {
  Key key;
  bool shift;
};

// The numbers of CSI n ~ (and of rxvt's CSI n $ ^ @).
std::optional<TildeKey> KeyOfTilde(long n, TerminalFamily family) {
  switch (n) {
    case 1: case 7: return TildeKey{kHome, false};
    case 2: return TildeKey{kIns, false};
    case 3: return TildeKey{kDel, false};
    case 4: case 8: return TildeKey{kEnd, false};
    case 5: return TildeKey{kPgUp, false};
    case 6: return TildeKey{kPgDn, false};
    case 11: case 12: case 13: case 14: return TildeKey{static_cast<Key>(kF1 + (n - 11)), false};
    case 15: return TildeKey{kF5, false};
    case 17: case 18: case 19: case 20: case 21: return TildeKey{static_cast<Key>(kF6 + (n - 17)), false};
    case 23: return TildeKey{kF11, false};
    case 24: return TildeKey{kF12, false};
    default: break;
  }
  // F13 .. F20: Shift with a function key; the Linux console starts them at Shift-F1, rxvt
  // and the rest at Shift-F3.
  static constexpr long kUpper[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i) {
    if (kUpper[i] != n) continue;
    const int first = family == TerminalFamily::kLinuxConsole ? kF1 : kF3;
    return TildeKey{static_cast<Key>(first + i), true};
  }
  return std::nullopt;
}

// The numeric parameters of a sequence: fields split by ';', sub-parameters by ':'; an empty
// one is -1.
struct Params {
  std::vector<std::vector<long>> fields;
  long Get(size_t field, size_t sub = 0, long fallback = -1) const {
    if (field >= fields.size() || sub >= fields[field].size() || fields[field][sub] < 0) return fallback;
    return fields[field][sub];
  }
  size_t Count() const { return fields.size(); }
};

// False for a private parameter string (< = > ?), which no key report uses.
bool ParseParams(std::string_view s, Params* out) {
  out->fields.clear();
  if (s.empty()) return true;
  out->fields.emplace_back();
  long value = -1;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      value = value < 0 ? c - '0' : value * 10 + (c - '0');
      if (value > 99999999) value = 99999999;
    } else if (c == ';' || c == ':') {
      out->fields.back().push_back(value);
      value = -1;
      if (c == ';') out->fields.emplace_back();
    } else {
      return false;
    }
  }
  out->fields.back().push_back(value);
  return true;
}

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

constexpr size_t kLongestSequence = 48;

}  // namespace

TerminalFamily FamilyOfTerm(std::string_view term) {
  if (term == "linux" || term.starts_with("linux-")) return TerminalFamily::kLinuxConsole;
  if (term.starts_with("rxvt")) return TerminalFamily::kRxvt;
  return TerminalFamily::kXterm;
}

void KeyDecoder::SetSignalChars(uint8_t intr, uint8_t quit, uint8_t susp) {
  intr_ = intr;
  quit_ = quit;
  susp_ = susp;
}

void KeyDecoder::Feed(uint8_t byte, int64_t now_ms) {
  // A gap before this byte settles what was pending: a sequence never spans a pause.
  if (!pending_.empty() && now_ms - last_byte_ms_ >= kEscapeWaitMs) SettleAll();
  pending_ += static_cast<char>(byte);
  last_byte_ms_ = now_ms;
}

void KeyDecoder::Feed(std::string_view bytes, int64_t now_ms) {
  for (char c : bytes) Feed(static_cast<uint8_t>(c), now_ms);
}

std::optional<uint16_t> KeyDecoder::Next(int64_t now_ms) {
  if (ready_.empty() && !pending_.empty()) {
    const bool settle = now_ms - last_byte_ms_ >= kEscapeWaitMs;
    while (ready_.empty() && !pending_.empty()) {
      bool need_more = false;
      auto key = Advance(settle, &need_more);
      if (need_more) break;
      if (key && DeliverOrSignal(*key)) ready_.push_back(*key);
    }
  }
  if (ready_.empty()) return std::nullopt;
  const uint16_t key = ready_.front();
  ready_.pop_front();
  return key;
}

std::optional<int64_t> KeyDecoder::Deadline() const {
  if (pending_.empty()) return std::nullopt;
  return last_byte_ms_ + kEscapeWaitMs;
}

int KeyDecoder::TakeSignal() {
  const int s = signal_;
  signal_ = 0;
  return s;
}

void KeyDecoder::Reset() {
  pending_.clear();
  ready_.clear();
  skipping_ = false;
  signal_ = 0;
}

void KeyDecoder::SettleAll() {
  while (!pending_.empty()) {
    bool need_more = false;
    auto key = Advance(true, &need_more);
    if (key && DeliverOrSignal(*key)) ready_.push_back(*key);
  }
}

bool KeyDecoder::DeliverOrSignal(uint16_t key) {
  const auto ch = static_cast<uint8_t>(key & 0xFF);
  if (ch == 0) return true;
  int sig = 0;
  if (ch == intr_) sig = SIGINT;
  else if (ch == quit_) sig = SIGQUIT;
  else if (ch == susp_) sig = SIGTSTP;
  if (sig == 0) return true;
  signal_ = sig;
  return false;
}

std::optional<uint16_t> KeyDecoder::Advance(bool settle, bool* need_more) {
  *need_more = false;
  if (skipping_) {
    // The tail of an overlong sequence: its parameters and its final byte go too.
    const auto b = static_cast<uint8_t>(pending_[0]);
    if (b >= 0x20 && b <= 0x7E) {
      pending_.erase(0, 1);
      if (b >= 0x40) skipping_ = false;
      return std::nullopt;
    }
    skipping_ = false;
  }
  const Step step = Parse(settle);
  switch (step.kind) {
    case StepKind::kNeedMore:
      *need_more = true;
      return std::nullopt;
    case StepKind::kDrop:
      pending_.erase(0, step.length);
      skipping_ = step.skip_rest;
      return std::nullopt;
    case StepKind::kKey:
      pending_.erase(0, step.length);
      if (step.key == 0) return std::nullopt;
      return step.key;
  }
  return std::nullopt;
}

KeyDecoder::Step KeyDecoder::Parse(bool settle) const {
  const auto b = static_cast<uint8_t>(pending_[0]);
  if (b == 0x1B) return ParseEscape(settle);
  if (b < 0x20 || b == 0x7F) return {StepKind::kKey, 1, ControlWord(b)};
  if (b < 0x80) return {StepKind::kKey, 1, AsciiWord(static_cast<char>(b))};
  const Utf8Char ch = DecodeUtf8(pending_, 0);
  switch (ch.status) {
    case Utf8Status::kIncomplete:
      return settle ? Step{StepKind::kDrop, pending_.size()} : Step{StepKind::kNeedMore};
    case Utf8Status::kInvalid:
      return {StepKind::kDrop, ch.length};
    case Utf8Status::kComplete:
      break;
  }
  const auto byte = UnicodeToCp866(ch.code);
  if (!byte) return {StepKind::kDrop, ch.length};
  return {StepKind::kKey, ch.length, Cp866CharWord(*byte)};
}

KeyDecoder::Step KeyDecoder::ParseEscape(bool settle) const {
  const std::string_view p = pending_;
  if (p.size() == 1) return settle ? Step{StepKind::kKey, 1, 0x011B} : Step{StepKind::kNeedMore};
  const auto c = static_cast<uint8_t>(p[1]);
  if (c == 0x1B) return {StepKind::kKey, 1, 0x011B};  // Esc, and the second ESC starts afresh
  if (c == '[') return ParseCsi(settle);
  if (c == 'O') return ParseSs3(settle);
  // ESC before a key: that key with Alt.
  if (c < 0x20 || c == 0x7F) {
    switch (c) {
      case 0x0D: return {StepKind::kKey, 2, KeyWord(kEnter, Mods{false, true, false})};
      case 0x08:
      case 0x7F: return {StepKind::kKey, 2, KeyWord(kBackspace, Mods{false, true, false})};
      case 0x09:
        // The Linux console sends Shift-Tab as ESC Tab.
        return {StepKind::kKey, 2,
                family_ == TerminalFamily::kLinuxConsole ? KeyWord(kTab, Mods{true, false, false})
                                                         : KeyWord(kTab, Mods{false, true, false})};
      default: return {StepKind::kDrop, 2};  // Ctrl-Alt with a key: no word for it
    }
  }
  if (c < 0x80) return {StepKind::kKey, 2, AltWord(static_cast<char>(c))};
  const Utf8Char ch = DecodeUtf8(p, 1);
  switch (ch.status) {
    case Utf8Status::kIncomplete:
      return settle ? Step{StepKind::kDrop, p.size()} : Step{StepKind::kNeedMore};
    case Utf8Status::kInvalid:
      return {StepKind::kDrop, 1 + ch.length};
    case Utf8Status::kComplete:
      break;
  }
  const uint16_t word = CharKeyWord(ch.code, Mods{false, true, false});
  return {StepKind::kKey, 1 + ch.length, word};
}

// The input ends inside a sequence's parameters: wait for the rest, or drop what came when
// the wait is over; a sequence grown past any real key's is dropped up to its final byte.
KeyDecoder::Step KeyDecoder::Unfinished(size_t collected, bool settle) const {
  if (collected - 2 > kLongestSequence) return {StepKind::kDrop, collected, 0, true};
  return settle ? Step{StepKind::kDrop, pending_.size()} : Step{StepKind::kNeedMore};
}

KeyDecoder::Step KeyDecoder::ParseCsi(bool settle) const {
  const std::string_view p = pending_;
  // "ESC [" on its own is Alt-[.
  if (p.size() == 2) return settle ? Step{StepKind::kKey, 2, AltWord('[')} : Step{StepKind::kNeedMore};
  if (p[2] == '[') {
    // The Linux console's F1 .. F5: ESC [ [ A .. E.
    if (p.size() == 3) return settle ? Step{StepKind::kDrop, 3} : Step{StepKind::kNeedMore};
    const auto f = static_cast<uint8_t>(p[3]);
    if (f >= 'A' && f <= 'E') return {StepKind::kKey, 4, kKeyWords[kF1 + (f - 'A')][0]};
    if (f >= 0x40 && f <= 0x7E) return {StepKind::kDrop, 4};
    return {StepKind::kDrop, 3};
  }
  size_t j = 2;
  while (j < p.size() && p[j] >= 0x30 && p[j] <= 0x3F) ++j;
  const std::string_view params = p.substr(2, j - 2);
  // rxvt's Shift with a key: CSI n $ (a '$' where an intermediate byte would stand).
  if (j < p.size() && p[j] == '$' && IsDigits(params)) {
    Params n;
    ParseParams(params, &n);
    const auto key = KeyOfTilde(n.Get(0), family_);
    return {StepKind::kKey, j + 1, key ? KeyWord(key->key, Mods{true, false, false}) : uint16_t{0}};
  }
  const size_t intermediates_at = j;
  while (j < p.size() && p[j] >= 0x20 && p[j] <= 0x2F) ++j;
  if (j >= p.size()) return Unfinished(j, settle);
  const auto final_byte = static_cast<uint8_t>(p[j]);
  // A control, ESC or a byte of 0x80 and up inside: what came before is dropped and the
  // byte is read afresh.
  if (final_byte < 0x40 || final_byte > 0x7E) return {StepKind::kDrop, j};
  const size_t length = j + 1;
  Params args;
  if (j - 2 > kLongestSequence || intermediates_at != j || !ParseParams(params, &args))
    return {StepKind::kDrop, length};
  const Mods mods = ModsOf(args.Get(1, 0, 1));
  uint16_t word = 0;
  switch (final_byte) {
    case '~': {
      const long n = args.Get(0, 0, 0);
      if (n == 27 && args.Count() >= 3) {  // modifyOtherKeys: CSI 27 ; m ; code ~
        word = ReportedKeyWord(args.Get(2), ModsOf(args.Get(1, 0, 1)));
        break;
      }
      if (const auto key = KeyOfTilde(n, family_)) {
        Mods m = mods;
        m.shift = m.shift || key->shift;
        word = KeyWord(key->key, m);
      }
      break;
    }
    case '^':  // rxvt: Ctrl with the key
    case '@':  // rxvt: Ctrl and Shift
      if (args.Count() == 1) {
        if (const auto key = KeyOfTilde(args.Get(0), family_)) word = KeyWord(key->key, Mods{false, false, true});
      }
      break;
    // F1 .. F4 with modifiers (CSI 1;m P), and in the kitty protocol also without (CSI P).
    case 'Q': word = KeyWord(kF2, mods); break;
    case 'R': word = KeyWord(kF3, mods); break;
    case 'S': word = KeyWord(kF4, mods); break;
    case 'Z': {  // Shift-Tab
      Mods m = mods;
      m.shift = true;
      word = KeyWord(kTab, m);
      break;
    }
    case 'a': word = KeyWord(kUp, Mods{}); break;  // rxvt: Shift with the arrows
    case 'b': word = KeyWord(kDown, Mods{}); break;
    case 'c': word = KeyWord(kRight, Mods{}); break;
    case 'd': word = KeyWord(kLeft, Mods{}); break;
    case 'u': {  // kitty: CSI code ; m[:event] u; a key's release is not a key
      if (args.Get(1, 1, 1) == 3) break;
      word = ReportedKeyWord(args.Get(0, 0, 0), mods);
      break;
    }
    default:
      if (const auto key = CursorKeyOf(final_byte)) word = KeyWord(*key, mods);
      break;
  }
  return {StepKind::kKey, length, word};
}

KeyDecoder::Step KeyDecoder::ParseSs3(bool settle) const {
  const std::string_view p = pending_;
  // "ESC O" on its own is Alt-O.
  if (p.size() == 2) return settle ? Step{StepKind::kKey, 2, AltWord('O')} : Step{StepKind::kNeedMore};
  size_t j = 2;
  while (j < p.size() && ((p[j] >= '0' && p[j] <= '9') || p[j] == ';')) ++j;
  if (j >= p.size()) return Unfinished(j, settle);
  const auto f = static_cast<uint8_t>(p[j]);
  if (f < 0x40 || f > 0x7E) return {StepKind::kDrop, j};
  const size_t length = j + 1;
  if (j - 2 > kLongestSequence) return {StepKind::kDrop, length};
  Params args;
  ParseParams(p.substr(2, j - 2), &args);
  // The modifier stands alone (Konsole: SS3 2P) or second (old GNOME: SS3 1;2P).
  const Mods mods = ModsOf(args.Count() >= 2 ? args.Get(1, 0, 1) : args.Get(0, 0, 1));
  const bool linux_console = family_ == TerminalFamily::kLinuxConsole;
  uint16_t word = 0;
  switch (f) {
    case 'Q': word = KeyWord(linux_console ? kKpSlash : kF2, mods); break;
    case 'R': word = KeyWord(linux_console ? kKpStar : kF3, mods); break;
    case 'S': word = KeyWord(linux_console ? kKpMinus : kF4, mods); break;
    case 'M': word = KeyWord(kKpEnter, mods); break;
    case 'j': word = KeyWord(kKpStar, mods); break;
    case 'k': word = KeyWord(kKpPlus, mods); break;
    case 'm': word = KeyWord(kKpMinus, mods); break;
    case 'o': word = KeyWord(kKpSlash, mods); break;
    case 'l': if (linux_console) word = KeyWord(kKpPlus, mods); break;
    case 'n': word = kKeypadPoint; break;
    case 'a': word = KeyWord(kUp, Mods{false, false, true}); break;  // rxvt: Ctrl with the arrows
    case 'b': word = KeyWord(kDown, Mods{false, false, true}); break;
    case 'c': word = KeyWord(kRight, Mods{false, false, true}); break;
    case 'd': word = KeyWord(kLeft, Mods{false, false, true}); break;
    default:
      if (f >= 'p' && f <= 'y') word = kKeypadDigits[f - 'p'];
      else if (const auto key = CursorKeyOf(f)) word = KeyWord(*key, mods);
      break;
  }
  return {StepKind::kKey, length, word};
}

}  // namespace platform
