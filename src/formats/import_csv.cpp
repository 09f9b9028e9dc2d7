// The list from CSV as the export writes it and as spreadsheets write it back: RFC 4180 quoting
// (a value in double quotes may hold the separator, line breaks and doubled quotes), lines
// ending in CR LF or LF, a byte order mark or none, and the separator of the header row: a
// comma, a semicolon (spreadsheets of the locales with a decimal comma) or a tab.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "db/crc32.h"
#include "formats/list_import.h"

namespace importing {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr const char* kDerivedColumns[] = {"number", "CheckValue", "verified", "phone_formatted", "dial_digits"};

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// What a column holds.
struct Column {
  enum Part { kWhole, kText, kNumber, kPassedOver };
  std::string name;  // as the header gives it
  const FieldInfo* field = nullptr;
  size_t index = 0;  // of the field in Fields()
  Part part = kPassedOver;
};

// The separator of the header row: the most frequent of comma, semicolon and tab outside quotes
// on its first line (a comma when there is none). ended: whether that line ends in the text.
char FindSeparator(std::string_view text, bool& ended) {
  size_t counts[3] = {0, 0, 0};
  bool quoted = false;
  ended = false;
  for (const char c : text) {
    if (c == '"') quoted = !quoted;
    else if (!quoted && (c == '\n' || c == '\r') && (ended = true)) break;
    else if (!quoted && c == ',') ++counts[0];
    else if (!quoted && c == ';') ++counts[1];
    else if (!quoted && c == '\t') ++counts[2];
  }
  const char separators[3] = {',', ';', '\t'};
  size_t best = 0;
  for (size_t i = 1; i < 3; ++i)
    if (counts[i] > counts[best]) best = i;
  return separators[best];
}

class CsvReader {
 public:
  CsvReader(std::string_view text, size_t body, const ImportOptions& options, ImportedList& out)
      : text_(text), pos_(body), options_(options), out_(out), fit_(options.cut ? TextFit::kCut : TextFit::kRefuse) {
    bool ended;
    separator_ = FindSeparator(text_.substr(pos_), ended);
  }

  void Read() {
    if (!NextRow()) return;
    if (!Header()) return;
    // Enough room for the records that a file of this size can hold, made once.
    out_.Reserve(std::min<size_t>(db::kMaxRecords, text_.size() / 256 + 1));
    Rows();
  }

  // Read a piece at a time (ReadCsvListInPieces): each piece of the file from where the last
  // one's rows ended, up to a line break, or to the end of the file where last. False at a
  // fault, which only marks the reading as broken: the file is then read whole to name it.
  // taken: where the rows that the piece holds whole end (a row it cut starts there).
  bool Piece(std::string_view text, size_t at, bool last, size_t& taken) {
    in_pieces_ = true;
    text_ = text;
    pos_ = at;
    more_ = !last;
    cut_short_ = false;
    if (columns_.empty()) {
      // The header's first line whole, as the whole text gives it, for its separator.
      bool ended;
      separator_ = FindSeparator(text_.substr(pos_), ended);
      if (!ended && more_) cut_short_ = true;
      if (cut_short_ || !NextRow()) {
        taken = at;
        return cut_short_;
      }
      if (!Header()) return false;
      out_.Reserve(std::min<size_t>(db::kMaxRecords, text_.size() / 256 + 1));
    }
    Rows();
    taken = cut_short_ ? row_start_ : text_.size();
    return !broken_;
  }

 private:
  void Rows() {
    const size_t width = columns_.size();
    for (;;) {
      if (in_pieces_ && QuickRow()) continue;
      if (!NextRow()) break;
      ++row_;
      if (cells_.size() == 1 && cells_[0].size() == 0) {  // a blank line
        ++out_.passed_over;
        continue;
      }
      if (cells_.size() != width) {
        FaultAt(row_start_, "row " + std::to_string(row_),
                std::to_string(cells_.size()) + (cells_.size() == 1 ? " cell" : " cells") + ", but the header has " +
                    std::to_string(width) + " columns");
        continue;
      }
      bool blank = true;
      for (const std::string_view c : cells_) blank = blank && c.empty();
      if (blank) {  // a spreadsheet's empty row: separators only
        ++out_.passed_over;
        continue;
      }
      if (out_.Count() == db::kMaxRecords) {
        FaultAt(row_start_, "row " + std::to_string(row_),
                "more than " + std::to_string(db::kMaxRecords) + " records, all that a list holds");
        return;
      }
      Record();
    }
  }

