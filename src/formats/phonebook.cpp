// The modem entry of a BBS and the merge of an export into an existing directory.
#include "formats/phonebook.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>

#include "bbs/phone.h"
#include "formats/list_values.h"
#include "formats/nodelist_import.h"
#include "formats/text_blocks.h"
#include "formats/text_buffer.h"
#include "platform/cp866.h"
#include "util/dates.h"

namespace formats {

using namespace platform::literals;

namespace {

uint64_t Word(const unsigned char* at) {
  uint64_t w;
  std::memcpy(&w, at, sizeof w);
  return w;
}
// Whether none of eight bytes is a control character, 0x7F or 0xFF.
constexpr bool Clean(uint64_t w) { return !AnyByteBelow(w, 0x20) && !AnyByteIs(w, 0x7F) && !AnyByteZero(~w); }

// A text field of the record at p, as PutPlainCp866 gives it, sixteen bytes at a time: the
// field is read in whole blocks (up to 15 bytes past its text, all of them the record's own: the
// last text field is followed by its numbers) and stored whole, so up to 15 bytes past the
// text's end are overwritten. A field that has a byte to make a space or a space at either end is
// left to PutPlainCp866.
template <size_t N>
char* PutPlainField(char* p, const util::CountedText<N>& field) {
  static_assert(offsetof(db::BbsRecord, ValidUntil) + sizeof(db::BbsRecord::ValidUntil) + kBlock - 1 <=
                sizeof(db::BbsRecord));
  const size_t n = field.length < N ? field.length : N;
  const char* const s = reinterpret_cast<const char*>(field.chars);
  if (n == 0) return p;
  if (s[0] == ' ' || s[n - 1] == ' ') return PutPlainCp866(p, field.View());
  unsigned made = 0;  // a bit for each byte to make a space
  for (size_t at = 0; at < n; at += kBlock) {
    Block v;
    std::memcpy(&v, s + at, kBlock);
    unsigned bits = TrueBits((v < 0x20) | ((v & 0x7F) == 0x7F));  // and 0xFF
    if (n - at < kBlock) bits &= (1u << (n - at)) - 1;
    made |= bits;
    StoreBlock(p + at, v);
  }
  return made == 0 ? p + n : PutPlainCp866(p, field.View());
}

// A name's hash for the merge's table of names: its bytes eight at a time, each word mixed in
// by a multiplication, the length with them; the last word is the name's last eight bytes
// (over the word before where they overlap), a shorter name its bytes in one word.
uint64_t NameHash(std::string_view s) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = s.size() * kMul;
  const char* p = s.data();
  size_t n = s.size();
  uint64_t w = 0;
  if (n >= 8) {
    for (; n > 8; p += 8, n -= 8) {
      std::memcpy(&w, p, 8);
      h = (h ^ w) * kMul;
      h ^= h >> 29;
    }
    std::memcpy(&w, p + n - 8, 8);
  } else {
    for (size_t i = 0; i < n; ++i) w |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  }
  h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 31);
}

// Writes an entry's notes in code page 866: a line is its label and its parts, each part
// of a field as Plain gives it; a part that is empty is left out with its separator, and a
// line without any part with its label.
class NotesWriter {
 public:
  explicit NotesWriter(PhonebookNotes& notes) : notes_(notes), p_(notes.text) {}

  // Starts a line with its label.
  void Line(std::string_view label) {
    if (notes_.lines > 0) p_ = Put(p_, "; ");
    line_ = p_;
    p_ = Put(p_, label);
    parts_ = p_;
  }
  // A part of the line, its prefix before it ("тел. "), after ", " when parts stand before it.
  template <size_t N>
  void Part(const util::CountedText<N>& field, std::string_view prefix = {}) {
    if (field.length == 0) return;
    char* const before = p_;
    if (p_ != parts_) p_ = Put(p_, ", ");
    p_ = Put(p_, prefix);
    char* const text = p_;
    p_ = PutPlainField(p_, field);
    if (p_ == text) p_ = before;
  }
  void Part(std::string_view text) {
    if (text.empty()) return;
    if (p_ != parts_) p_ = Put(p_, ", ");
    p_ = Put(p_, text);
  }
  // Ends the line: one without parts is taken back, label and all.
  void End() {
    if (p_ == parts_) {
      p_ = notes_.lines > 0 ? line_ - 2 : line_;
      return;
    }
    notes_.start[notes_.lines] = static_cast<uint16_t>(line_ - notes_.text);
    notes_.end[notes_.lines] = static_cast<uint16_t>(p_ - notes_.text);
    ++notes_.lines;
  }

