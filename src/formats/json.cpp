// The list as JSON (UTF-8): {"list_date": "1996-03-01", "list_day_number": 2450144,
// "records": [...]}, one object per record: its number, every field under its name in record
// order, then CheckValue, verified, phone_formatted and dial_digits. Two spaces of indent per
// level, or all of it on one line.
//
// The layout is fixed, so every key is made once with what stands before it (the comma, the
// line break and the indent), and a record is written in one stretch of room asked for at its
// start: its texts sixteen bytes at a time, the characters that are not plain ASCII through a
// table of each code page 866 byte's escaped UTF-8 form.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bbs/phone.h"
#include "formats/field_spots.h"
#include "formats/list_values.h"
#include "formats/registry.h"
#include "formats/text_blocks.h"
#include "formats/text_buffer.h"

namespace formats {

namespace {

// Each code page 866 byte as it stands inside a JSON string: its UTF-8 form, with quotes,
// backslashes and control characters escaped ("\u001f" at the longest), in eight bytes that
// are copied whole.
struct JsonChar {
  char bytes[7];
  uint8_t length;
};
constexpr size_t kJsonCharMax = 6;

using JsonChars = std::array<JsonChar, 256>;

JsonChars MakeJsonChars() {
  std::array<JsonChar, 256> t{};
  for (size_t b = 0; b < t.size(); ++b) {
    char text[16];
    size_t n;
    switch (b) {
      case '"': n = static_cast<size_t>(std::snprintf(text, sizeof text, "\\\"")); break;
      case '\\': n = static_cast<size_t>(std::snprintf(text, sizeof text, "\\\\")); break;
      case '\b': n = static_cast<size_t>(std::snprintf(text, sizeof text, "\\b")); break;
      case '\f': n = static_cast<size_t>(std::snprintf(text, sizeof text, "\\f")); break;
      case '\n': n = static_cast<size_t>(std::snprintf(text, sizeof text, "\\n")); break;
      case '\r': n = static_cast<size_t>(std::snprintf(text, sizeof text, "\\r")); break;
      case '\t': n = static_cast<size_t>(std::snprintf(text, sizeof text, "\\t")); break;
      default:
        if (b < 0x20) {
          n = static_cast<size_t>(
              std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(b)));
        } else {
          const char c = static_cast<char>(b);
          n = static_cast<size_t>(PutCp866AsUtf8(text, std::string_view(&c, 1)) - text);
        }
    }
    std::memcpy(t[b].bytes, text, n);
    t[b].length = static_cast<uint8_t>(n);
  }
  return t;
}

// A code page 866 text as a JSON string: room for kJsonCharMax bytes a character, the quotes
// and 2 * kBlock bytes behind. The text is converted sixteen bytes at a time: a run of
// printable ASCII without a quote or a backslash is copied whole, a block of such and Russian
// letters goes through the byte shuffle where there is one, and the other characters through
// the table. The text may be read up to readable_end (not beyond it) past its end.
[[gnu::always_inline]] inline char* PutJsonText(char* p, const JsonChars& chars, std::string_view cp866,
                                                const char* readable_end, bool shuffle) {
  *p++ = '"';
  p = PutBlocks(
      p, cp866, readable_end, shuffle,
      [](Block v, unsigned in_text) { return (OddBits(v) | TrueBits((v == '"') | (v == '\\'))) & in_text; },
      [&chars](char* at, char c) {
        const JsonChar& e = chars[static_cast<unsigned char>(c)];
        std::memcpy(at, &e, sizeof e);
        return at + e.length;
      });
  *p++ = '"';
  return p;
}

// A fixed text of a record (a key with what stands before it, a bracket), copied whole.
struct Piece {
  static constexpr size_t kRoom = 32;
  char bytes[kRoom];
  size_t length;
};

Piece MakePiece(std::string_view text) {
  // Every piece of the layout is short: one that is not is a fault of this file.
  if (text.size() > Piece::kRoom) std::abort();
  Piece piece{};
  std::memcpy(piece.bytes, text.data(), text.size());
  piece.length = text.size();
  return piece;
}

// Room for Piece::kRoom bytes.
inline char* Put(char* p, const Piece& piece) {
  std::memcpy(p, piece.bytes, Piece::kRoom);
  return p + piece.length;
}

const char* Bool(bool value) { return value ? "true" : "false"; }

class Json final : public TextFileWriter {
 public:
  Json(bool compact, const OutputName& output)
      : TextFileWriter(output), compact_(compact), chars_(MakeJsonChars()), shuffle_(HasByteShuffle()) {
    // A record is written as its fields are.
    if (!FieldsAreTheSpots()) std::abort();
    // The keys of a record, each with the comma (but the first), the line break and the
    // indent before it, and the colon after it.
    const std::string space = compact ? "" : " ";
    const std::string indent = compact ? "" : "\n      ";
    const auto key = [&](const std::string& name) {
      keys_.push_back(MakePiece((keys_.empty() ? "" : ",") + indent + "\"" + name + "\":" + space));
      room_ += Piece::kRoom;
    };
    key("number");
    room_ += 20;
    for (const db::FieldInfo& f : db::Fields()) {
      key(f.name);
      switch (f.kind) {
        case db::FieldKind::kText: room_ += 2 + kJsonCharMax * f.capacity + 2 * kBlock; break;
        case db::FieldKind::kDays: room_ += 96 + 2 * Piece::kRoom; break;
        case db::FieldKind::kMinutes: room_ += 64 + 2 * Piece::kRoom; break;
        default: room_ += 20;
      }
    }
    for (const char* name : {"CheckValue", "verified", "phone_formatted", "dial_digits"}) key(name);
    room_ += 20 + 5 + 2 * (2 + 14) + 32 + 2 * Piece::kRoom;  // their values, and the braces with their indent
    days_open_ = MakePiece("{\"days\":" + space + "[");
    days_byte_ = MakePiece(std::string("],") + space + "\"byte\":" + space);
    time_open_ = MakePiece("{\"time\":" + space + "\"");
    time_minutes_ = MakePiece(std::string("\",") + space + "\"minutes\":" + space);
    record_open_ = MakePiece(compact ? "{" : "\n    {");
    record_close_ = MakePiece(compact ? "}" : "\n    }");
  }

