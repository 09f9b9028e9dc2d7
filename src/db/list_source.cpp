/*
 * Turns the text source of a BBS list into records in memory, and the contents of a list file back
 * into such a text. Both directions use the same table, Fields(): ParseSource looks each name up
 * in it and passes the value to StoreValue, while DumpSource goes through it in order and calls
 * FormatValue. Reading does not stop at a bad line but collects errors with their line numbers.
 * Writing collects warnings for what the text cannot carry. Check values are computed last when
 * reading and only compared when writing.
 */
#include "db/list_source.h"

#include <array>
#include <cstring>
#include <optional>

#include "db/crc32.h"
#include "db/source_values.h"
#include "platform/utf8.h"

namespace db {

namespace {

constexpr const char* kDateField = "ListDate";

// Folds only the Latin letters A to Z, by adding 32; bytes of other letters must match exactly.
bool EqualsFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The first sequence of a line that is not UTF-8: its column (in characters, from 1) and its
// bytes in hexadecimal, so that the message never carries the bytes themselves.
struct InvalidUtf8 {
  int column;
  std::string reason;
};

// i moves by bytes and column by characters, so after two whole Cyrillic letters (4 bytes) a bad
// byte is at column 3. Only the first bad sequence is given.
std::optional<InvalidUtf8> FindInvalidUtf8(std::string_view line) {
  int column = 1;
  for (size_t i = 0; i < line.size(); ++column) {
    const platform::Utf8Char ch = platform::DecodeUtf8Whole(line, i);
    if (ch.status == platform::Utf8Status::kComplete) {
      i += ch.length;
      continue;
    }
    std::string bytes;
    for (size_t k = 0; k < ch.length; ++k) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      const auto b = static_cast<uint8_t>(line[i + k]);
      if (k > 0) bytes += ' ';
      bytes += kHex[b >> 4];
      bytes += kHex[b & 0x0F];
    }
    return InvalidUtf8{column, "invalid UTF-8 (bytes " + bytes + ")"};
  }
  return std::nullopt;
}

bool AllZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

}  // namespace

// A small state machine over lines: have_block tells the header from the records, and fields go
// into the last record of the list. After an error it carries on with the next line, so one run
// reports the mistakes of many lines.
ParsedSource ParseSource(std::string_view text) {
  ParsedSource out;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark

  const auto& fields = Fields();
  // 0 means not given yet, which works because lines count from 1. Each accepted [BBS] line clears
  // it, so a field may appear again in the next BBS.
  std::vector<int> first_line(fields.size(), 0);  // of each field in the current block
  int date_line = 0;
  int first_block_line = 0;
  bool have_block = false;
  bool too_many = false;
  int line_no = 0;

  // Holds line_no by reference, so an error is filed under the value line_no has at the time of
  // the call.
  auto error = [&](std::string field, std::string reason) {
    out.errors.push_back(SourceError{line_no, std::move(field), std::move(reason)});
  };

  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    // Lines ending in CR LF are accepted. The CR has to go here, as TrimBlanks drops only spaces
    // and tabs and would leave it in the value.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const std::string_view trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed.front() == '#') continue;
    // Comes after the comment test, so a comment may hold other bytes. It looks at the whole line,
    // not the trimmed one, to keep the column right when the line is indented.
    if (auto bad = FindInvalidUtf8(line)) {
      out.errors.push_back(SourceError{line_no, "", std::move(bad->reason), bad->column});
      continue;
    }

    if (trimmed.front() == '[') {
      if (!EqualsFolded(trimmed, "[BBS]")) {
        error("", "unknown line '" + std::string(trimmed) + "' (each BBS starts at a line [BBS])");
        continue;
      }
      if (!have_block) first_block_line = line_no;
      have_block = true;
      std::fill(first_line.begin(), first_line.end(), 0);
      // Reported once, at the first BBS too many. From then on too_many makes the known fields
      // below be skipped; otherwise they would be stored into the last record that did fit.
      if (out.list.records.size() == kMaxRecords) {
        if (!too_many) error("", "more than 65535 BBSes: a list holds no more");
        too_many = true;
        continue;
      }
      out.list.records.emplace_back();
      continue;
    }

    // Only the first colon divides the line, so "WorkStart: 22:00" gives the value 22:00.
    const size_t colon = trimmed.find(':');
    if (colon == std::string_view::npos) {
      error("", "expected 'Field: value' or [BBS], found '" + std::string(trimmed) + "'");
      continue;
    }
    const std::string name(TrimBlanks(trimmed.substr(0, colon)));
    const std::string_view value = Unquote(trimmed.substr(colon + 1));

    if (EqualsFolded(name, kDateField)) {
      if (have_block) {
        error(kDateField, "the list's date belongs in the header, before the first [BBS]");
      } else if (date_line != 0) {
        error(kDateField, "given twice (first at line " + std::to_string(date_line) + ")");
      } else if (auto n = ParseListDate(value)) {
        date_line = line_no;
        out.list.header.ListDate.Set(*n);
      } else {
        // A bad date counts as given too, so it does not also bring the "missing" error at the
        // end.
        date_line = line_no;
        error(kDateField, "bad date '" + std::string(value) + "' (DD/MM/YYYY, such as 01/03/1996)");
      }
      continue;
    }

    const FieldInfo* f = FindField(name);
    if (!f) {
      error(name.empty() ? std::string("(no name)") : name, "unknown field");
      continue;
    }
    if (!have_block) {
      error(f->name, "a BBS's field before the first [BBS] line");
      continue;
    }
    if (too_many) continue;
    int& first = first_line[static_cast<size_t>(f - fields.data())];
    if (first != 0) {
      error(f->name, "given twice in one BBS (first at line " + std::to_string(first) + ")");
      continue;
    }
    // Set before the value is stored, so that a second line for the field is a repeat even when
    // the first value was bad.
    first = line_no;
    if (auto reason = StoreValue(*f, value, out.list.records.back())) error(f->name, *reason);
  }

  if (date_line == 0) {
    line_no = first_block_line != 0 ? first_block_line : (line_no == 0 ? 1 : line_no);
    error(kDateField, "missing: the header must give the list's date (ListDate: DD/MM/YYYY)");
  }
  // Sealing waits until all fields are stored, because the check value covers the record's bytes 0
  // to 812.
  for (auto& r : out.list.records) SealRecord(r);
  return out;
}

