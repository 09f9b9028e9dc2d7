// The list from a terminal program's dialing directory (SyncTERM, qodem, minicom, IcyTerm),
// read by the readers that --merge uses: each entry a record, its name as Name and its number as
// Phone; the notes that the export writes ("Телефон: ...", "Часы работы: пн-пт ..., сб-вс ...")
// parsed back into their fields, and any other note kept in ExtraInfo. An entry that dials no
// modem (telnet, SSH, a shell) is kept too, its kind and address in ExtraInfo.
#include <toml++/toml.h>

#include <optional>
#include <string>
#include <vector>

#include "db/crc32.h"
#include "formats/icyterm_reader.h"
#include "formats/phonebook.h"
#include "formats/registry.h"
#include "formats/list_import.h"

namespace importing {

namespace {

// An entry as its program holds it.
struct Entry {
  std::string name;
  // The phone number for a modem entry, otherwise the host or command that the program connects
  // to.
  std::string address;
  // Set by the SyncTERM and qodem readers and used only for an entry that is not a modem's, where
  // it follows the address after a colon.
  std::string port;
  std::string kind;  // the program's word for how it connects
  // Decides whether address may stand in for a missing phone note; when false, kind, address and
  // port go to ExtraInfo instead.
  bool modem = true;
  // One note per element, since EntryReader looks for a label at the start of each.
  std::vector<std::string> notes;
};

// The result is a view into the caller's text and must not outlive it. A line feed is taken off
// the end only, not the front.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Blank text gives no parts, but an empty part between two separators is kept: "a; ; b" gives "a",
// "" and "b". The separator must not be empty, or the search would never move on.
std::vector<std::string> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  if (Trim(text).empty()) return parts;
  for (size_t at = 0;;) {
    const size_t next = text.find(separator, at);
    // When no separator is left, next is npos and the huge count is clamped by substr, so the last
    // part runs to the end of the text.
    parts.emplace_back(Trim(text.substr(at, next - at)));
    if (next == std::string_view::npos) break;
    at = next + separator.size();
  }
  return parts;
}

// The lines of a piece, each without its line end.
std::vector<std::string_view> Lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  // The loop stops at the end of the bytes, so a final line feed adds no empty line: "a\n" is one
  // line, while "a\n\nb" is three. A carriage return stays on the line for the callers to trim.
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find('\n', at);
    const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(at, (end == std::string_view::npos ? bytes.size() : end) - at));
    at = next;
  }
  return lines;
}

// Folds case for ASCII letters only, whatever the locale; other bytes must match exactly.
bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Needs piece.name to be set; ReadPhonebook skips the pieces without one before it calls this.
Entry SynctermEntry(const formats::PhonebookPiece& piece) {
  Entry e;
  e.name = *piece.name;
  // Stands when the section has no ConnectionType, so such an entry counts as a modem's.
  e.kind = "Modem";
  for (const std::string_view raw : Lines(piece.bytes)) {
    const std::string_view line = Trim(raw);
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '[' || line[0] == ';' || eq == std::string_view::npos) continue;
    // The split is at the first '=', so a value may hold further ones.
    const std::string_view key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    if (SameWord(key, "ConnectionType")) e.kind = value;
    else if (SameWord(key, "Address")) e.address = value;
    else if (SameWord(key, "Port")) e.port = value;
    else if (SameWord(key, "Comment")) e.notes = Split(value, "; ");
  }
  // Worked out after the loop, because ConnectionType may come after the other keys.
  e.modem = SameWord(e.kind, "Modem");
  return e;
}

