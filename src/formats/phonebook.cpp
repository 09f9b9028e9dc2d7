// The modem entry of a BBS and the merge of an export into an existing directory.
#include "formats/phonebook.h"

#include <unordered_map>

#include "bbs/phone.h"
#include "formats/nodelist_import.h"
#include "platform/cp866.h"
#include "util/dates.h"

namespace formats {

namespace {

// A field of the list as UTF-8 on one line: control characters and the no-break space (0xFF)
// become spaces, and spaces are trimmed at both ends.
template <size_t N>
std::string Plain(const util::CountedText<N>& field) {
  std::string bytes = field.Get();
  for (char& c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || b == 0xFF) c = ' ';
  }
  return std::string(TrimAscii(platform::Cp866ToUtf8(bytes)));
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

PhonebookEntry PhonebookEntryOf(const db::BbsRecord& record, size_t number) {
  PhonebookEntry e;
  e.name = Plain(record.Name);
  if (e.name.empty()) e.name = "BBS " + std::to_string(number);
  e.digits = bbs::DialDigits(record.Phone.Get());
  if (e.digits.empty())
    if (const auto telnet = formats::nodelist::TelnetOf(record)) {
      e.telnet_host = telnet->host;
      e.telnet_port = telnet->port;
    }

  const std::string days = platform::Cp866ToUtf8(util::WeekdaysText(record.WorkDays));
  const std::string lines[] = {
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
  for (const auto& line : lines)
    if (!line.empty()) e.notes.push_back(line);
  return e;
}

std::string MergePieces(const PhonebookFile& existing, const std::vector<WrittenEntry>& entries,
                        std::string (*key)(std::string_view name), bool lines, MergeCounts* counts) {
  MergeCounts tally;
  // The export's entries of each name, in their order, and how many of them are placed.
  std::unordered_map<std::string, std::vector<size_t>> by_name;
  for (size_t i = 0; i < entries.size(); ++i) by_name[key(entries[i].name)].push_back(i);
  std::unordered_map<std::string, size_t> placed;
  std::vector<bool> used(entries.size(), false);
  std::string out = existing.head;
  auto append = [&](const std::string& bytes) {
    if (lines && !out.empty() && out.back() != '\n' && !bytes.empty())
      out += '\n';  // the existing file's last line had no line end
    out += bytes;
  };
  for (const auto& piece : existing.pieces) {
    if (!piece.name) {
      append(piece.bytes);
      continue;
    }
    const std::string k = key(*piece.name);
    const auto same = by_name.find(k);
    if (same == by_name.end()) {
      append(piece.bytes);
      ++tally.kept;
      continue;
    }
    ++tally.replaced;
    size_t& n = placed[k];
    if (n < same->second.size()) {
      const size_t i = same->second[n++];
      append(entries[i].bytes);
      used[i] = true;
    }
  }
  if (counts) *counts = tally;
  for (size_t i = 0; i < entries.size(); ++i)
    if (!used[i]) append(entries[i].bytes);
  return out;
}

}  // namespace formats
