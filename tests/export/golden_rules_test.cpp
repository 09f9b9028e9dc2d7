// The golden files of the dialing directories, read byte by byte against what each terminal
// program's loader takes: section and key lines, names, lengths, the keys and their order,
// the values our entries must have, escapes. The golden files are written by the writers
// themselves (ZALVOR_WRITE_GOLDEN), so their comparison only sees a change; this sees a file
// that a faulty writer made.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// Reads from the source tree by its compiled-in path, so the result does not depend on the current
// folder.
std::string Golden(const std::string& name) {
  return testing_support::ReadFile(
      (std::filesystem::path(ZALVOR_SOURCE_DIR) / "tests" / "formats" / "golden" / name).string());
}

// Splits at LF and drops it. A CR stays on its line, where the qodem rule can see it. A last line
// without LF looks like one with it, so a missing final line end has to be checked on the text
// itself.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Digits(const std::string& s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool Utf8(const std::string& s) { return simdjson::validate_utf8(s.data(), s.size()); }

// What is wrong with a file, one text a fault ("line 12: ...", "record 3: ...", "the file:
// ..." where the place is 0); empty when nothing is.
class Faults {
 public:
  explicit Faults(const char* unit = "line") : unit_(unit) {}
  void At(size_t place, const std::string& what) {
    all_.push_back((place ? unit_ + " " + std::to_string(place) : "the file") + ": " + what);
  }
  // The text in what is built before the call even when ok is true, so the expression for it must
  // be valid in both cases.
  void Expect(bool ok, size_t line, const std::string& what) {
    if (!ok) At(line, what);
  }
  std::string Text() const {
    std::string s;
    for (const std::string& f : all_) s += f + "\n";
    return s;
  }

 private:
  std::string unit_;
  std::vector<std::string> all_;
};

// SyncTERM's INI list: a "[Name]" line per entry and its keys on lines of their own, indented
// by a tab, a blank line between entries. SyncTERM cuts a name to 30 bytes, merges names equal
// ignoring case, takes "|" as an alias mark and reads a value only up to a byte 0xFF; its menus
// show code page 437, so everything is plain ASCII.
std::string SynctermFaults(const std::string& file) {
  static const std::vector<std::string> kKeys = {"ConnectionType", "Address", "ScreenMode", "Font",
                                                 "Comment"};
  Faults f;
  const std::vector<std::string> lines = Lines(file);
  std::set<std::string> names;
  std::vector<std::string> keys;
  // Judges the entry that has just ended, at the next section line or after the last line. names
  // is still empty at the first section line, when there is nothing to judge.
  auto end_entry = [&](size_t at) {
    if (names.empty()) return;
    const bool whole = keys.size() >= 4 && std::equal(keys.begin(), keys.end(), kKeys.begin());
    f.Expect(whole, at,
             "the entry's keys are not ConnectionType, Address, ScreenMode, Font[, Comment]");
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t n = i + 1;
    // Works whether char is signed or not: a byte from 0x80 up is either negative, so below 0x20,
    // or above 0x7E, and fails both ways.
    for (char c : line)
      f.Expect((c >= 0x20 && c < 0x7F) || c == '\t', n, "a byte that is not printable ASCII");
    if (line.empty()) continue;
    if (line[0] == '[') {
      end_entry(n);
      keys.clear();
      f.Expect(line.back() == ']' && line.size() >= 3, n, "a section line that is not [Name]");
      const std::string name = line.substr(1, line.size() - 2);
      f.Expect(name.size() <= 30, n,
               "a name of " + std::to_string(name.size()) + " bytes: " + name);
      f.Expect(name.find_first_of("[]|") == std::string::npos, n, "[, ] or | in the name " + name);
      f.Expect(name.front() != ' ' && name.back() != ' ', n, "spaces around the name " + name);
      // Imitates SyncTERM's merging by folding to lower case. insert gives false in second when
      // the folded name is already there, so "Good" and "good" clash.
      std::string folded = name;
      for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      f.Expect(names.insert(folded).second, n, "a name equal to another ignoring case: " + name);
      f.Expect(i == 0 || lines[i - 1].empty(), n, "no blank line before the entry");
      continue;
    }
    f.Expect(!names.empty(), n, "a key before the first entry (the list's defaults)");
    const size_t eq = line.find('=');
    if (line[0] != '\t' || eq == std::string::npos) {
      f.At(n, "neither a section nor a tab-indented key line");
      continue;
    }
    // Splits at the first "=", so a value may contain more of them. For a tab and Address=1, eq is
    // 8: the key is the 7 characters after the tab and the value starts at 9.
    const std::string key = line.substr(1, eq - 1), value = line.substr(eq + 1);
    keys.push_back(key);
    f.Expect(value.empty() || (value.front() != ' ' && value.back() != ' '), n,
             "spaces around the value");
    f.Expect(value.size() <= 1023, n, "a value of more than 1023 bytes");
    if (key == "ConnectionType") f.Expect(value == "Modem", n, "not a modem entry");
    if (key == "Address")
      f.Expect(Digits(value) && value.size() <= 64, n, "a number that is not dial digits");
    if (key == "ScreenMode") f.Expect(value == "80x25", n, "screen mode " + value);
    if (key == "Font") f.Expect(value == "Codepage 866 Russian", n, "font " + value);
    if (key == "Comment") f.Expect(!value.empty(), n, "an empty comment");
  }
  end_entry(lines.size());
  f.Expect(!file.empty() && file.back() == '\n', lines.size(), "no line end at the end");
  return f.Text();
}