Entry QodemEntry(const formats::PhonebookPiece& piece) {
  Entry e;
  e.kind = "MODEM";
  // True between the "notes" line and the end mark. Lines in that stretch are taken as text, even
  // if they hold '=' or start with '#'.
  bool notes = false;
  for (const std::string_view raw : Lines(piece.bytes)) {
    if (notes) {
      // Trimmed at the back only, so an indented "END" is still a note and does not close the
      // block.
      std::string_view tail = raw;
      while (!tail.empty() && (tail.back() == ' ' || tail.back() == '\t' || tail.back() == '\r')) tail.remove_suffix(1);
      // Any non-empty beginning of "END" closes the notes: "E" and "EN" do, "ENDS" does not. The
      // empty line is ruled out first, as it would match too.
      if (!tail.empty() && std::string_view("END").substr(0, tail.size()) == tail) {
        notes = false;
        continue;
      }
      if (!Trim(tail).empty()) e.notes.emplace_back(Trim(tail));
      continue;
    }
    const std::string_view line = Trim(raw);
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string_view::npos) continue;
    // Keys are compared by their beginning, so blanks between the key and '=' do no harm: "name
    // =X" still sets the name.
    const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key.substr(0, 4) == "name") e.name = value;
    else if (key.substr(0, 7) == "address") e.address = value;
    else if (key.substr(0, 4) == "port") e.port = value;
    else if (key.substr(0, 6) == "method") e.kind = value;
    else if (key.substr(0, 5) == "notes") notes = true;
  }
  e.modem = SameWord(e.kind, "MODEM");
  return e;
}

// minicom's record: the name at 0 and the number at 32, each 32 bytes ending in a zero.
Entry MinicomEntry(const formats::PhonebookPiece& piece) {
  Entry e;
  const auto text = [&](size_t at) {
    // substr throws if the piece is shorter than the offset, so the piece must reach at least 32
    // bytes for the number to be looked up.
    const std::string_view field = std::string_view(piece.bytes).substr(at, 32);
    // A field with no zero byte gives npos here and is taken at its full 32 bytes.
    return std::string(field.substr(0, field.find('\0')));
  };
  e.name = text(0);
  e.address = text(32);
  // The modem flag keeps its default of true, so the number always serves as the phone when no
  // note gives one.
  e.kind = "modem";
  return e;
}

// The texts of an IcyTerm entry's address, protocol and comment ("" where one is missing or no
// text), by the plain reader where its lines have that form, as every entry of a file that it
// read has; false where they go beyond it.
bool PlainIcytermTexts(std::string_view bytes, std::string (&texts)[3]) {
  using formats::icyterm::PlainToml;
  using Type = formats::icyterm::PlainValue::Type;
  // The order is that of the texts array, which the caller reads by index.
  static constexpr std::string_view kKeys[3] = {"address", "protocol", "comment"};
  PlainToml toml;
  // A false return here or in the loop may leave some texts already filled; the caller then parses
  // the piece with toml++ and sets all three again.
  if (!toml.Block(bytes, true)) return false;
  for (PlainToml::Step step; (step = toml.Next()) != PlainToml::Step::kBlockEnd;) {
    if (step == PlainToml::Step::kBeyond) return false;
    const formats::icyterm::PlainLine& line = toml.line();
    for (size_t k = 0; k < 3; ++k)
      if (line.key == kKeys[k])
        texts[k] = line.value.type == Type::kBasic || line.value.type == Type::kLiteral
                       ? formats::icyterm::DecodeString(line.value)
                       : std::string();
  }
  return true;
}

// Tries the plain reader first and falls back to a full TOML parse of the piece. Both ways fill
// the same three texts, so the rest of the method does not depend on which one ran.
Entry IcytermEntry(const formats::PhonebookPiece& piece) {
  Entry e;
  e.name = *piece.name;
  e.kind = "Modem";
  std::string texts[3];  // address, protocol, comment
  if (!PlainIcytermTexts(piece.bytes, texts)) {
    toml::table table;
    try {
      table = toml::parse(piece.bytes);
    } catch (const toml::parse_error&) {
      return e;  // the reader has read the whole file; a piece alone always parses
    }
    const toml::table* t = table["addresses"][0].as_table();
    if (t == nullptr) return e;
    // A missing key or a value that is not a string gives "". The text is copied because the table
    // is gone by the time the texts are used.
    const auto text = [&](const char* key) { return std::string((*t)[key].value_or(std::string_view())); };
    texts[0] = text("address");
    texts[1] = text("protocol");
    texts[2] = text("comment");
  }
  e.address = texts[0];
  // An empty or missing protocol leaves "Modem" in place, so the address is then taken as a phone
  // number.
  if (!texts[1].empty()) e.kind = texts[1];
  e.notes = Split(texts[2], "; ");
  e.modem = SameWord(e.kind, "Modem");
  return e;
}