std::string FormatError(const std::string& file, const SourceError& e) {
  std::string s = file + ":" + std::to_string(e.line) + ":";
  if (e.column > 0) s += std::to_string(e.column) + ":";
  s += " ";
  if (!e.field.empty()) s += e.field + ": ";
  return s + e.reason;
}

DumpedSource DumpSource(const ListFileContents& file) {
  DumpedSource out;
  std::string body;
  // Puts each warning both in the list and in the text, as a comment that ParseSource passes over.
  auto warn = [&](std::string& where, const std::string& text) {
    out.warnings.push_back(text);
    where += "# WARNING: " + text + "\n";
  };

  const size_t given = file.records.size();
  std::string top = "# Zalvor BBS list: " + std::to_string(given) + (given == 1 ? " BBS\n" : " BBSes\n");
  if (!file.has_header) {
    warn(top, "the file holds " + std::to_string(file.size) + " bytes, fewer than the 88 of its header");
    out.text = top;
    return out;
  }
  const auto* h = reinterpret_cast<const uint8_t*>(&file.header);
  // The gaps around the two fields that are used: ListDate takes bytes 58 to 61 and RecordCount
  // bytes 82 and 83.
  if (!AllZero(h, 58) || !AllZero(h + 62, 20) || !AllZero(h + 84, 4))
    warn(top, "the header's unread bytes (0-57, 62-81, 84-87) are not zero and are left out");
  const uint16_t count = file.header.RecordCount.Get();
  if (file.records.size() < count)
    warn(top, "the header counts " + std::to_string(count) + " records but the file ends after " +
                  std::to_string(file.records.size()) + " whole ones; only those are given");
  if (file.trailing > 0)
    warn(top, std::to_string(file.trailing) + " bytes after the last record are not part of the list and are left out");
  top += std::string(kDateField) + ": " + FormatListDate(file.header.ListDate.Get()) + "\n";

  for (size_t i = 0; i < file.records.size(); ++i) {
    const BbsRecord& r = file.records[i];
    const std::string label = "record " + std::to_string(i + 1);
    std::string block = "\n# " + label + "\n";
    std::vector<std::string> notes;
    if (r.CheckValue.Get() != RecordCheckValue(r))
      notes.push_back("its check value does not match (the record is damaged); building this source seals it afresh");
    if (!AllZero(r.unread_802, sizeof r.unread_802))
      notes.push_back("its unread bytes 802-809 are not zero and are left out");
    // Built apart from block, since FormatValue may still add notes; these then stand above the
    // [BBS] line they concern.
    std::string lines = "[BBS]\n";
    for (const auto& f : Fields()) {
      std::string value = FormatValue(f, r, notes);
      lines += std::string(f.name) + ":";
      if (!value.empty()) lines += " " + value;
      lines += "\n";
    }
    for (const auto& n : notes) warn(block, label + ": " + n);
    body += block + lines;
  }
  out.text = top + body;
  return out;
}

}  // namespace db
