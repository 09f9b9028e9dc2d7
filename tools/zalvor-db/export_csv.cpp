// The list as CSV (RFC 4180, UTF-8, lines ending in CR LF): a header row, then one row per
// record with the values of the JSON export. A value of two parts has two columns, named as
// the JSON's path to them (WorkDays.days and WorkDays.byte, WorkStart.time and
// WorkStart.minutes); the day names are joined by spaces. A value holding a comma, a double
// quote or a line break is quoted, its quotes doubled; only texts can hold them.
#include <array>
#include <string>

#include "export/formats.h"
#include "zalvor-db/export_formats.h"
#include "zalvor-db/list_values.h"
#include "zalvor-db/text_buffer.h"

namespace listtool {

namespace {

// What a character asks of a CSV value: quotes around it (a comma or a line break), or its
// quotes doubled as well (a double quote).
enum : uint8_t { kPlain = 0, kQuoted = 1, kDoubled = 2 };

const std::array<uint8_t, 256> kCsvChars = [] {
  std::array<uint8_t, 256> t{};
  t[','] = t['\r'] = t['\n'] = kQuoted;
  t['"'] = kDoubled;
  return t;
}();

// A code page 866 text as a CSV value of its UTF-8 form: room for three bytes a character,
// one more for each double quote, the quotes and one byte behind.
char* PutCsvText(char* p, std::string_view cp866) {
  uint8_t needs = kPlain;
  for (const char c : cp866) needs |= kCsvChars[static_cast<unsigned char>(c)];
  if (needs == kPlain) return PutCp866AsUtf8(p, cp866);
  *p++ = '"';
  if (needs & kDoubled) {
    for (const char c : cp866) {
      if (c == '"') *p++ = '"';
      p = PutCp866AsUtf8(p, std::string_view(&c, 1));
    }
  } else {
    p = PutCp866AsUtf8(p, cp866);
  }
  *p++ = '"';
  return p;
}

const char* Bool(bool value) { return value ? "true" : "false"; }

class Csv final : public ListWriter {
 public:
  Csv(bool bom, TextBuffer& out) : bom_(bom), out_(out) {
    room_ = 20;
    for (const FieldInfo& f : Fields()) room_ += 1 + (f.kind == FieldKind::kText ? 4 * f.capacity + 3 : 64);
    room_ += 4 * 24 + 2 * 14 + 2;
  }

  void Begin(int32_t /*list_date*/) override {
    std::string header = bom_ ? "\xEF\xBB\xBF" "number" : "number";
    for (const FieldInfo& f : Fields()) {
      const std::string name = f.name;
      switch (f.kind) {
        case FieldKind::kDays: header += "," + name + ".days," + name + ".byte"; break;
        case FieldKind::kMinutes: header += "," + name + ".time," + name + ".minutes"; break;
        default: header += "," + name;
      }
    }
    header += ",CheckValue,verified,phone_formatted,dial_digits\r\n";
    out_.Append(header);
  }

  void Record(const ExportRecord& item) override {
    const db::BbsRecord& r = *item.record;
    char* p = out_.Room(room_);
    p = PutNumber(p, item.number);
    for (const FieldInfo& f : Fields()) {
      *p++ = ',';
      switch (f.kind) {
        case FieldKind::kText: p = PutCsvText(p, TextBytes(f, r)); break;
        case FieldKind::kSpeed: p = PutNumber(p, NumberValue(f, r)); break;
        case FieldKind::kFlag: p = Put(p, Bool(NumberValue(f, r) != 0)); break;
        case FieldKind::kDays: {
          const auto byte = static_cast<uint8_t>(NumberValue(f, r));
          p = Put(p, DayNamesJoined(byte, DayList::kSpaces));
          *p++ = ',';
          p = PutNumber(p, byte);
          break;
        }
        case FieldKind::kMinutes: {
          const auto minutes = static_cast<uint16_t>(NumberValue(f, r));
          p = PutClock(p, minutes);
          *p++ = ',';
          p = PutNumber(p, minutes);
          break;
        }
      }
    }
    *p++ = ',';
    p = PutNumber(p, r.CheckValue.Get());
    *p++ = ',';
    p = Put(p, Bool(item.verified));
    // The formatted phone and its digits hold no comma, quote or line break.
    const std::string phone = exporting::FormattedPhone(r);
    *p++ = ',';
    p = Put(p, phone);
    *p++ = ',';
    p = PutDialDigits(p, phone);
    p = Put(p, "\r\n");
    out_.Took(p);
  }

  void End() override {}

 private:
  bool bom_;
  TextBuffer& out_;
  size_t room_;  // the most that one row can take
};

}  // namespace

std::unique_ptr<ListWriter> CsvWriter(const ExportSettings& settings, TextBuffer& out) {
  return std::make_unique<Csv>(settings.Has("--bom"), out);
}

}  // namespace listtool