// The words of the notes, in UTF-8 or, for SyncTERM, as its ASCII transliteration.
struct Words {
  // MakeWords fills these by position, so a member added or moved here needs the same change in
  // its list. Each label includes its closing blank, so what follows it is the bare value.
  std::string phone, days, work, freq, mail, modem, sysop, net, location, software, orientation, extra, valid;
  std::string weekdays, weekend, up_to, sysop_phone, sysop_call, mail_software;
};

Words MakeWords(bool ascii) {
  // The labels pass through SynctermText, the same conversion for all of them, so that they can
  // match notes written in ASCII.
  const auto w = [ascii](const char* utf8) { return ascii ? formats::SynctermText(utf8) : std::string(utf8); };
  return {w("Телефон: "), w("Рабочие дни: "), w("Часы работы: "), "FREQ: ", w("Почта: "), w("Модем: "), "SysOp: ",
          w("Сетевой адрес: "), w("Местонахождение: "), w("ПО: "), w("Направление: "), w("Дополнительно: "),
          w("Действительно до: "), w("пн-пт "), w("сб-вс "), w("до "), w("тел. "), w("звонить "), w("почта ")};
}

// Splits "A, <marker>B" at the last ", <marker>" (or a value that starts with the marker).
std::pair<std::string_view, std::optional<std::string_view>> Tail(std::string_view value, const std::string& marker) {
  // Covers a value whose first part is absent: "тел. 123" gives an empty head and "123". Both
  // results are views into value.
  if (value.substr(0, marker.size()) == marker) return {{}, value.substr(marker.size())};
  const size_t at = value.rfind(", " + marker);
  if (at == std::string_view::npos) return {value, std::nullopt};
  // The 2 is the length of ", ": "A, тел. 123" gives "A" and "123".
  return {value.substr(0, at), value.substr(at + 2 + marker.size())};
}

// Eleven characters are enough for any 32-bit value, as in "-2147483648". This checks the form
// only; a number too large for the field can pass and is left to ParseInteger and StoreNumber.
bool IsNumber(std::string_view s) {
  if (s.empty() || s.size() > 11) return false;
  for (size_t i = 0; i < s.size(); ++i)
    if (!(s[i] >= '0' && s[i] <= '9') && !(i == 0 && s[i] == '-')) return false;
  return s != "-";
}

class EntryReader {
 public:
  EntryReader(ImportedList& out, const Words& words) : out_(out), words_(words) {}