 private:
  static char* Put(char* p, std::string_view text) {
    if (!text.empty()) std::memcpy(p, text.data(), text.size());  // an empty view may have no bytes at all
    return p + text.size();
  }
  PhonebookNotes& notes_;
  char* p_;
  char* line_ = nullptr;   // where the line being written starts
  char* parts_ = nullptr;  // where its parts start, after its label
};

// The texts of the days of a week, spaces trimmed, for each byte of a record's WorkDays.
const std::string& DaysText(uint8_t days) {
  static const auto texts = [] {
    std::array<std::string, 256> t;
    for (size_t b = 0; b < t.size(); ++b) t[b] = std::string(TrimAscii(util::WeekdaysText(static_cast<uint8_t>(b))));
    return t;
  }();
  return texts[days];
}

// The speeds of a modem: "2400-14400", "до 14400" or one speed; empty when none is known.
// At most 23 bytes, written into text.
std::string_view Speeds(int32_t min, int32_t max, char (&text)[32]) {
  constexpr size_t kNumber = 11;  // a 32-bit number's characters at most
  char* p = text;
  if (min <= 0 && max <= 0) return {};
  if (min <= 0) {
    const std::string_view up_to = "до "_cp;
    std::memcpy(p, up_to.data(), up_to.size());
    p += up_to.size();
    p = std::to_chars(p, p + kNumber, max).ptr;
  } else {
    p = std::to_chars(p, p + kNumber, min).ptr;
    if (max > 0 && max != min) {
      char* const dash = p;
      p = std::to_chars(dash + 1, dash + 1 + kNumber, max).ptr;
      *dash = '-';
    }
  }
  return {text, static_cast<size_t>(p - text)};
}

}  // namespace

char* PutPlainCp866(char* p, std::string_view text) {
  static const auto plain = [] {
    std::array<char, 256> t{};
    for (size_t b = 0; b < t.size(); ++b) t[b] = b < 0x20 || b == 0x7F || b == 0xFF ? ' ' : static_cast<char>(b);
    return t;
  }();
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t first = 0, last = text.size();
  while (first < last && plain[s[first]] == ' ') ++first;
  while (last > first && plain[s[last - 1]] == ' ') --last;
  // A byte stays a byte: a text of eight bytes or more in which none is to be made a space
  // (each word of eight looked at, the last one ending where the text does) is copied whole.
  const size_t n = last - first;
  bool clean = n >= 8;
  for (size_t k = 0; clean && k + 8 <= n; k += 8) clean = Clean(Word(s + first + k));
  if (clean && Clean(Word(s + last - 8))) {
    std::memcpy(p, s + first, n);
    return p + n;
  }
  for (size_t i = first; i < last; ++i) *p++ = plain[s[i]];
  return p;
}

