// qodem's phone book (fonebook.txt): lines of key=value, one entry per BBS,
//
//   [entry]
//   name=Северный Ветер
//   address=1234567
//   ...
//   notes=<<<END
//   Телефон: 123-45-67
//   END
//   ...
//   keybindings_filename=
//
// with the keys in the order qodem writes them. qodem reads a key by the start of its name,
// takes no escapes, trims every line, and ends an entry only at keybindings_filename (without
// it the next entry is read into this one); an entry without username and password lines, or
// a file without any entry, makes it crash. Its notes end at the first line that is a start
// of "END" ("E", "EN", "END").
#include <stdexcept>

#include "formats/phonebook.h"
#include "formats/reader.h"
#include "formats/registry.h"

namespace formats {

namespace {

// qodem reads lines of up to 1023 bytes; a longer one would go on as a line of its own.
constexpr size_t kLineMax = 1000;

constexpr std::string_view kHead = "# Qodem Phonebook\n#\n";
constexpr const char* kNoEntries = "qodem cannot load a phone book without entries, and the list has no BBS";

// A note line as qodem gives it back: trailing spaces go, and a line that is a start of "END"
// is kept from ending the notes by a leading space.
std::string NoteLine(std::string_view line) {
  std::string s(CutUtf8(line, kLineMax));
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  if (!s.empty() && std::string_view("END").substr(0, s.size()) == s) s.insert(0, " ");
  return s;
}

// A one-line value: no line breaks, within qodem's line.
std::string Value(std::string_view text) {
  std::string s(CutUtf8(text, kLineMax));
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return std::string(TrimAscii(s));
}

std::string Entry(const PhonebookEntry& e) {
  std::string s = "[entry]\n";
  s += "name=" + Value(e.name) + "\n";
  const bool telnet = !e.telnet_host.empty();
  s += "address=" + Value(telnet ? e.telnet_host : e.digits) + "\n";
  s += "port=" + (telnet ? std::to_string(e.telnet_port) : "") + "\n";
  s += "username=\n";
  s += "password=\n";
  s += "tagged=false\n";
  s += "doorway=config\n";
  s += telnet ? "method=TELNET\n" : "method=MODEM\n";
  s += "emulation=ANSI\n";
  s += "codepage=CP866\n";
  s += "quicklearn=false\n";
  s += "use_modem_cfg=true\n";
  s += "baud=115200\n";
  s += "data_bits=8\n";
  s += "parity=none\n";
  s += "stop_bits=1\n";
  s += "xonxoff=false\n";
  s += "rtscts=true\n";
  s += "lock_dte_baud=true\n";
  s += "times_on=0\n";
  s += "use_default_toggles=true\n";
  s += "toggles=0\n";
  s += "last_call=0\n";
  if (!e.notes.empty()) {
    s += "notes=<<<END\n";
    for (const auto& line : e.notes) s += NoteLine(Value(line)) + "\n";
    s += "END\n";
  }
  s += "script_filename=\n";
  s += "capture_filename=\n";
  s += "translate_8bit_filename=\n";
  s += "translate_unicode_filename=\n";
  s += "keybindings_filename=\n";
  s += "\n";
  return s;
}

std::string NameKey(std::string_view name) { return std::string(name); }

std::string_view Trimmed(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string QodemPhonebook(const std::vector<PhonebookEntry>& entries, const PhonebookFile* existing,
                       MergeCounts* counts) {
  std::vector<WrittenEntry> written;
  for (const auto& e : entries) written.push_back({Value(e.name), Entry(e), KindWritten(e)});
  PhonebookFile none;
  none.head = kHead;
  bool any = !entries.empty();
  if (existing)
    for (const auto& p : existing->pieces) any = any || p.name.has_value();
  if (!any) throw std::invalid_argument(kNoEntries);
  const bool empty = !existing || (existing->head.empty() && existing->pieces.empty());
  return MergePieces(empty ? none : *existing, written, NameKey, true, counts);
}

PhonebookFile ReadQodemPhonebook(std::string_view bytes) {
  enum class State { kBetween, kEntry, kNotes } state = State::kBetween;
  PhonebookFile file;
  // A byte order mark at the start (which some editors write) is no part of the first line;
  // it is kept where it stands.
  if (bytes.substr(0, 3) == kUtf8Bom) {
    file.head = std::string(kUtf8Bom);
    bytes.remove_prefix(kUtf8Bom.size());
  }
  // The entry being read, with the blank lines and comments after it.
  bool in_entry = false;
  EntryKind kind_of_entry = EntryKind::kOther;
  std::string name;
  std::vector<EntryLine> lines;
  auto close_entry = [&] {
    if (in_entry) AddEntry(file, name, kind_of_entry, lines);
    name.clear();
    lines.clear();
    kind_of_entry = EntryKind::kOther;
  };
  size_t number = 0, entry_line = 0, notes_line = 0;
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find('\n', at);
    const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    const std::string_view line = bytes.substr(at, next - at);
    const std::string_view text = Trimmed(line);
    ++number;
    LineKind kind = LineKind::kOwn;
    if (state == State::kNotes) {
      std::string_view tail = line;  // qodem trims only the end of a note line
      while (!tail.empty() && Trimmed(tail.substr(tail.size() - 1)).empty()) tail.remove_suffix(1);
      if (!tail.empty() && std::string_view("END").substr(0, tail.size()) == tail) state = State::kEntry;
    } else if (text.empty() || text[0] == '#') {
      // blank lines and comments are passed over everywhere
      kind = text.empty() ? LineKind::kBlank : LineKind::kComment;
    } else if (state == State::kBetween) {
      if (text.substr(0, 7) != "[entry]")
        throw PhonebookFormatError("line", number, "text outside an entry (an entry starts with [entry])");
      close_entry();
      in_entry = true;
      state = State::kEntry;
      entry_line = number;
    } else {
      const size_t eq = text.find('=');
      if (eq == std::string_view::npos) {
        if (text.substr(0, 7) == "[entry]")
          throw PhonebookFormatError("line", number,
                                     "[entry] inside the entry of line " + std::to_string(entry_line) +
                                         ", which has no keybindings_filename= line to end it");
        throw PhonebookFormatError("line", number, "not a key=value line");
      }
      const std::string_view key = text.substr(0, eq);
      const std::string_view value = text.substr(eq + 1);
      if (key.substr(0, 4) == "name") name = std::string(value);
      if (key.substr(0, 6) == "method")
        kind_of_entry = Trimmed(value) == "MODEM"    ? EntryKind::kModem
                        : Trimmed(value) == "TELNET" ? EntryKind::kTelnet
                                                     : EntryKind::kOther;
      if (key.substr(0, 5) == "notes") {
        state = State::kNotes;
        notes_line = number;
      }
      if (key.substr(0, 20) == "keybindings_filename") state = State::kBetween;
    }
    if (in_entry) lines.push_back({line, kind});
    else file.head += line;
    at = next;
  }
  if (state == State::kNotes)
    throw PhonebookFormatError("line", notes_line, "notes without the END line that closes them");
  if (state == State::kEntry)
    throw PhonebookFormatError("line", entry_line,
                               "an entry without its keybindings_filename= line: qodem would read the next "
                               "entry into it");
  close_entry();
  return file;
}

const Format& QodemFormat() {
  static const ListImport import{"qodem", "qodem's phone book fonebook.txt",
                                 ListImportOptions(), importing::ReadQodemList};
  static const PhonebookStream stream{
      .head = kHead,
      .names =
          [](std::vector<std::string>& names) {
            for (std::string& name : names) name = Value(name);
          },
      .entry = [](const std::string&, const PhonebookEntry& e, std::string& out) { out += Entry(e); },
      .check =
          [](size_t entries) {
            if (entries == 0) throw std::invalid_argument(kNoEntries);
          },
  };
  static const PhonebookFormat phonebook{QodemPhonebook, ReadQodemPhonebook, &stream};
  static const Format format{
      .name = "qodem",
      .summary = "qodem phone book fonebook.txt (UTF-8, CP866 entries)",
      .default_name = "fonebook.txt",
      .example =
          "mkdir -p ~/.qodem && zalvor-db export qodem RODO_ZEV.DAT ~/.qodem/fonebook.txt --merge",
      .options = {kMerge},
      .loses = std::nullopt,
      .pass = ListPass::kWhole,
      .phonebook = &phonebook,
      .reader = PhonebookReader<ReadQodemPhonebook>,
      .import = &import,
  };
  return format;
}

}  // namespace formats