  // Notes are matched against the labels one by one; what no label claims is gathered and stored
  // last, so that its text is not lost.
  void Read(const Entry& e) {
    db::BbsRecord& record = out_.NewRecord();
    // extra takes the notes labelled as additional, rest the connection kind and the unrecognised
    // notes. They are kept apart so that rest ends up behind extra whatever the order of the
    // notes.
    std::string extra, rest;
    const auto note = [&](std::string& into, const std::string& text) {
      if (!into.empty()) into += "; ";
      into += text;
    };
    if (!e.modem) {
      ++out_.other_kinds;
      // For kind "Telnet", address "host" and port "23" this gives "Telnet host:23"; without a
      // port the colon is left out too.
      note(rest, e.kind + " " + e.address + (e.port.empty() ? "" : ":" + e.port));
    }
    Text("Name", e.name, record);
    bool phone = false;
    for (const std::string& line : e.notes) {
      const std::string_view n = line;
      const auto starts = [&](const std::string& label) { return n.substr(0, label.size()) == label; };
      const auto value = [&](const std::string& label) { return n.substr(label.size()); };
      if (starts(words_.phone)) {
        // A phone note that is not empty takes precedence over the entry's address, which is used
        // below only if this stays false.
        phone = Text("Phone", value(words_.phone), record);
      } else if (starts(words_.days) && Days(value(words_.days), record)) {
      } else if (starts(words_.work)) {
        Hours(value(words_.work), "WorkTime", "WorkTimeWeekend", record);
      } else if (starts(words_.freq)) {
        Hours(value(words_.freq), "FreqTime", "FreqTimeWeekend", record);
      } else if (starts(words_.mail)) {
        Hours(value(words_.mail), "MailTime", "MailTimeWeekend", record);
      } else if (starts(words_.modem)) {
        Modem(value(words_.modem), record);
      } else if (starts(words_.sysop)) {
        // The call time is cut off first because it stands last: "A, тел. 123, звонить B" splits
        // into "A, тел. 123" and "B", then into "A" and "123". In the other order the phone would
        // swallow the call time.
        auto [rest_of, call] = Tail(value(words_.sysop), words_.sysop_call);
        auto [name, tel] = Tail(rest_of, words_.sysop_phone);
        Text("SysOpName", name, record);
        if (tel) Text("SysOpPhone", *tel, record);
        if (call) Text("SysOpCallTime", *call, record);
      } else if (starts(words_.net)) {
        Text("NetAddress", value(words_.net), record);
      } else if (starts(words_.location)) {
        Text("Location", value(words_.location), record);
      } else if (starts(words_.software)) {
        auto [bbs, mail] = Tail(value(words_.software), words_.mail_software);
        Text("BbsSoftware", bbs, record);
        if (mail) Text("MailSoftware", *mail, record);
      } else if (starts(words_.orientation)) {
        Text("Orientation", value(words_.orientation), record);
      } else if (starts(words_.extra)) {
        note(extra, std::string(value(words_.extra)));
      } else if (starts(words_.valid)) {
        Text("ValidUntil", value(words_.valid), record);
      } else {
        note(rest, line);
      }
    }
    // The address of an entry that is not a modem's is no phone number, so its Phone is filled
    // only from a note.
    if (!phone && e.modem) Text("Phone", e.address, record);
    if (!rest.empty()) note(extra, rest);
    Text("ExtraInfo", extra, record);
    // ExtraInfo is the last field stored, so the record is complete when it is sealed and counted
    // as done.
    db::SealRecord(record);
    out_.RecordDone();
  }

 private:
  // Returns whether there was any text to store, not whether it fitted. The name must be that of
  // an existing field, since the lookup result is dereferenced unchecked.
  bool Text(const char* name, std::string_view value, db::BbsRecord& record) {
    (void)StoreText(*db::FindField(name), value, record, TextFit::kReplace, out_.cut, out_.replaced);
    return !value.empty();
  }