// qodem's phone book: lines of key=value, each line trimmed by the loader and cut at 1024 bytes,
// no escapes; an entry's keys in the order qodem writes them, keybindings_filename last (it
// ends the entry); the notes between notes=<<<END and the first line that is E, EN or END.
std::string QodemFaults(const std::string& file) {
  static const std::vector<std::string> kKeys = {"name",
                                                 "address",
                                                 "port",
                                                 "username",
                                                 "password",
                                                 "tagged",
                                                 "doorway",
                                                 "method",
                                                 "emulation",
                                                 "codepage",
                                                 "quicklearn",
                                                 "use_modem_cfg",
                                                 "baud",
                                                 "data_bits",
                                                 "parity",
                                                 "stop_bits",
                                                 "xonxoff",
                                                 "rtscts",
                                                 "lock_dte_baud",
                                                 "times_on",
                                                 "use_default_toggles",
                                                 "toggles",
                                                 "last_call",
                                                 "notes",
                                                 "script_filename",
                                                 "capture_filename",
                                                 "translate_8bit_filename",
                                                 "translate_unicode_filename",
                                                 "keybindings_filename"};
  Faults f;
  f.Expect(Utf8(file), 0, "the file is not UTF-8");
  const std::vector<std::string> lines = Lines(file);
  std::vector<std::string> keys;
  // in_entry stays set while in_notes is: the notes are one key within an entry, and the keys
  // after END go on in the same order.
  bool in_entry = false, in_notes = false;
  size_t entries = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t n = i + 1;
    f.Expect(line.size() < 1024, n, "a line of 1024 bytes or more");
    f.Expect(line.find('\r') == std::string::npos, n, "a CR");
    // Notes are tested first because their text is free: a note that reads "[entry]" or holds a
    // "=" must not be taken for structure.
    if (in_notes) {
      if (line == "END") {
        in_notes = false;
        continue;
      }
      // Asks whether "END" begins with the line: "E" and "EN" match and are faults, "ENDING" does
      // not. An empty line would match as well, so it is let through first.
      f.Expect(line.empty() || std::string("END").rfind(line, 0) != 0, n,
               "a note line that ends the notes: " + line);
      f.Expect(line.empty() || line.back() != ' ', n,
               "a note line with spaces at its end (dropped)");
      continue;
    }
    if (line == "[entry]") {
      f.Expect(!in_entry, n, "an entry before the last one ended");
      in_entry = true;
      keys.clear();
      ++entries;
      continue;
    }
    if (!in_entry) {
      f.Expect(line.empty() || line[0] == '#', n, "a line between entries");
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      f.At(n, "not a key=value line");
      continue;
    }
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    f.Expect(line.front() != ' ' && line.back() != ' ' && line.back() != '\t', n,
             "spaces around the line");
    // keys.size() is the index of the key due next, so a missing or swapped key faults here. The
    // message repeats the bounds test because it is built even when the check passes.
    f.Expect(keys.size() < kKeys.size() && key == kKeys[keys.size()], n,
             "key " + key + " where " + (keys.size() < kKeys.size() ? kKeys[keys.size()] : "none") +
                 " belongs");
    keys.push_back(key);
    if (key == "name") f.Expect(!value.empty(), n, "an empty name");
    if (key == "address") f.Expect(Digits(value), n, "a number that is not dial digits");
    if (key == "method") f.Expect(value == "MODEM", n, "method " + value);
    if (key == "emulation") f.Expect(value == "ANSI", n, "emulation " + value);
    if (key == "codepage") f.Expect(value == "CP866", n, "code page " + value);
    if (key == "notes") {
      f.Expect(value == "<<<END", n, "notes not opened with <<<END");
      in_notes = true;
    }
    if (key == "keybindings_filename") in_entry = false;
  }
  // Catches an entry cut short at the end of the file, where no further [entry] line would reveal
  // it.
  f.Expect(!in_entry && !in_notes, lines.size(), "the last entry does not end");
  f.Expect(entries > 0, 0, "no entry (qodem cannot start on it)");
  return f.Text();
}

