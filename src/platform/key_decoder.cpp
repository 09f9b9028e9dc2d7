#include "platform/key_decoder.h"

#include <array>
#include <csignal>
#include <vector>

#include "platform/cp866.h"
#include "platform/pc_keyboard.h"
#include "platform/utf8.h"

namespace platform {

namespace {

using namespace pc;

// ---- The terminal's sequences -------------------------------------------------------------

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
  if (p.size() == 1) return settle ? Step{StepKind::kKey, 1, KeyWord(kEsc)} : Step{StepKind::kNeedMore};
  const auto c = static_cast<uint8_t>(p[1]);
  if (c == 0x1B) return {StepKind::kKey, 1, KeyWord(kEsc)};  // Esc, and the second ESC starts afresh
  if (c == '[') return ParseCsi(settle);
  if (c == 'O') return ParseSs3(settle);
  // ESC before a key: that key with Alt.
  if (c < 0x20 || c == 0x7F) {
    switch (c) {
      case 0x0D: return {StepKind::kKey, 2, KeyWord(kEnter, kAlt)};
      case 0x08:
      case 0x7F: return {StepKind::kKey, 2, KeyWord(kBackspace, kAlt)};
      case 0x09:
        // The Linux console sends Shift-Tab as ESC Tab.
        return {StepKind::kKey, 2,
                family_ == TerminalFamily::kLinuxConsole ? KeyWord(kTab, kShift)
                                                         : KeyWord(kTab, kAlt)};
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
  const uint16_t word = CharKeyWord(ch.code, kAlt);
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
    return {StepKind::kKey, j + 1, key ? KeyWord(key->key, kShift) : uint16_t{0}};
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
        if (const auto key = KeyOfTilde(args.Get(0), family_)) word = KeyWord(key->key, kCtrl);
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
    case 'a': word = KeyWord(kUp); break;  // rxvt: Shift with the arrows
    case 'b': word = KeyWord(kDown); break;
    case 'c': word = KeyWord(kRight); break;
    case 'd': word = KeyWord(kLeft); break;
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
    case 'a': word = KeyWord(kUp, kCtrl); break;  // rxvt: Ctrl with the arrows
    case 'b': word = KeyWord(kDown, kCtrl); break;
    case 'c': word = KeyWord(kRight, kCtrl); break;
    case 'd': word = KeyWord(kLeft, kCtrl); break;
    default:
      if (f >= 'p' && f <= 'y') word = kKeypadDigits[f - 'p'];
      else if (const auto key = CursorKeyOf(f)) word = KeyWord(*key, mods);
      break;
  }
  return {StepKind::kKey, length, word};
}

}  // namespace platform