  bool Days(std::string_view value, db::BbsRecord& record) {
    // The value is tried on a copy, so a refused one leaves the record as it was; Read then finds
    // no other label for the note and keeps it whole in ExtraInfo.
    db::BbsRecord scratch = record;
    // SyncTERM's notes give the Russian day names in Latin letters.
    static const char* const kLatin[7] = {"Pn", "Vt", "Sp", "Cht", "Pt", "Sb", "Vs"};
    // Matched to kLatin by index: "Pn Vt" becomes "Mon Tue". Words not in that table pass
    // unchanged for StoreValue to judge.
    static const char* const kEnglish[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    std::string names;
    for (const std::string& word : Split(value, " ")) {
      std::string name = word;
      for (int d = 0; d < 7; ++d)
        if (word == kLatin[d]) name = kEnglish[d];
      names += (names.empty() ? "" : " ") + name;
    }
    if (db::StoreValue(*db::FindField("WorkDays"), names, scratch)) return false;
    record = scratch;
    return true;
  }

  // "пн-пт A, сб-вс B", "пн-пт A" or "сб-вс B".
  void Hours(std::string_view value, const char* weekdays, const char* weekend, db::BbsRecord& record) {
    // "пн-пт A, сб-вс B" gives "пн-пт A" and "B"; a value with the weekend part alone leaves first
    // empty. The weekday label is then removed if present, so bare hours count as weekday hours.
    auto [first, second] = Tail(value, words_.weekend);
    if (first.substr(0, words_.weekdays.size()) == words_.weekdays) first.remove_prefix(words_.weekdays.size());
    Text(weekdays, first, record);
    if (second) Text(weekend, *second, record);
  }

  // "USR, 2400-14400": the modem, then its speeds ("до N", "N-M" or "N") where they are given.
  void Modem(std::string_view value, db::BbsRecord& record) {
    std::string_view modem = value, speeds;
    // The last comma is used, so a modem name may hold commas itself.
    const size_t comma = value.rfind(", ");
    const std::string_view last = comma == std::string_view::npos ? value : value.substr(comma + 2);
    // The search starts at the second character, so a leading minus sign is not taken for the dash
    // of a range.
    const size_t dash = last.find('-', 1);
    const bool up_to = last.substr(0, words_.up_to.size()) == words_.up_to &&
                       IsNumber(last.substr(words_.up_to.size()));
    const bool range =
        dash != std::string_view::npos && IsNumber(last.substr(0, dash)) && IsNumber(last.substr(dash + 1));
    // The last part is split off only if it reads as speeds; otherwise the whole value is the
    // modem's name. In "USR, 2400-14400" the dash is at 4 and the modem is "USR", while a lone
    // "9600" leaves the name empty.
    if (up_to || range || IsNumber(last)) {
      speeds = last;
      modem = comma == std::string_view::npos ? std::string_view() : value.substr(0, comma);
    }
    Text("Modem", modem, record);
    const auto store = [&](const char* name, std::string_view n) {
      // A number that ParseInteger refuses is passed over, leaving the speed field untouched.
      if (auto v = ParseInteger(n)) (void)StoreNumber(*db::FindField(name), *v, record);
    };
    if (up_to) {
      // Only the upper limit is known here, so MinSpeed keeps what the new record had. A single
      // speed, by contrast, fills both fields.
      store("MaxSpeed", speeds.substr(words_.up_to.size()));
    } else if (range) {
      store("MinSpeed", speeds.substr(0, dash));
      store("MaxSpeed", speeds.substr(dash + 1));
    } else if (!speeds.empty()) {
      store("MinSpeed", speeds);
      store("MaxSpeed", speeds);
    }
  }

  ImportedList& out_;
  // Held by reference, so the Words object must outlive the reader.
  const Words& words_;
};

// The format name must be a registered one with a phonebook reader, as neither lookup is checked.
// The whole file is read into pieces first, so a malformed file fails before any record is made.
void ReadPhonebook(const char* format, Entry (*entry)(const formats::PhonebookPiece&), bool ascii,
                   std::string_view text, ImportedList& out) {
  formats::PhonebookFile file;
  try {
    file = formats::FindFormat(format)->phonebook->read(text);
  } catch (const formats::PhonebookFormatError& e) {
    const std::string what = e.what();
    const bool line = what.rfind("line ", 0) == 0;
    const size_t colon = what.find(": ");
    out.Fail({line ? e.where() : 0, 0, line ? "" : what.substr(0, colon),
              (colon == std::string::npos ? what : what.substr(colon + 2)) + " (not a " + format + " file)"});
    return;
  }
  const Words words = MakeWords(ascii);
  EntryReader reader(out, words);
  for (const formats::PhonebookPiece& piece : file.pieces) {
    // The SyncTERM and IcyTerm converters dereference the name, so this test must come before the
    // call.
    if (!piece.name) continue;
    // Tested only when another named piece is at hand, so a file with exactly kMaxRecords entries
    // is accepted and the error names the first entry beyond them.
    if (out.Count() == db::kMaxRecords) {
      out.Fail({0, 0, "entry " + std::to_string(out.Count() + 1),
                "more than " + std::to_string(db::kMaxRecords) + " entries, all that a list holds"});
      return;
    }
    reader.Read(entry(piece));
  }
}

}  // namespace

// The one format here whose notes are matched against the ASCII labels; the other three use the
// UTF-8 ones.
void ReadSynctermList(std::string& text, const ImportOptions&, ImportedList& out) {
  ReadPhonebook("syncterm", SynctermEntry, true, text, out);
}
void ReadQodemList(std::string& text, const ImportOptions&, ImportedList& out) {
  ReadPhonebook("qodem", QodemEntry, false, text, out);
}
void ReadMinicomList(std::string& text, const ImportOptions&, ImportedList& out) {
  ReadPhonebook("minicom", MinicomEntry, false, text, out);
}
void ReadIcytermList(std::string& text, const ImportOptions&, ImportedList& out) {
  ReadPhonebook("icyterm", IcytermEntry, false, text, out);
}

}  // namespace importing
