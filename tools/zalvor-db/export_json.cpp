// The list as JSON (UTF-8): {"list_date": "1996-03-01", "list_day_number": 2450144,
// "records": [...]}, one object per record: its number, every field under its name in record
// order, then CheckValue, verified, phone_formatted and dial_digits. Two spaces of indent per
// level, or all of it on one line.
#include <array>
#include <cstdio>
#include <vector>

#include "zalvor-db/export_formats.h"
#include "zalvor-db/list_values.h"

namespace listtool {

namespace {

// One character of a JSON string: quotes, backslashes and control characters escaped.
void AppendEscaped(std::string& s, char c) {
  const auto u = static_cast<unsigned char>(c);
  switch (c) {
    case '"': s += "\\\""; break;
    case '\\': s += "\\\\"; break;
    case '\b': s += "\\b"; break;
    case '\f': s += "\\f"; break;
    case '\n': s += "\\n"; break;
    case '\r': s += "\\r"; break;
    case '\t': s += "\\t"; break;
    default:
      if (u < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
        s += escaped;
      } else {
        s += c;
      }
  }
}

// A UTF-8 text as a JSON string.
void AppendString(std::string& s, std::string_view text) {
  s += '"';
  for (const char c : text) AppendEscaped(s, c);
  s += '"';
}

// A code page 866 text as a JSON string of its UTF-8 form.
void AppendCp866String(std::string& s, std::string_view text) {
  s += '"';
  bool plain = true;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == '"' || c == '\\') plain = false;
  }
  if (plain) {
    AppendCp866AsUtf8(s, text);
  } else {
    for (const char c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) AppendCp866AsUtf8(s, std::string_view(&c, 1));
      else AppendEscaped(s, c);
    }
  }
  s += '"';
}

class JsonText {
 public:
  JsonText(std::string& s, bool compact) : s_(s), compact_(compact) {}
  void Key(std::string_view name) {
    Separate();
    AppendString(s_, name);
    s_ += compact_ ? ":" : ": ";
  }
  // A key whose text, quotes and colon are made once (the fields' names).
  void KeyText(const std::string& quoted_with_colon) {
    Separate();
    s_ += quoted_with_colon;
  }
  void Open(char bracket) {
    s_ += bracket;
    ++depth_;
    first_ = true;
  }
  void Close(char bracket) {
    --depth_;
    if (!first_) NewLine();
    s_ += bracket;
    first_ = false;
  }
  // An element of an array.
  void Element() { Separate(); }
  // A small object or array kept on one line: its items joined by ", ".
  const char* InlineSeparator() const { return compact_ ? "," : ", "; }
  const char* InlineColon() const { return compact_ ? ":" : ": "; }
  bool Compact() const { return compact_; }

 private:
  void Separate() {
    if (!first_) s_ += ',';
    first_ = false;
    NewLine();
  }
  void NewLine() {
    if (compact_) return;
    s_ += '\n';
    s_.append(static_cast<size_t>(depth_) * 2, ' ');
  }
  std::string& s_;
  bool compact_;
  int depth_ = 0;
  bool first_ = true;
};

// "Name": and the other fields' keys, with the space after the colon or without.
const std::string& FieldKey(size_t index, bool compact) {
  static const auto keys = [] {
    std::array<std::vector<std::string>, 2> k;
    for (const FieldInfo& f : Fields()) {
      k[0].push_back("\"" + std::string(f.name) + "\": ");
      k[1].push_back("\"" + std::string(f.name) + "\":");
    }
    return k;
  }();
  return keys[compact ? 1 : 0][index];
}

void AppendRecord(JsonText& json, std::string& s, const ExportRecord& item) {
  const db::BbsRecord& r = *item.record;
  json.Open('{');
  json.Key("number");
  AppendNumber(s, item.number);
  const auto& fields = Fields();
  for (size_t index = 0; index < fields.size(); ++index) {
    const FieldInfo& f = fields[index];
    json.KeyText(FieldKey(index, json.Compact()));
    switch (f.kind) {
      case FieldKind::kText: AppendCp866String(s, TextBytes(f, r)); break;
      case FieldKind::kSpeed: AppendNumber(s, NumberValue(f, r)); break;
      case FieldKind::kFlag: s += NumberValue(f, r) != 0 ? "true" : "false"; break;
      case FieldKind::kDays: {
        const auto byte = static_cast<uint8_t>(NumberValue(f, r));
        s += '{';
        AppendString(s, "days");
        s += json.InlineColon();
        s += '[';
        s += DayNamesJoined(byte, json.Compact() ? DayList::kJsonCompact : DayList::kJson);
        s += ']';
        s += json.InlineSeparator();
        AppendString(s, "byte");
        s += json.InlineColon();
        AppendNumber(s, byte);
        s += '}';
        break;
      }
      case FieldKind::kMinutes: {
        const auto minutes = static_cast<uint16_t>(NumberValue(f, r));
        s += '{';
        AppendString(s, "time");
        s += json.InlineColon();
        s += '"';
        AppendClock(s, minutes);
        s += '"';
        s += json.InlineSeparator();
        AppendString(s, "minutes");
        s += json.InlineColon();
        AppendNumber(s, minutes);
        s += '}';
        break;
      }
    }
  }
  json.Key("CheckValue");
  AppendNumber(s, r.CheckValue.Get());
  json.Key("verified");
  s += item.verified ? "true" : "false";
  const DerivedValues derived = Derive(r);
  json.Key("phone_formatted");
  AppendString(s, derived.formatted_phone);
  json.Key("dial_digits");
  AppendString(s, derived.dial_digits);
  json.Close('}');
}

}  // namespace

void WriteJson(const ExportList& list, const ExportSettings& settings, exporting::OutputFile& out) {
  std::string s;
  JsonText json(s, settings.Has("--compact"));
  json.Open('{');
  json.Key("list_date");
  const std::string date = IsoDate(list.list_date);
  if (date.empty()) s += "null";
  else AppendString(s, date);
  json.Key("list_day_number");
  s += std::to_string(list.list_date);
  json.Key("records");
  json.Open('[');
  for (const ExportRecord& item : list.records) {
    json.Element();
    AppendRecord(json, s, item);
    // Handed on record by record, so that the text in memory stays small.
    if (s.size() >= 64 * 1024) {
      out.Write(s);
      s.clear();
    }
  }
  json.Close(']');
  json.Close('}');
  s += '\n';
  out.Write(s);
}

}  // namespace listtool