// A TOML basic string ("..."): UTF-8, no control character but tab unescaped, every backslash
// one of TOML's escapes, no quote inside unescaped.
bool TomlBasicString(const std::string& s) {
  // The size test comes first: it keeps front and back valid and rejects a lone quote, which would
  // count as both the opening and the closing one.
  if (s.size() < 2 || s.front() != '"' || s.back() != '"' || !Utf8(s)) return false;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == '"' || (c < 0x20 && c != '\t') || c == 0x7F) return false;
    if (c != '\\') continue;
    const char e = s[++i];
    if (i >= s.size() - 1) return false;  // the closing quote escaped
    if (e == 'u' || e == 'U') {
      const size_t digits = e == 'u' ? 4 : 8;
      if (i + digits >= s.size() - 1) return false;
      for (size_t k = 1; k <= digits; ++k)
        if (!std::isxdigit(static_cast<unsigned char>(s[i + k]))) return false;
      i += digits;
    } else if (std::string("btnfr\"\\").find(e) == std::string::npos) {
      return false;
    }
  }
  return true;
}

// IcyTerm's TOML: version "1.1.0" first, then an [[addresses]] table per entry with its keys,
// each a basic string on one line.
std::string IcytermFaults(const std::string& file) {
  static const std::vector<std::string> kKeys = {"system_name",   "address",     "protocol",
                                                 "terminal_type", "screen_mode", "comment"};
  Faults f;
  const std::vector<std::string> lines = Lines(file);
  f.Expect(!lines.empty() && lines[0] == "version = \"1.1.0\"", 1, "not version 1.1.0 first");
  std::vector<std::string> keys;
  bool in_table = false;
  auto end_table = [&](size_t at) {
    if (!in_table) return;
    const bool whole = keys.size() >= 5 && std::equal(keys.begin(), keys.end(), kKeys.begin());
    f.Expect(whole, at,
             "the table's keys are not system_name, address, protocol, terminal_type, "
             "screen_mode[, comment]");
  };
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t n = i + 1;
    if (line.empty()) continue;
    if (line == "[[addresses]]") {
      end_table(n);
      in_table = true;
      keys.clear();
      f.Expect(lines[i - 1].empty(), n, "no blank line before the table");
      continue;
    }
    // The separator is three characters with its spaces, hence eq + 3 below: in address = "1" eq
    // is 7 and the value, quotes included, starts at 10.
    const size_t eq = line.find(" = ");
    if (!in_table || eq == std::string::npos) {
      f.At(n, "neither [[addresses]] nor a key = value line in a table");
      continue;
    }
    const std::string key = line.substr(0, eq), value = line.substr(eq + 3);
    keys.push_back(key);
    f.Expect(TomlBasicString(value), n, "not a TOML basic string: " + value);
    // The text between the quotes, with its escapes left as they are. The size test guards the
    // subtraction, since a value already found faulty still gets here.
    const std::string text = value.size() >= 2 ? value.substr(1, value.size() - 2) : "";
    if (key == "system_name") f.Expect(!text.empty(), n, "an empty name");
    if (key == "address") f.Expect(Digits(text), n, "a number that is not dial digits");
    if (key == "protocol") f.Expect(text == "Modem", n, "protocol " + text);
    if (key == "terminal_type") f.Expect(text == "Ansi", n, "terminal type " + text);
    if (key == "screen_mode") f.Expect(text == "Vga(80, 25)", n, "screen mode " + text);
  }
  end_table(lines.size());
  return f.Text();
}

