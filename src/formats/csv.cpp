// The list as CSV (RFC 4180, UTF-8, lines ending in CR LF): a header row, then one row per
// record with the values of the JSON export. A value of two parts has two columns, named as
// the JSON's path to them (WorkDays.days and WorkDays.byte, WorkStart.time and
// WorkStart.minutes); the day names are joined by spaces. A value holding a comma, a double
// quote or a line break is quoted, its quotes doubled; only texts can hold them. The other
// control characters are written as their pictures (␀ … ␟, ␡), never as raw bytes.
#include <array>
#include <cstdint>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

// The control characters that CSV cannot carry as they are (all but the tab and the line
// breaks, which a quoted value holds): written as the Unicode pictures of control characters,
// ␀ to ␟ and ␡, which the import reads back as the bytes they stand for.
constexpr bool IsControlPictured(uint8_t b) {
  return (b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F;
}

// What a character asks of a CSV value: quotes around it (a comma, a double quote or a line
// break), and its quotes doubled (a double quote).
enum : uint8_t { kQuoted = 1, kDoubled = 2 };

// Each code page 866 byte as a CSV character: its UTF-8 bytes (at most three) and, in the
// fourth byte, their count in the low two bits and what the character asks of the value
// above them. The four bytes are copied whole; the fourth is overwritten by what follows.
struct CsvChar {
  char bytes[3];
  uint8_t meta;
};
constexpr unsigned kLengthBits = 3, kNeedsShift = 2;

const std::array<CsvChar, 256>& CsvChars() {
  static const std::array<CsvChar, 256> table = [] {
    std::array<CsvChar, 256> t{};
    for (size_t b = 0; b < t.size(); ++b) {
      char text[4];
      const char c = static_cast<char>(b);
      auto n = static_cast<uint8_t>(PutCp866AsUtf8(text, std::string_view(&c, 1)) - text);
      if (IsControlPictured(static_cast<uint8_t>(b))) {
        // A control character as its picture (U+2400 + b, DEL U+2421): E2 90 80 + b.
        const unsigned picture = b == 0x7F ? 0x21 : static_cast<unsigned>(b);
        text[0] = '\xE2';
        text[1] = static_cast<char>(0x90);
        text[2] = static_cast<char>(0x80 + picture);
        n = 3;
      }
      std::memcpy(t[b].bytes, text, n);
      uint8_t needs = 0;
      if (b == ',' || b == '\r' || b == '\n') needs = kQuoted;
      if (b == '"') needs = kQuoted | kDoubled;
      t[b].meta = static_cast<uint8_t>(n | needs << kNeedsShift);
    }
    return t;
  }();
  return table;
}

// The commas and double quotes of a block, which are copied as they are but ask for quotes.
inline unsigned QuotingBits(Block v) { return TrueBits((v == ',') | (v == '"')); }

// A code page 866 text as a CSV value of its UTF-8 form: room for three bytes a character,
// one more for each double quote, the quotes and sixteen bytes behind. The text is converted
// as it is scanned, sixteen bytes at a time: a run of printable ASCII is copied whole (a comma
// or a double quote in it marks the value for its quotes), the other characters go through the
// table. The text may be read up to readable_end (not beyond
// it) past its end. One that turns out to need quotes is moved on by one byte between them,
// and the rare one with a double quote in it is written again over it, its quotes doubled.
[[gnu::always_inline]] inline char* PutCsvText(char* p, std::string_view cp866, const char* readable_end,
                                               const std::array<CsvChar, 256>& chars, bool shuffle) {
  char* const start = p;
  unsigned needs = 0;
  p = PutBlocks(
      p, cp866, readable_end, shuffle,
      [&needs](Block v, unsigned in_text) {
        if (QuotingBits(v) & in_text) {
          needs |= kQuoted << kNeedsShift;
          if (TrueBits(v == '"') & in_text) needs |= kDoubled << kNeedsShift;
        }
        return OddBits(v) & in_text;
      },
      [&](char* at, char c) {
        const CsvChar& e = chars[static_cast<unsigned char>(c)];
        std::memcpy(at, &e, sizeof e);
        needs |= e.meta;
        return at + (e.meta & kLengthBits);
      });
  needs >>= kNeedsShift;
  if (needs == 0) return p;
  if (!(needs & kDoubled)) {
    std::memmove(start + 1, start, static_cast<size_t>(p - start));
    *start = '"';
    p[1] = '"';
    return p + 2;
  }
  p = start;
  *p++ = '"';
  for (const char c : cp866) {
    if (c == '"') *p++ = '"';
    const CsvChar& e = chars[static_cast<unsigned char>(c)];
    std::memcpy(p, &e, sizeof e);
    p += e.meta & kLengthBits;
  }
  *p++ = '"';
  return p;
}

// What converts a row's texts.
struct TextConversion {
  const std::array<CsvChar, 256>& chars;
  bool shuffle;
};

// Field I of a record behind a comma.
template <size_t I>
[[gnu::always_inline]] inline char* PutField(char* p, const db::BbsRecord& r, const TextConversion& texts) {
  constexpr Spot spot = kSpots[I];
  const auto* at = reinterpret_cast<const uint8_t*>(&r) + spot.offset;
  *p++ = ',';
  if constexpr (spot.kind == db::FieldKind::kText) {
    const std::string_view text(reinterpret_cast<const char*>(at + 1), at[0] < spot.capacity ? at[0] : spot.capacity);
    return PutCsvText(p, text, reinterpret_cast<const char*>(&r + 1), texts.chars, texts.shuffle);
  } else if constexpr (spot.kind == db::FieldKind::kSpeed) {
    return PutNumber(p, static_cast<int32_t>(util::ReadLittleEndian(at, 4)));
  } else if constexpr (spot.kind == db::FieldKind::kFlag) {
    return PutFlag(p, at[0]);
  } else if constexpr (spot.kind == db::FieldKind::kDays) {
    p = Put(p, DayNamesJoined(at[0], DayList::kSpaces));
    *p++ = ',';
    return PutNumber(p, at[0]);
  } else {
    const auto minutes = static_cast<uint16_t>(util::ReadLittleEndian(at, 2));
    p = PutClock(p, minutes);
    *p++ = ',';
    return PutNumber(p, minutes);
  }
}

template <size_t... I>
char* PutFields(char* p, const db::BbsRecord& r, std::index_sequence<I...>) {
  const TextConversion texts{CsvChars(), HasByteShuffle()};
  ((p = PutField<I>(p, r, texts)), ...);
  return p;
}

const char* Bool(bool value) { return value ? "true" : "false"; }

class Csv final : public TextFileWriter {
 public:
  Csv(bool bom, const OutputName& name) : TextFileWriter(name), bom_(bom) {
    room_ = 20;
    for (const db::FieldInfo& f : db::Fields())
      room_ += 1 + (f.kind == db::FieldKind::kText ? 4 * f.capacity + 3 + 2 * kBlock : 64);
    room_ += 4 * 24 + 2 * 14 + 2;
    // A row is made as the fields are.
    if (!FieldsAreTheSpots()) std::abort();
  }

  void Begin(const ListInfo&) override {
    Open();
    std::string header = bom_ ? "\xEF\xBB\xBFnumber" : "number";  // a byte order mark first
    for (const db::FieldInfo& f : db::Fields()) {
      const std::string name = f.name;
      switch (f.kind) {
        case db::FieldKind::kDays: header += "," + name + ".days," + name + ".byte"; break;
        case db::FieldKind::kMinutes: header += "," + name + ".time," + name + ".minutes"; break;
        default: header += "," + name;
      }
    }
    header += ",CheckValue,verified,phone_formatted,dial_digits\r\n";
    out_.Append(header);
  }

  void Record(const ListRecord& item) override {
    const db::BbsRecord& r = *item.record;
    char* p = out_.Room(room_);
    p = PutNumber(p, item.number);
    p = PutFields(p, r, std::make_index_sequence<std::size(kSpots)>{});
    *p++ = ',';
    p = PutNumber(p, r.CheckValue.Get());
    *p++ = ',';
    p = Put(p, Bool(item.verified));
    // The formatted phone and its digits hold no comma, quote or line break.
    *p++ = ',';
    char* const phone = p;
    p = bbs::PutFormattedPhone(p, r.Phone.View());
    const std::string_view formatted(phone, static_cast<size_t>(p - phone));
    *p++ = ',';
    p = PutDialDigits(p, formatted);
    p = Put(p, "\r\n");
    out_.Commit(p);
  }

  void End() override { Finish(); }

 private:
  bool bom_;
  size_t room_;  // the most that one row can take
};

}  // namespace

const Format& CsvFormat() {
  static const ListImport import{
      "csv",
      "the CSV of 'export csv', as a spreadsheet writes it back (',' ';' or tab, BOM, CR LF)",
      ListImportOptions(),
      [](std::string& text, const importing::ImportOptions& options, importing::ImportedList& out) {
        importing::ReadCsvList(text, options, out);
      },
      [](const importing::ReadPiece& read, const importing::ImportOptions& options, importing::ImportedList& out) {
        return importing::ReadCsvListInPieces(read, options, out);
      }};
  static const Format format{
      .name = "csv",
      .summary = "CSV (RFC 4180), UTF-8: a header row, then one row per record",
      .default_name = "bbs.csv",
      .example = "zalvor-db export csv RODO_ZEV.DAT bbs.csv --bom",
      .options = {{"--bom", util::OptionValue::kNone, "",
                   "start with a byte order mark, for spreadsheets that want one"},
                  kKeepGoing},
      .pass = ListPass::kStreamed,
      .writer = [](const OutputName& out,
                   const FormatOptions& options) -> std::unique_ptr<ListWriter> {
        return std::make_unique<Csv>(options.Has("--bom"), out);
      },
      .import = &import,
  };
  return format;
}

}  // namespace formats