  // The row at pos_ read and stored in one pass, each cell into its field as its end is found,
  // where it has the forms the export writes: as many cells as columns, no fault, not blank,
  // ending in a line break within the text. False, with nothing changed, where it has anything
  // else: the row is then read by NextRow and Record, which name its faults.
  bool QuickRow() {
    if (stopped_ || out_.Count() == db::kMaxRecords) return false;
    const char* const begin = text_.data() + pos_;
    const char* const end = text_.data() + text_.size();
    const char* p = begin;
    db::BbsRecord& record = out_.NewRecord();
    bool filled = false;  // a cell that is not empty
    const size_t width = columns_.size();
    for (size_t i = 0; i < width; ++i) {
      const Column& c = columns_[i];
      const bool quoted = p != end && *p == '"';
      const char* const cell = p;
      if (c.field != nullptr && c.part != Column::kPassedOver && c.field->kind == FieldKind::kText) {
        p = StoreCsvCell(*c.field, p + quoted, end, separator_, quoted, record);
        if (p == nullptr) return Undo();
        // Two quotes alone are an empty cell.
        filled = filled || p - cell > (quoted ? 2 : 0);
      } else {
        std::string_view value;
        if (!CellAt(p, end, quoted, value)) return Undo();
        filled = filled || !value.empty();
        if (c.field != nullptr && c.part != Column::kPassedOver && !QuickValue(c, value, record)) return Undo();
      }
      // What ends the cell: a separator before the next one, a line break after the last.
      if (p == end) return Undo();
      if (i + 1 < width) {
        if (*p++ != separator_) return Undo();
      } else if (*p == '\r' && end - p >= 2) {
        p += p[1] == '\n' ? 2 : 1;
      } else if (*p == '\n') {
        ++p;
      } else {
        return Undo();
      }
    }
    if (!filled) return Undo();
    for (const size_t k : two_parts_) {
      if (!texts_[k] && !numbers_[k]) continue;
      const FieldInfo& f = Fields()[k];
      const bool stored = (f.kind == FieldKind::kMinutes ? StoreHours(f, texts_[k], numbers_[k], record)
                                                         : StoreDays(f, texts_[k], numbers_[k], record))
                              .empty();
      texts_[k].reset();
      numbers_[k].reset();
      if (!stored) return Undo();
    }
    db::SealRecord(record);
    ++row_;
    row_start_ = pos_;
    pos_ = static_cast<size_t>(p - text_.data());
    out_.RecordDone();
    return true;
  }

  // A quick row given up: its record and the parts it gathered are gone.
  bool Undo() {
    out_.records.pop_back();
    for (const size_t k : two_parts_) {
      texts_[k].reset();
      numbers_[k].reset();
    }
    return false;
  }

  // The cell at p, up to what ends it: its text as NextRow gives it (a quoted one without a
  // doubled quote). False where it is not so, or the text ends first.
  bool CellAt(const char*& p, const char* end, bool quoted, std::string_view& value) const {
    if (!quoted) {
      const size_t at = static_cast<size_t>(p - text_.data()), cell_end = CellEnd(at);
      value = text_.substr(at, cell_end - at);
      p = text_.data() + cell_end;
      return true;
    }
    const void* q = std::memchr(p + 1, '"', static_cast<size_t>(end - p - 1));
    if (q == nullptr) return false;
    const char* const close = static_cast<const char*>(q);
    if (close + 1 == end || close[1] == '"') return false;
    value = std::string_view(p + 1, static_cast<size_t>(close - p - 1));
    p = close + 1;
    return true;
  }

  // A value of a column of no text stored as Record stores it; false at a fault.
  bool QuickValue(const Column& c, std::string_view cell, db::BbsRecord& record) {
    const FieldInfo& f = *c.field;
    // Empty or blank: zero, as when the column is left out.
    if (cell.empty() || ((cell.front() == ' ' || cell.front() == '\t') && db::TrimBlanks(cell).empty())) return true;
    if (f.kind == FieldKind::kFlag) {
      // The export's words, else every word a flag may be.
      if (cell == "false" || cell == "true") {
        reinterpret_cast<uint8_t*>(&record)[f.offset] = cell[0] == 't';
        return true;
      }
      return StoreFlagWord(f, cell, record).empty();
    }
    if (c.part == Column::kText) {
      texts_[c.index] = cell;
      return true;
    }
    const std::optional<int64_t> n = Digits(cell);
    if (f.kind == FieldKind::kSpeed) return n && StoreNumber(f, *n, record).empty();
    if (c.part == Column::kNumber && !n) return false;
    if (c.part == Column::kNumber || (c.part == Column::kWhole && n)) numbers_[c.index] = *n;
    else texts_[c.index] = cell;
    return true;
  }