// minicom's .dialdir: the 14-byte header of version 6 and records of 215 bytes, each text
// NUL-terminated in its field; a name of at most 31 bytes cut at a whole character.
std::string MinicomFaults(const std::string& file) {
  Faults f("record");
  // The length is given because the header holds NULs, at which a plain C string would end. 0xD7
  // is 215, the record size used below.
  const std::string header("\xAA\x55\x06\x00\x00\xD7\0\0\0\0\0\0\0\0", 14);
  f.Expect(file.substr(0, 14) == header, 0, "not the header of version 6 with 215-byte records");
  // The size is compared with 14 first: on a shorter file the unsigned subtraction would wrap
  // round.
  f.Expect(file.size() >= 14 && (file.size() - 14) % 215 == 0, 0, "not whole records of 215 bytes");
  // Without a NUL, find gives npos and the whole field comes back, so this alone cannot show an
  // unterminated field; field_ends does that.
  auto text = [](const std::string& r, size_t at, size_t size) {
    const std::string field = r.substr(at, size);
    return field.substr(0, field.find('\0'));
  };
  for (size_t at = 14, record = 1; at + 215 <= file.size(); at += 215, ++record) {
    const std::string r = file.substr(at, 215);
    // npos is larger than from + size, so a record with no NUL from there on fails. A NUL in a
    // later field does not count either: for the name it must be at 0 to 31.
    auto field_ends = [&](size_t from, size_t size) { return r.find('\0', from) < from + size; };
    const std::string name = text(r, 0, 32), number = text(r, 32, 32);
    f.Expect(field_ends(0, 32) && !name.empty() && Utf8(name), record,
             "a name that is not 1-31 bytes of UTF-8");
    f.Expect(field_ends(32, 32) && Digits(number), record, "a number that is not dial digits");
    f.Expect(r.substr(64, 96) == std::string(96, '\0'), record, "a script, user name or password");
    f.Expect(r[160] == 3, record, "a terminal other than ANSI (3)");
    f.Expect(text(r, 161, 8) == "Curr" && text(r, 169, 2) == "N" && text(r, 173, 2) == "8" &&
                 text(r, 213, 2) == "1",
             record, "not Curr, N, 8, 1");
    // Both bounds are needed: a byte from 0x80 up is negative where char is signed and above 2
    // where it is not.
    f.Expect(r[171] >= 0 && r[171] <= 2, record, "a dial type beyond the three");
    f.Expect(field_ends(175, 9) && field_ends(184, 9) && field_ends(197, 16), record,
             "a field without its NUL");
  }
  return f.Text();
}

TEST(GoldenFiles, EachDialingDirectoryKeepsItsProgramsRules) {
  EXPECT_EQ(SynctermFaults(Golden("awkward.syncterm.lst")), "");
  EXPECT_EQ(QodemFaults(Golden("awkward.fonebook.txt")), "");
  EXPECT_EQ(IcytermFaults(Golden("awkward.phonebook.toml")), "");
  EXPECT_EQ(MinicomFaults(Golden("awkward.dialdir")), "");
}