std::string_view TrimAscii(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string_view CutUtf8(std::string_view text, size_t max) {
  if (text.size() <= max) return text;
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

std::string PhonebookNameOf(const db::BbsRecord& record, size_t number) {
  // The name on one line (control characters and the no-break space made spaces, the spaces at
  // both ends left out), converted through the code page's table: 3 bytes a character at most,
  // and one more for the table.
  char plain[sizeof record.Name.chars];
  const std::string_view text(plain, static_cast<size_t>(PutPlainCp866(plain, record.Name.View()) - plain));
  if (text.empty()) return "BBS " + std::to_string(number);
  char utf8[3 * sizeof plain + 1];
  return std::string(utf8, static_cast<size_t>(PutCp866AsUtf8(utf8, text) - utf8));
}

void PhonebookDialOf(const db::BbsRecord& record, PhonebookEntry& e) {
  char phone[16];
  const std::string_view formatted(phone, static_cast<size_t>(bbs::PutFormattedPhone(phone, record.Phone.View()) - phone));
  char digits[sizeof phone];
  size_t n = 0;
  for (const char c : formatted)
    if (c >= '0' && c <= '9') digits[n++] = c;
  e.digits.assign(digits, n);
  e.telnet_host.clear();
  e.telnet_port = 0;
  if (e.digits.empty())
    if (const auto telnet = formats::nodelist::TelnetOf(record)) {
      e.telnet_host = telnet->host;
      e.telnet_port = telnet->port;
    }
}

void MakePhonebookNotes(const db::BbsRecord& r, PhonebookNotes& notes) {
  notes.lines = 0;
  NotesWriter w(notes);
  w.Line("Телефон: "_cp);
  w.Part(r.Phone);
  w.End();
  w.Line("Рабочие дни: "_cp);
  w.Part(DaysText(r.WorkDays));
  w.End();
  // The hours of one kind, weekdays and weekend: "пн-пт 22:00-06:00, сб-вс 00:00-24:00".
  const auto hours = [&w](std::string_view label, const util::CountedText<37>& weekdays,
                          const util::CountedText<37>& weekend) {
    w.Line(label);
    w.Part(weekdays, "пн-пт "_cp);
    w.Part(weekend, "сб-вс "_cp);
    w.End();
  };
  hours("Часы работы: "_cp, r.WorkTime, r.WorkTimeWeekend);
  hours("FREQ: ", r.FreqTime, r.FreqTimeWeekend);
  hours("Почта: "_cp, r.MailTime, r.MailTimeWeekend);
  char speeds[32];
  w.Line("Модем: "_cp);
  w.Part(r.Modem);
  w.Part(Speeds(r.MinSpeed.Get(), r.MaxSpeed.Get(), speeds));
  w.End();
  w.Line("SysOp: ");
  w.Part(r.SysOpName);
  w.Part(r.SysOpPhone, "тел. "_cp);
  w.Part(r.SysOpCallTime, "звонить "_cp);
  w.End();
  const auto one = [&w](std::string_view label, const auto& field) {
    w.Line(label);
    w.Part(field);
    w.End();
  };
  one("Сетевой адрес: "_cp, r.NetAddress);
  one("Местонахождение: "_cp, r.Location);
  w.Line("ПО: "_cp);
  w.Part(r.BbsSoftware);
  w.Part(r.MailSoftware, "почта "_cp);
  w.End();
  one("Направление: "_cp, r.Orientation);
  one("Дополнительно: "_cp, r.ExtraInfo);
  one("Действительно до: "_cp, r.ValidUntil);
}

PhonebookEntry PhonebookEntryOf(const db::BbsRecord& record, size_t number, bool notes) {
  PhonebookEntry e;
  e.name = PhonebookNameOf(record, number);
  PhonebookDialOf(record, e);
  if (!notes) return e;
  PhonebookNotes made;
  MakePhonebookNotes(record, made);
  e.notes.reserve(made.lines);
  for (size_t i = 0; i < made.lines; ++i) {
    const std::string_view line = made.Line(i);
    std::string utf8(3 * line.size() + 1, '\0');  // the table's room: 3 bytes a character and one more
    utf8.resize(static_cast<size_t>(PutCp866AsUtf8(utf8.data(), line) - utf8.data()));
    e.notes.push_back(std::move(utf8));
  }
  return e;
}

MergePlan PlanMerge(const PhonebookFile& existing, const std::vector<std::string>& names,
                    const std::vector<EntryKind>& kinds, std::string (*key)(std::string_view name)) {
  MergePlan plan;
  plan.taker.assign(existing.pieces.size(), MergePlan::kKept);
  plan.placed.assign(names.size(), false);
  // Every name of the result by its key: how many entries bear it, and the existing entries of
  // it that an entry of the export may take, by kind, each kind a chain in the file's order from
  // the first not yet taken. Each of the export's entries, in its order, takes the first of its
  // name and kind: one for one, as each of them would take the next entry of its name and kind.
  // (An entry of any kind takes the next of the export's entries of its name, whatever their
  // kind; a reader gives that kind to every entry of a file or to none.)
  constexpr uint32_t kNone = UINT32_MAX;
  struct Name {
    std::string_view key;
    uint32_t hash = 0;
    uint32_t first[3] = {kNone, kNone, kNone};  // [0] modem, [1] telnet, [2] any kind
    uint32_t last[3] = {kNone, kNone, kNone};
    uint32_t bearers = 0;
  };
  auto slot = [](EntryKind kind) { return kind == EntryKind::kTelnet ? 1 : kind == EntryKind::kAny ? 2 : 0; };
  // The keys made of the names (the names themselves where they are compared as they are),
  // which the table's views are of.
  const size_t most = existing.pieces.size() + names.size();
  std::vector<std::string> keys(key ? most : 0);
  std::vector<uint32_t> after(existing.pieces.size(), kNone);  // the next piece of the same name and kind
  std::vector<Name> by_name;
  by_name.reserve(most);
  // The names by their hash, open addressing in a table at most half full: each slot the
  // index of its name in by_name, or kNone.
  size_t size = 16;
  while (size < 2 * most) size *= 2;
  std::vector<uint32_t> table(size, kNone);
  const size_t mask = size - 1;
  const auto name_of = [&](size_t k, std::string_view name) -> Name& {
    std::string_view view = name;
    if (key) view = keys[k] = key(name);
    const uint64_t h = NameHash(view);
    const auto h32 = static_cast<uint32_t>(h >> 32);
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const uint32_t at = table[i];
      if (at == kNone) {
        table[i] = static_cast<uint32_t>(by_name.size());
        Name& added = by_name.emplace_back();
        added.key = view;
        added.hash = h32;
        return added;
      }
      if (by_name[at].hash == h32 && by_name[at].key == view) return by_name[at];
    }
  };
  size_t own = 0;
  for (size_t p = 0; p < existing.pieces.size(); ++p) {
    const PhonebookPiece& piece = existing.pieces[p];
    if (!piece.name) continue;
    ++own;
    Name& n = name_of(p, *piece.name);
    ++n.bearers;
    if (piece.kind == EntryKind::kOther) continue;
    const int s = slot(piece.kind);
    (n.last[s] == kNone ? n.first[s] : after[n.last[s]]) = static_cast<uint32_t>(p);
    n.last[s] = static_cast<uint32_t>(p);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    Name& n = name_of(existing.pieces.size() + i, names[i]);
    for (const int s : {slot(kinds[i]), 2}) {
      const uint32_t p = n.first[s];
      if (p == kNone) continue;
      n.first[s] = after[p];
      plan.taker[p] = i;
      plan.placed[i] = true;
      ++plan.counts.replaced;
      break;
    }
    if (!plan.placed[i]) ++n.bearers;
  }
  for (const Name& n : by_name) plan.counts.twice += n.bearers > 1 ? 1 : 0;
  plan.counts.kept = own - plan.counts.replaced;
  return plan;
}

std::string MergePieces(const PhonebookFile& existing, const std::vector<WrittenEntry>& entries,
                        std::string (*key)(std::string_view name), bool lines, MergeCounts* counts) {
  std::vector<std::string> names;
  std::vector<EntryKind> kinds;
  names.reserve(entries.size());
  kinds.reserve(entries.size());
  for (const WrittenEntry& e : entries) {
    names.push_back(e.name);
    kinds.push_back(e.kind);
  }
  const MergePlan plan = PlanMerge(existing, names, kinds, key);
  // The room of the whole result at once (a line end may come after each existing piece), so
  // that it is never copied as it grows.
  size_t room = existing.head.size();
  for (const auto& piece : existing.pieces) room += piece.bytes.size() + piece.comments.size() + 1;
  for (const auto& e : entries) room += e.bytes.size();
  std::string out;
  out.reserve(room);
  out = existing.head;
  auto append = [&](std::string_view bytes) {
    if (lines && !out.empty() && out.back() != '\n' && !bytes.empty())
      out += '\n';  // the existing file's last line had no line end
    out += bytes;
  };
  for (size_t p = 0; p < existing.pieces.size(); ++p) {
    const PhonebookPiece& piece = existing.pieces[p];
    if (plan.taker[p] == MergePlan::kKept) {
      append(piece.bytes);
      continue;
    }
    append(entries[plan.taker[p]].bytes);
    append(piece.comments);
  }
  for (size_t i = 0; i < entries.size(); ++i)
    if (!plan.placed[i]) append(entries[i].bytes);
  if (counts) *counts = plan.counts;
  return out;
}

std::string MergeWritten(const PhonebookStream& stream, const std::vector<WrittenEntry>& entries,
                         const PhonebookFile* existing, MergeCounts* counts) {
  PhonebookFile none;
  none.head = stream.head;
  const PhonebookFile& into = existing && !stream.fresh(*existing) ? *existing : none;
  size_t total = entries.size();
  for (const PhonebookPiece& piece : into.pieces) total += piece.name ? 1 : 0;
  stream.check(total);
  return MergePieces(into, entries, stream.key, stream.lines, counts);
}

void LineCheck::Add(std::string_view bytes) {
  for (size_t end; (end = bytes.find('\n')) != std::string_view::npos; bytes.remove_prefix(end + 1)) {
    if (part_.empty()) {
      Take(bytes.substr(0, end + 1));
      continue;
    }
    part_.append(bytes, 0, end + 1);
    Take(part_);
    part_.clear();
  }
  part_.append(bytes);
}

void LineCheck::End() {
  if (!part_.empty()) Take(part_);
  part_.clear();
  Finish();
}

void LineCheck::Take(std::string_view line) {
  Line(line);
  ++lines_;
}

void AddEntry(PhonebookFile& file, PieceName name, EntryKind kind, const std::vector<EntryLine>& lines) {
  size_t last_own = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == LineKind::kOwn) last_own = i;
  size_t end = last_own + 1;
  while (end < lines.size() && lines[end].kind == LineKind::kBlank) ++end;
  const auto span = [&](size_t from, size_t to) {
    return std::string_view(lines[from].text.data(),
                            static_cast<size_t>(lines[to - 1].text.data() + lines[to - 1].text.size() - lines[from].text.data()));
  };
  std::string comments;
  for (size_t i = 0; i < end; ++i)
    if (lines[i].kind == LineKind::kComment) comments += lines[i].text;
  file.pieces.push_back({std::move(name), span(0, end), kind, std::move(comments)});
  if (end < lines.size()) file.pieces.push_back({std::nullopt, span(end, lines.size()), EntryKind::kOther, ""});
}

}  // namespace formats