  // ParseInteger, with the plain digits that the export writes read without its trimming.
  static std::optional<int64_t> Digits(std::string_view cell) {
    if (cell.size() > 9) return ParseInteger(cell);
    int64_t v = 0;
    for (const char d : cell) {
      if (d < '0' || d > '9') return ParseInteger(cell);
      v = v * 10 + (d - '0');
    }
    return v;
  }

  // The piece ends inside the row (read in pieces, before the end of the file): it is read
  // again from its start with the next piece.
  bool CutShort() {
    cut_short_ = true;
    return false;
  }

  // Reads the next row into cells_; false at the end of the text or at a fault that ends it.
  bool NextRow() {
    if (stopped_) return false;
    if (pos_ >= text_.size()) {
      row_start_ = pos_;
      return more_ ? CutShort() : false;
    }
    cells_.clear();
    starts_.clear();
    row_start_ = pos_;
    size_t unquoted = 0;
    for (;;) {
      const size_t start = pos_;
      starts_.push_back(start);
      if (pos_ < text_.size() && text_[pos_] == '"') {
        size_t at = pos_ + 1;
        bool doubled = false;
        for (;;) {
          const void* q = std::memchr(text_.data() + at, '"', text_.size() - at);
          if (q == nullptr) {
            if (more_) return CutShort();
            FaultAt(start, Where(cells_.size()), "a quote opened here is never closed");
            stopped_ = true;
            return false;
          }
          at = static_cast<size_t>(static_cast<const char*>(q) - text_.data());
          if (at + 1 < text_.size() && text_[at + 1] == '"') {
            doubled = true;
            at += 2;
            continue;
          }
          break;
        }
        const std::string_view inside = text_.substr(pos_ + 1, at - pos_ - 1);
        pos_ = at + 1;
        if (!doubled) {
          cells_.push_back(inside);
        } else {
          if (unquoted >= scratch_.size()) scratch_.emplace_back();
          std::string& s = scratch_[unquoted++];
          s.clear();
          for (size_t i = 0; i < inside.size(); ++i) {
            s += inside[i];
            if (inside[i] == '"') ++i;
          }
          cells_.push_back(s);
        }
        if (pos_ < text_.size() && text_[pos_] != separator_ && text_[pos_] != '\r' && text_[pos_] != '\n') {
          FaultAt(pos_, Where(cells_.size() - 1), "text after the closing quote (a quote inside a value is doubled)");
          stopped_ = true;
          return false;
        }
      } else {
        const size_t end = CellEnd(pos_);
        cells_.push_back(text_.substr(pos_, end - pos_));
        pos_ = end;
      }
      if (pos_ >= text_.size()) return more_ ? CutShort() : true;
      const char c = text_[pos_++];
      if (c == separator_) continue;
      if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
      return true;
    }
  }

  // The end of an unquoted cell from `at`: the next separator or line end, or the end of the
  // text. Sixteen or eight bytes are looked at a time: a byte of a word equal to one of those three is
  // found as a zero byte of the word xor'ed with it (the lowest such byte is always the first).
  size_t CellEnd(size_t at) const {
    const char* const data = text_.data();
    const size_t size = text_.size();
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    const uint64_t separators = kOnes * static_cast<unsigned char>(separator_), lfs = kOnes * '\n', crs = kOnes * '\r';
    const auto zero_bytes = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
#if defined(__SSE2__)
    // Sixteen at a time where the processor compares them at once.
    const __m128i separator = _mm_set1_epi8(separator_), lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; at + 16 <= size; at += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, separator), _mm_cmpeq_epi8(x, lf)),
                                         _mm_cmpeq_epi8(x, cr));
      if (const int bits = _mm_movemask_epi8(found); bits != 0) return at + static_cast<size_t>(std::countr_zero(unsigned(bits)));
    }