// Each edit of a good file (its first `from` made `to`) gives a fault.
using Edits = std::vector<std::pair<std::string, std::string>>;
// The unedited file must pass first, or a fault it already had would make any edit look detected.
// Each from must occur in good: otherwise find gives npos and replace throws out_of_range. An edit
// starts from a fresh copy, so faults do not pile up.
void ExpectEachEditSeen(std::string (*faults)(const std::string&), const std::string& good,
                        const Edits& edits) {
  ASSERT_EQ(faults(good), "");
  for (const auto& [from, to] : edits) {
    std::string broken = good;
    broken.replace(broken.find(from), from.size(), to);
    EXPECT_NE(faults(broken), "") << broken;
  }
}

// The rules above, each shown failing on one broken line of a small file.
TEST(GoldenFiles, TheRulesSeeABrokenLine) {
  const std::string syncterm =
      "[Good]\n\tConnectionType=Modem\n\tAddress=1\n\tScreenMode=80x25\n\tFont=Codepage 866 "
      "Russian\n";
  // The long name has 31 bytes, one over the limit. The last edit appends a second entry:
  // substr(7) drops "[Good]" and its line end, so the copy has the full set of keys and its name,
  // equal but for case, is the one fault.
  ExpectEachEditSeen(SynctermFaults, syncterm,
                     {{"[Good]", "[A name longer than thirty bytes]"},
                      {"[Good]", "[go|od]"},
                      {"\tAddress=1", "\tAddress=1-2"},
                      {"\tFont=Codepage 866 Russian", "\tFont=Codepage 437 English"},
                      {"\tScreenMode=80x25\n", ""},
                      {"\tFont=Codepage 866 Russian\n",
                       "\tFont=Codepage 866 Russian\n\n[good]\n" + syncterm.substr(7)}});

  std::string qodem = Golden("awkward.fonebook.txt");
  // Keeps the first entry: the cut is at the line break before the second [entry], and + 1 keeps
  // that line break. The golden file must hold at least two entries; with one, npos + 1 is 0, the
  // text is empty and the check of the good file fails.
  qodem = qodem.substr(0, qodem.find("\n[entry]", qodem.find("[entry]")) + 1);
  ExpectEachEditSeen(QodemFaults, qodem,
                     {{"port=\nusername=\n", "username=\nport=\n"},
                      {"keybindings_filename=\n", ""},
                      {"method=MODEM", "method=LOCAL"},
                      {"SysOp: Иван Петров\n", "EN\n"},
                      {"SysOp: Иван Петров\n", "SysOp: Иван Петров \n"}});

  const std::string name = "\"A \\\"b\\\" \\\\ \\u00e9\"";
  const std::string icyterm = "version = \"1.1.0\"\n\n[[addresses]]\nsystem_name = " + name +
                              "\naddress = \"1\"\nprotocol = \"Modem\"\nterminal_type = \"Ansi\"\n"
                              "screen_mode = \"Vga(80, 25)\"\n";
  Edits names;
  for (const char* broken :
       {"\"a \" b\"", "\"a \\ b\"", "\"a \\x41\"", "\"tab\x01\"", "\"a \\u00e\""})
    names.emplace_back(name, broken);
  ExpectEachEditSeen(IcytermFaults, icyterm, names);

  std::string minicom = Golden("awkward.dialdir").substr(0, 14 + 215);
  ASSERT_EQ(MinicomFaults(minicom), "");
  // Positions are 14 for the header plus the offset in the record. The NUL at 26 leaves a name
  // that is neither empty nor unterminated, so the fault must come from a UTF-8 character cut in
  // two. The others put a "-" in the number, change the terminal and the "N" field, and clear the
  // record size in the header.
  for (const std::pair<size_t, char>& poke : {std::pair<size_t, char>{14 + 26, '\0'},
                                              {14 + 33, '-'},
                                              {14 + 160, 1},
                                              {14 + 169, 'E'},
                                              {5, 0}}) {
    std::string broken = minicom;
    broken[poke.first] = poke.second;
    EXPECT_NE(MinicomFaults(broken), "") << poke.first;
  }
}

}  // namespace
