// The modem entry of a BBS and the merge of an export into an existing directory.
#include "formats/phonebook.h"

#include <array>
#include <unordered_map>

#include "bbs/phone.h"
#include "formats/list_values.h"
#include "formats/nodelist_import.h"
#include "platform/cp866.h"
#include "util/dates.h"

namespace formats {

namespace {

// A field of the list as UTF-8 on one line: control characters and the no-break space (0xFF)
// become spaces, and spaces are trimmed at both ends. Converted through the code page's
// table, into the one string it makes.
template <size_t N>
std::string Plain(const util::CountedText<N>& field) {
  const std::string_view text = field.View();
  char bytes[N];
  size_t first = text.size(), last = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    bytes[i] = b < 0x20 || b == 0x7F || b == 0xFF ? ' ' : text[i];
    if (bytes[i] == ' ') continue;
    if (first == text.size()) first = i;
    last = i + 1;
  }
  if (first == text.size()) return {};
  std::string out(3 * (last - first) + 1, '\0');  // the table's room: 3 bytes a character and one more
  out.resize(static_cast<size_t>(PutCp866AsUtf8(out.data(), {bytes + first, last - first}) - out.data()));
  return out;
}

// "a, b, c" of the pieces that are not empty.
std::string Joined(std::initializer_list<std::string> pieces, std::string_view separator = ", ") {
  std::string out;
  for (const auto& p : pieces) {
    if (p.empty()) continue;
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

std::string Labelled(std::string_view label, const std::string& value) {
  return value.empty() ? std::string() : std::string(label) + value;
}

// The hours of one kind, weekdays and weekend: "пн-пт 22:00-06:00, сб-вс 00:00-24:00".
std::string Hours(const std::string& weekdays, const std::string& weekend) {
  return Joined({Labelled("пн-пт ", weekdays), Labelled("сб-вс ", weekend)});
}

std::string Speeds(int32_t min, int32_t max) {
  if (min <= 0 && max <= 0) return "";
  if (min <= 0) return "до " + std::to_string(max);
  if (max <= 0 || max == min) return std::to_string(min);
  return std::to_string(min) + "-" + std::to_string(max);
}

}  // namespace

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
  std::string name = Plain(record.Name);
  if (name.empty()) name = "BBS " + std::to_string(number);
  return name;
}

PhonebookEntry PhonebookEntryOf(const db::BbsRecord& record, size_t number, bool notes) {
  PhonebookEntry e;
  e.name = PhonebookNameOf(record, number);
  e.digits = bbs::DialDigits(record.Phone.Get());
  if (e.digits.empty())
    if (const auto telnet = formats::nodelist::TelnetOf(record)) {
      e.telnet_host = telnet->host;
      e.telnet_port = telnet->port;
    }
  if (!notes) return e;

  const std::string days = platform::Cp866ToUtf8(util::WeekdaysText(record.WorkDays));
  std::string lines[] = {
      Labelled("Телефон: ", Plain(record.Phone)),
      Labelled("Рабочие дни: ", std::string(TrimAscii(days))),
      Labelled("Часы работы: ", Hours(Plain(record.WorkTime), Plain(record.WorkTimeWeekend))),
      Labelled("FREQ: ", Hours(Plain(record.FreqTime), Plain(record.FreqTimeWeekend))),
      Labelled("Почта: ", Hours(Plain(record.MailTime), Plain(record.MailTimeWeekend))),
      Labelled("Модем: ", Joined({Plain(record.Modem), Speeds(record.MinSpeed.Get(), record.MaxSpeed.Get())})),
      Labelled("SysOp: ", Joined({Plain(record.SysOpName), Labelled("тел. ", Plain(record.SysOpPhone)),
                                  Labelled("звонить ", Plain(record.SysOpCallTime))})),
      Labelled("Сетевой адрес: ", Plain(record.NetAddress)),
      Labelled("Местонахождение: ", Plain(record.Location)),
      Labelled("ПО: ", Joined({Plain(record.BbsSoftware), Labelled("почта ", Plain(record.MailSoftware))})),
      Labelled("Направление: ", Plain(record.Orientation)),
      Labelled("Дополнительно: ", Plain(record.ExtraInfo)),
      Labelled("Действительно до: ", Plain(record.ValidUntil)),
  };
  e.notes.reserve(std::size(lines));
  for (auto& line : lines)
    if (!line.empty()) e.notes.push_back(std::move(line));
  return e;
}

std::string MergePieces(const PhonebookFile& existing, const std::vector<WrittenEntry>& entries,
                        std::string (*key)(std::string_view name), bool lines, MergeCounts* counts) {
  MergeCounts tally;
  // The export's entries of each name, by their kind, in their order, and how many of them
  // have a place.
  struct Queue {
    std::vector<size_t> entries;
    size_t placed = 0;
  };
  std::unordered_map<std::string, std::array<Queue, 2>> by_name;  // [0] modem, [1] telnet
  auto slot = [](EntryKind kind) { return kind == EntryKind::kTelnet ? 1 : 0; };
  for (size_t i = 0; i < entries.size(); ++i) by_name[key(entries[i].name)][slot(entries[i].kind)].entries.push_back(i);
  std::vector<bool> used(entries.size(), false);
  std::unordered_map<std::string, size_t> bearers;  // how many entries of the result bear a name
  // The room of the whole result at once (a line end may come after each existing piece), so
  // that it is never copied as it grows.
  size_t room = existing.head.size();
  for (const auto& piece : existing.pieces) room += piece.bytes.size() + piece.comments.size() + 1;
  for (const auto& e : entries) room += e.bytes.size();
  std::string out;
  out.reserve(room);
  out = existing.head;
  auto append = [&](const std::string& bytes) {
    if (lines && !out.empty() && out.back() != '\n' && !bytes.empty())
      out += '\n';  // the existing file's last line had no line end
    out += bytes;
  };
  // The next of the export's entries that may take the place of an entry of this name and kind.
  auto take = [&](const std::string& k, EntryKind kind) -> Queue* {
    if (kind == EntryKind::kOther) return nullptr;
    const auto same = by_name.find(k);
    if (same == by_name.end()) return nullptr;
    Queue* q[2] = {&same->second[0], &same->second[1]};
    auto open = [](Queue* x) { return x->placed < x->entries.size(); };
    if (kind != EntryKind::kAny) return open(q[slot(kind)]) ? q[slot(kind)] : nullptr;
    if (open(q[0]) && open(q[1])) return q[0]->entries[q[0]->placed] < q[1]->entries[q[1]->placed] ? q[0] : q[1];
    return open(q[0]) ? q[0] : open(q[1]) ? q[1] : nullptr;
  };
  for (const auto& piece : existing.pieces) {
    if (!piece.name) {
      append(piece.bytes);
      continue;
    }
    const std::string k = key(*piece.name);
    ++bearers[k];
    Queue* q = take(k, piece.kind);
    if (q == nullptr) {
      append(piece.bytes);
      ++tally.kept;
      continue;
    }
    const size_t i = q->entries[q->placed++];
    append(entries[i].bytes);
    append(piece.comments);
    used[i] = true;
    ++tally.replaced;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (used[i]) continue;
    append(entries[i].bytes);
    ++bearers[key(entries[i].name)];
  }
  for (const auto& [name, n] : bearers) tally.twice += n > 1 ? 1 : 0;
  if (counts) *counts = tally;
  return out;
}

void AddEntry(PhonebookFile& file, std::optional<std::string> name, EntryKind kind,
              const std::vector<EntryLine>& lines) {
  size_t last_own = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == LineKind::kOwn) last_own = i;
  size_t end = last_own + 1;
  while (end < lines.size() && lines[end].kind == LineKind::kBlank) ++end;
  PhonebookPiece entry{std::move(name), "", kind, ""};
  for (size_t i = 0; i < end; ++i) {
    entry.bytes += lines[i].text;
    if (lines[i].kind == LineKind::kComment) entry.comments += lines[i].text;
  }
  file.pieces.push_back(std::move(entry));
  if (end == lines.size()) return;
  PhonebookPiece after;
  for (size_t i = end; i < lines.size(); ++i) after.bytes += lines[i].text;
  file.pieces.push_back(std::move(after));
}

}  // namespace formats