#endif
    for (uint64_t w; at + 8 <= size; at += 8) {
      std::memcpy(&w, data + at, 8);  // little-endian: the lowest byte is the first
      const uint64_t found = zero_bytes(w ^ separators) | zero_bytes(w ^ lfs) | zero_bytes(w ^ crs);
      if (found != 0) return at + static_cast<size_t>(std::countr_zero(found) / 8);
    }
    while (at < size && data[at] != separator_ && data[at] != '\n' && data[at] != '\r') ++at;
    return at;
  }

  std::string Where(size_t cell) const {
    std::string w = "row " + std::to_string(row_ + 1);
    if (cell < columns_.size()) w += ", column " + columns_[cell].name;
    else if (row_ == 0) w += ", column " + std::to_string(cell + 1);
    return w;
  }

  void FaultAt(size_t offset, const std::string& where, std::string what) {
    if (in_pieces_) {
      broken_ = stopped_ = true;
      return;
    }
    if (!out_.KeepsErrors()) {
      ++out_.error_count;
      return;
    }
    const TextPlace place = PlaceOf(text_, offset);
    out_.Fail({place.line, place.column, where, std::move(what)});
  }

  bool Header() {
    row_ = 1;
    static_assert(kMaxFields >= 31);
    for (size_t k = 0; k < Fields().size() && k < kMaxFields; ++k)
      if (Fields()[k].kind == FieldKind::kDays || Fields()[k].kind == FieldKind::kMinutes) two_parts_.push_back(k);
    std::vector<bool> taken(Fields().size() * 2, false);
    for (size_t i = 0; i < cells_.size(); ++i) {
      Column c;
      c.name = std::string(db::TrimBlanks(cells_[i]));
      std::string_view base = c.name, part;
      if (const size_t dot = base.find('.'); dot != std::string_view::npos) {
        part = base.substr(dot + 1);
        base = base.substr(0, dot);
      }
      bool derived = false;
      for (const char* d : kDerivedColumns) derived = derived || SameName(c.name, d);
      const FieldInfo* f = derived ? nullptr : db::FindField(base);
      if (f != nullptr) {
        c.field = f;
        c.index = static_cast<size_t>(f - Fields().data());
        const bool two = f->kind == FieldKind::kDays || f->kind == FieldKind::kMinutes;
        if (part.empty() && base.size() == c.name.size()) c.part = Column::kWhole;
        else if (two && SameName(part, f->kind == FieldKind::kDays ? "days" : "time")) c.part = Column::kText;
        else if (two && SameName(part, f->kind == FieldKind::kDays ? "byte" : "minutes")) c.part = Column::kNumber;
        else c.field = nullptr;
      }
      if (derived) {
        c.part = Column::kPassedOver;
      } else if (c.field == nullptr) {
        if (options_.ignore_unknown) {
          ++out_.passed_over;
        } else {
          FaultAt(starts_[i], "row 1, column " + std::to_string(i + 1),
                  "'" + c.name + "' names no field of a BBS (--ignore-unknown passes the column over)");
        }
      } else {
        // A whole value and either of its parts, or a part twice, would say it twice.
        const size_t slot = c.index * 2 + (c.part == Column::kNumber ? 1 : 0);
        const bool twice = c.part == Column::kWhole ? taken[c.index * 2] || taken[c.index * 2 + 1] : taken[slot];
        if (twice) {
          FaultAt(starts_[i], "row 1, column " + c.name, "a second column of the field " + std::string(c.field->name));
        }
        if (c.part == Column::kWhole) taken[c.index * 2] = taken[c.index * 2 + 1] = true;
        else taken[slot] = true;
      }
      columns_.push_back(std::move(c));
    }
    return !out_.Failed();
  }

  void Record() {
    db::BbsRecord& record = out_.NewRecord();
    // The two parts of the days and the hours, gathered before they are stored; only the
    // entries of the fields of two parts are ever set, and they are cleared below.
    std::array<std::optional<std::string_view>, kMaxFields>& texts = texts_;
    std::array<std::optional<int64_t>, kMaxFields>& numbers = numbers_;
    std::array<size_t, kMaxFields>& placed = placed_;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const Column& c = columns_[i];
      if (c.field == nullptr || c.part == Column::kPassedOver) continue;
      const FieldInfo& f = *c.field;
      const std::string_view cell = cells_[i];
      std::string fault;
      if (f.kind == FieldKind::kText) {
        size_t replaced = 0;
        fault = StoreText(f, cell, record, fit_, out_.cut, replaced);
      } else if (db::TrimBlanks(cell).empty()) {
        continue;  // empty or zero, as when the column is left out
      } else if (f.kind == FieldKind::kSpeed) {
        const auto n = ParseInteger(cell);
        fault = n ? StoreNumber(f, *n, record) : "bad number '" + std::string(cell) + "' (a whole number)";
      } else if (f.kind == FieldKind::kFlag) {
        fault = StoreFlagWord(f, cell, record);
      } else {
        placed[c.index] = starts_[i];
        const auto n = ParseInteger(cell);
        if (c.part == Column::kNumber && !n) {
          fault = "bad number '" + std::string(cell) + "' (a whole number)";
        } else if (c.part == Column::kNumber || (c.part == Column::kWhole && n)) {
          numbers[c.index] = *n;
        } else {
          texts[c.index] = cell;
        }
      }
      if (!fault.empty()) FaultAt(starts_[i], "row " + std::to_string(row_) + ", column " + c.name, fault);
    }
    for (const size_t k : two_parts_) {
      if (!texts[k] && !numbers[k]) continue;
      const FieldInfo& f = Fields()[k];
      const std::string fault = f.kind == FieldKind::kDays ? StoreDays(f, texts[k], numbers[k], record)
                                                           : StoreHours(f, texts[k], numbers[k], record);
      if (!fault.empty()) FaultAt(placed[k], "row " + std::to_string(row_) + ", column " + f.name, fault);
      texts[k].reset();
      numbers[k].reset();
    }
    if (broken_) {
      out_.records.pop_back();
      return;
    }
    db::SealRecord(record);
    out_.RecordDone();
  }

  std::string_view text_;
  size_t pos_;
  const ImportOptions& options_;
  ImportedList& out_;
  TextFit fit_;
  char separator_ = ',';
  bool stopped_ = false;
  bool in_pieces_ = false;
  bool more_ = false;       // in pieces: the file goes on after the text
  bool cut_short_ = false;  // in pieces: the text ends inside the row read last
  bool broken_ = false;     // in pieces: a fault was met
  size_t row_ = 0;        // the number of the row read last (the header is row 1)
  size_t row_start_ = 0;  // its offset
  static constexpr size_t kMaxFields = 32;
  std::array<std::optional<std::string_view>, kMaxFields> texts_{};
  std::array<std::optional<int64_t>, kMaxFields> numbers_{};
  std::array<size_t, kMaxFields> placed_{};
  std::vector<size_t> two_parts_;  // the fields of two parts, by their index
  std::vector<Column> columns_;
  std::vector<std::string_view> cells_;
  std::vector<size_t> starts_;  // the offset of each cell
  std::deque<std::string> scratch_;  // the quoted cells with doubled quotes, undoubled
};