  void Begin(const ListInfo& list) override {
    Open();
    const int32_t list_date = list.list_date;
    const std::string date = IsoDate(list_date);
    const char* space = compact_ ? "" : " ";
    const char* indent = compact_ ? "" : "\n  ";
    std::string head = std::string("{") + indent + "\"list_date\":" + space +
                       (date.empty() ? "null" : '"' + date + '"') + "," + indent +
                       "\"list_day_number\":" + space + std::to_string(list_date) + "," + indent +
                       "\"records\":" + space + "[";
    out_.Append(head);
  }

  void Record(const ListRecord& item) override {
    const db::BbsRecord& r = *item.record;
    char* const start = out_.Room(room_);
    char* p = start;
    if (records_ > 0) *p++ = ',';
    p = Put(p, record_open_);
    const Piece* key = keys_.data();
    p = Put(p, *key++);
    p = PutNumber(p, item.number);
    p = PutFields(p, r, std::make_index_sequence<kSpotCount>{});
    key += kSpotCount;
    p = Put(p, *key++);
    p = PutNumber(p, r.CheckValue.Get());
    p = Put(p, *key++);
    p = formats::Put(p, Bool(item.verified));
    // The formatted phone holds digits, spaces, brackets and dashes only: nothing to escape.
    p = Put(p, *key++);
    *p++ = '"';
    char* const phone = p;
    p = bbs::PutFormattedPhone(p, r.Phone.View());
    const std::string_view formatted(phone, static_cast<size_t>(p - phone));
    *p++ = '"';
    p = Put(p, *key++);
    *p++ = '"';
    p = PutDialDigits(p, formatted);
    *p++ = '"';
    p = Put(p, record_close_);
    out_.Commit(p);
    ++records_;
  }

  // Field I of a record with its key.
  template <size_t I>
  [[gnu::always_inline]] char* PutField(char* p, const db::BbsRecord& r) const {
    constexpr Spot spot = kSpots[I];
    const auto* at = reinterpret_cast<const uint8_t*>(&r) + spot.offset;
    p = Put(p, keys_[I + 1]);
    if constexpr (spot.kind == db::FieldKind::kText) {
      const std::string_view text(reinterpret_cast<const char*>(at + 1), at[0] < spot.capacity ? at[0] : spot.capacity);
      return PutJsonText(p, chars_, text, reinterpret_cast<const char*>(&r + 1), shuffle_);
    } else if constexpr (spot.kind == db::FieldKind::kSpeed) {
      return PutNumber(p, static_cast<int32_t>(util::ReadLittleEndian(at, 4)));
    } else if constexpr (spot.kind == db::FieldKind::kFlag) {
      return PutFlag(p, at[0]);
    } else if constexpr (spot.kind == db::FieldKind::kDays) {
      p = Put(p, days_open_);
      p = formats::Put(p, DayNamesJoined(at[0], compact_ ? DayList::kJsonCompact : DayList::kJson));
      p = Put(p, days_byte_);
      p = PutNumber(p, at[0]);
      *p++ = '}';
      return p;
    } else {
      const auto minutes = static_cast<uint16_t>(util::ReadLittleEndian(at, 2));
      p = Put(p, time_open_);
      p = PutClock(p, minutes);
      p = Put(p, time_minutes_);
      p = PutNumber(p, minutes);
      *p++ = '}';
      return p;
    }
  }
  template <size_t... I>
  char* PutFields(char* p, const db::BbsRecord& r, std::index_sequence<I...>) const {
    ((p = PutField<I>(p, r)), ...);
    return p;
  }

  void End() override {
    out_.Append(compact_ ? "]}\n" : records_ == 0 ? "]\n}\n" : "\n  ]\n}\n");
    Finish();
  }

 private:
  bool compact_;
  const JsonChars chars_;
  bool shuffle_;
  std::vector<Piece> keys_;
  size_t room_ = 0;  // the most that one record can take
  Piece days_open_, days_byte_, time_open_, time_minutes_, record_open_, record_close_;
  size_t records_ = 0;
};

}  // namespace

const Format& JsonFormat() {
  static const ListImport import{
      "json", "the JSON of 'export json' (list_date, records, every field under its name)",
      ListImportOptions(), importing::ReadJsonList,
      [](const importing::ReadPiece& read, const importing::ImportOptions& options, importing::ImportedList& out) {
        return importing::ReadJsonListInPieces(read, options, out);
      }};
  static const Format format{
      .name = "json",
      .summary =
          "JSON, UTF-8: every field of every record, the check, the formatted phone and dial "
          "digits",
      .default_name = "bbs.json",
      .example = "zalvor-db export json RODO_ZEV.DAT - | jq '.records[].Name'",
      .options = {{"--compact", util::OptionValue::kNone, "", "all of it on one line"}, kKeepGoing},
      .pass = ListPass::kStreamed,
      .writer = [](const OutputName& out,
                   const FormatOptions& options) -> std::unique_ptr<ListWriter> {
        return std::make_unique<Json>(options.Has("--compact"), out);
      },
      .import = &import,
  };
  return format;
}

}  // namespace formats
