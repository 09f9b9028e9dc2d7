// The list as CSV (RFC 4180, UTF-8, lines ending in CR LF): a header row, then one row per
// record with the values of the JSON export. A value of two parts has two columns, named as
// the JSON's path to them (WorkDays.days and WorkDays.byte, WorkStart.time and
// WorkStart.minutes); the day names are joined by spaces. A value holding a comma, a double
// quote or a line break is quoted, its quotes doubled.
#include "zalvor-db/export_formats.h"
#include "zalvor-db/list_values.h"

namespace listtool {

namespace {

bool NeedsQuotes(std::string_view value) {
  for (const char c : value)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  return false;
}

void AppendValue(std::string& s, std::string_view value) {
  if (!NeedsQuotes(value)) {
    s += value;
    return;
  }
  s += '"';
  for (const char c : value) {
    if (c == '"') s += '"';
    s += c;
  }
  s += '"';
}

class Row {
 public:
  explicit Row(std::string& s) : s_(s) {}
  Row& operator<<(std::string_view value) {
    Next();
    AppendValue(s_, value);
    return *this;
  }
  // A number: never quoted.
  Row& Number(int64_t value) {
    Next();
    AppendNumber(s_, value);
    return *this;
  }
  // A code page 866 text in its UTF-8 form, converted in place and quoted afterwards when it
  // needs quotes (seldom).
  Row& Cp866(std::string_view text) {
    Next();
    const size_t start = s_.size();
    AppendCp866AsUtf8(s_, text);
    const std::string_view value = std::string_view(s_).substr(start);
    if (!NeedsQuotes(value)) return *this;
    if (value.find('"') == std::string_view::npos) {
      s_.insert(start, 1, '"');  // a comma or a line break: quotes around it are enough
      s_ += '"';
    } else {
      const std::string copy(value);
      s_.resize(start);
      AppendValue(s_, copy);
    }
    return *this;
  }
  Row& Clock(uint16_t minutes) {
    Next();
    AppendClock(s_, minutes);
    return *this;
  }
  void End() { s_ += "\r\n"; }

 private:
  void Next() {
    if (!first_) s_ += ',';
    first_ = false;
  }
  std::string& s_;
  bool first_ = true;
};

void AppendHeader(std::string& s) {
  Row row(s);
  row << "number";
  for (const FieldInfo& f : Fields()) {
    const std::string name = f.name;
    switch (f.kind) {
      case FieldKind::kDays: row << name + ".days" << name + ".byte"; break;
      case FieldKind::kMinutes: row << name + ".time" << name + ".minutes"; break;
      default: row << name;
    }
  }
  row << "CheckValue" << "verified" << "phone_formatted" << "dial_digits";
  row.End();
}

void AppendRecord(std::string& s, const ExportRecord& item) {
  const db::BbsRecord& r = *item.record;
  Row row(s);
  row.Number(item.number);
  for (const FieldInfo& f : Fields()) {
    switch (f.kind) {
      case FieldKind::kText: row.Cp866(TextBytes(f, r)); break;
      case FieldKind::kSpeed: row.Number(NumberValue(f, r)); break;
      case FieldKind::kFlag: row << (NumberValue(f, r) != 0 ? "true" : "false"); break;
      case FieldKind::kDays: {
        const auto byte = static_cast<uint8_t>(NumberValue(f, r));
        row << DayNamesJoined(byte, DayList::kSpaces);
        row.Number(byte);
        break;
      }
      case FieldKind::kMinutes: {
        const auto minutes = static_cast<uint16_t>(NumberValue(f, r));
        row.Clock(minutes).Number(minutes);
        break;
      }
    }
  }
  const DerivedValues derived = Derive(r);
  row.Number(r.CheckValue.Get());
  row << (item.verified ? "true" : "false") << derived.formatted_phone << derived.dial_digits;
  row.End();
}

}  // namespace

void WriteCsv(const ExportList& list, const ExportSettings& settings, exporting::OutputFile& out) {
  std::string s;
  if (settings.Has("--bom")) s += "\xEF\xBB\xBF";
  AppendHeader(s);
  for (const ExportRecord& item : list.records) {
    AppendRecord(s, item);
    if (s.size() >= 64 * 1024) {
      out.Write(s);
      s.clear();
    }
  }
  out.Write(s);
}

}  // namespace listtool