bool IsUtf16(std::string_view text) { return text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF"; }
size_t BodyStart(std::string_view text) { return text.substr(0, kBom.size()) == kBom ? kBom.size() : 0; }
bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

void ReadCsvList(std::string_view text, const ImportOptions& options, ImportedList& out) {
  const size_t body = BodyStart(text);
  if (IsUtf16(text)) return out.Fail({1, 1, "row 1", "UTF-16, not UTF-8 (save the sheet as \"CSV UTF-8\")"});
  if (IsBlank(text.substr(body))) return out.Fail({1, 1, "", "an empty file: no header row"});
  CsvReader(text, body, options, out).Read();
}

bool ReadCsvListInPieces(const ReadPiece& read, const ImportOptions& options, ImportedList& out, size_t piece) {
  piece = std::max<size_t>(piece, 1);
  CsvReader reader(std::string_view(), 0, options, out);
  std::string buffer;
  size_t from = 0, filled = 0;
  bool first = true, ended = false, blank = true;
  for (size_t want = piece;;) {
    // What the last piece left goes to the front, and more is read after it.
    std::memmove(buffer.data(), buffer.data() + from, filled - from);
    filled -= from;
    from = 0;
    if (buffer.size() < want) buffer.resize(std::max(2 * buffer.size(), want));
    while (filled < want && !ended) {
      const int64_t n = read(buffer.data() + filled, buffer.size() - filled);
      if (n < 0) return false;
      ended = n == 0;
      filled += static_cast<size_t>(n);
    }
    size_t end = filled;
    if (!ended) {
      // The piece ends after its last line break; a longer line than a piece is read whole.
      const void* nl = memrchr(buffer.data(), '\n', filled);
      if (nl == nullptr) {
        if (filled >= kPieceSize) return false;
        want *= 2;
        continue;
      }
      end = static_cast<size_t>(static_cast<const char*>(nl) - buffer.data()) + 1;
    }
    const std::string_view text(buffer.data(), end);
    size_t at = 0;
    if (first) {
      if (IsUtf16(text)) return false;  // named by the file read whole, as a file of blanks only
      at = BodyStart(text);
      first = false;
    }
    blank = blank && IsBlank(text.substr(at));
    size_t taken = 0;
    if (!reader.Piece(text, at, ended, taken)) return false;
    if (ended) return !blank;
    // No whole row in the piece: a larger one.
    want = taken == 0 ? 2 * want : piece;
    from = taken;
  }
}

}  // namespace importing
