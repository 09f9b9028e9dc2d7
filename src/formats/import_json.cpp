// The list from JSON, through simdjson's On-Demand parser: the document is walked once, in its
// order, and each value stored into its record as it is met; a fault names its line, its
// column and the path of keys to it (records[2].WorkStart.minutes). A file read in pieces has
// its records read from its bytes by a scanner of their plain forms, which leaves anything
// else (and every fault) to the parser.
#include <simdjson.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "db/crc32.h"
#include "formats/list_import.h"

namespace importing {

namespace {

namespace od = simdjson::ondemand;
using simdjson::error_code;

// The keys of a record that name no field: what the export derives, read and passed over.
constexpr const char* kDerivedKeys[] = {"number", "CheckValue", "verified", "phone_formatted", "dial_digits"};
constexpr size_t kDerived = sizeof kDerivedKeys / sizeof kDerivedKeys[0];

// The key of a record: a field's index, or kFieldsEnd + the derived key's index.
const std::unordered_map<std::string_view, size_t>& RecordKeys() {
  static const std::unordered_map<std::string_view, size_t> keys = [] {
    std::unordered_map<std::string_view, size_t> k;
    for (size_t i = 0; i < Fields().size(); ++i) k.emplace(Fields()[i].name, i);
    for (size_t i = 0; i < kDerived; ++i) k.emplace(kDerivedKeys[i], Fields().size() + i);
    return k;
  }();
  return keys;
}

// Up to 32 bytes as they stand in a file, compared with the bytes at a place in four words
// (the place has that many bytes after it, the parser's padding among them).
struct Pattern {
  uint64_t word[4] = {}, mask[4] = {};
  size_t length = 0;

  explicit Pattern(std::string_view bytes) : length(bytes.size()) {
    for (size_t i = 0; i < bytes.size() && i < 32; ++i) {
      word[i / 8] |= uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * (i % 8));
      mask[i / 8] |= uint64_t{0xFF} << (8 * (i % 8));
    }
    if (bytes.size() > 32) mask[0] = 0, word[0] = 1;  // never matches: the long way
  }
  bool Matches(const char* at) const {
    uint64_t differ = 0;
    for (int i = 0; i < 4; ++i) {
      uint64_t w;
      std::memcpy(&w, at + 8 * i, 8);
      differ |= (w ^ word[i]) & mask[i];
    }
    return differ == 0;
  }
};

// The keys of a record in the order the export writes them, with their RecordKeys() numbers,
// and the bytes of each with its closing quote; and those with what the export writes before
// and after the key (the comma, the line break and the indent; the colon and a blank).
struct KeyAt {
  std::string_view name;
  size_t key;
  Pattern quoted, lead;

  // Whether the key whose bytes start at raw is this one.
  bool Matches(const char* raw) const { return quoted.Matches(raw); }
};
const std::vector<KeyAt>& KeyOrder() {
  static const std::vector<KeyAt> order = [] {
    std::vector<KeyAt> o;
    const auto add = [&](std::string_view name) {
      o.push_back({name, RecordKeys().at(name), Pattern(std::string(name) + '"'),
                   Pattern(",\n      \"" + std::string(name) + "\": ")});
    };
    add(kDerivedKeys[0]);
    for (const FieldInfo& f : Fields()) add(f.name);
    for (size_t i = 1; i < kDerived; ++i) add(kDerivedKeys[i]);
    return o;
  }();
  return order;
}
size_t OrderOf(size_t key) {
  const std::vector<KeyAt>& order = KeyOrder();
  for (size_t i = 0; i < order.size(); ++i)
    if (order[i].key == key) return i;
  return order.size();
}

const char* TypeName(od::json_type t) {
  switch (t) {
    case od::json_type::array: return "an array";
    case od::json_type::object: return "an object";
    case od::json_type::number: return "a number";
    case od::json_type::string: return "a string";
    case od::json_type::boolean: return "true or false";
    case od::json_type::null: return "null";
  }
  return "a value";
}

// What the parser's fault means to the person who wrote the file.
std::string SyntaxText(error_code e) {
  switch (e) {
    case simdjson::EMPTY: return "an empty file: no JSON document";
    case simdjson::UNCLOSED_STRING: return "not valid JSON: a string without its closing quote";
    case simdjson::UNESCAPED_CHARS: return "not valid JSON: a control character inside a string (write it as \\u00XX)";
    case simdjson::STRING_ERROR: return "not valid JSON: a bad escape in a string";
    case simdjson::NUMBER_ERROR: return "not valid JSON: a bad number";
    case simdjson::T_ATOM_ERROR:
    case simdjson::F_ATOM_ERROR:
    case simdjson::N_ATOM_ERROR: return "not valid JSON: a bad word (JSON knows true, false and null)";
    case simdjson::DEPTH_ERROR: return "not valid JSON: nested too deep";
    case simdjson::INCOMPLETE_ARRAY_OR_OBJECT: return "not valid JSON: the document ends inside an array or object";
    case simdjson::TRAILING_CONTENT: return "not valid JSON: more text after the document";
    case simdjson::TAPE_ERROR: return "not valid JSON: a comma, a colon, a brace or a bracket missing or too many";
    case simdjson::CAPACITY: return "larger than the JSON parser can take";
    case simdjson::MEMALLOC: return "out of memory";
    default: return std::string("not valid JSON (") + simdjson::error_message(e) + ")";
  }
}

// Where a value stands, as its key path: made into a text only when a fault names it.
struct Where {
  Where(std::string whole) : whole_(std::move(whole)) {}
  Where(const char* whole) : literal_(whole) {}
  Where(size_t index, const char* key, std::string_view part) : index_(index), key_(key), part_(part) {}
  std::string Text() const {
    if (literal_ != nullptr) return literal_;
    if (key_ == nullptr) return whole_;
    std::string p = "records[" + std::to_string(index_) + "]";
    if (*key_) p += std::string(".") + key_;
    if (!part_.empty()) p += "." + std::string(part_);
    return p;
  }

 private:
  std::string whole_;
  const char* literal_ = nullptr;
  size_t index_ = 0;
  const char* key_ = nullptr;  // none: the whole path is whole_
  std::string_view part_;
};

class JsonReader {
 public:
  JsonReader(std::string_view text, const ImportOptions& options, ImportedList& out)
      : text_(text), options_(options), out_(out), fit_(options.cut ? TextFit::kCut : TextFit::kRefuse) {}

  // What the root object has said so far.
  struct Root {
    std::optional<int32_t> date, day_number;
    bool have_records = false;
  };

  void Read(od::document& doc) {
    od::object root;
    if (error_code e = doc.get_object().get(root)) {
      od::json_type type;
      if (e == simdjson::INCORRECT_TYPE && !doc.type().get(type))
        return Fault(text_.data(), "", std::string("the document is ") + TypeName(type) +
                                           ", not an object with \"list_date\" and \"records\"");
      return Syntax(e, doc, "");
    }
    Root r;
    for (auto item : root) {
      od::field field;
      if (error_code e = std::move(item).get(field)) return Syntax(e, doc, "");
      const char* key_at = field.key().raw() - 1;
      std::string_view key;
      if (error_code e = field.unescaped_key().get(key)) return Syntax(e, doc, "");
      if (!RootKey(doc, key, key_at, field.value(), r)) return;
    }
    // A document wholly read leaves no place to stand on.
    if (const char* rest = nullptr; !doc.current_location().get(rest))
      return Fault(rest, "", SyntaxText(simdjson::TRAILING_CONTENT));
    if (!r.have_records) Fault(text_.data(), "", "no \"records\": not a list");
    Finish(r);
  }

  // One key of the root object with its value; false after a fault that ends the reading.
  bool RootKey(od::document& doc, std::string_view key, const char* key_at, od::value value, Root& r) {
    const std::string path(key);
    if (key == "records") {
      r.have_records = true;
      return ReadRecords(doc, value);
    }
    if (key == "list_date") return ReadDate(doc, value, r.date);
    if (key == "list_day_number") {
      int64_t n = 0;
      if (!Integer(doc, value, path, n)) return false;
      if (n < INT32_MIN || n > INT32_MAX) Fault(At(value), path, std::to_string(n) + " is out of range (32 bits)");
      else r.day_number = static_cast<int32_t>(n);
      return true;
    }
    if (options_.ignore_unknown) {
      ++out_.passed_over;
      return Skip(doc, value, path);
    }
    Fault(key_at, path, "unknown key (the keys are list_date, list_day_number and records)");
    return Skip(doc, value, path);
  }

  // The date, where the file has it; the day number for a date of no calendar year.
  void Finish(const Root& r) { out_.list_date = r.date ? r.date : r.day_number; }

  // Read in pieces (ReadJsonListInPieces), a fault only marks the reading as broken: the
  // file is then read whole to name it.
  void ReadInPieces() { in_pieces_ = true; }
  bool Broken() const { return broken_; }
  void Mend() { broken_ = false; }

  // The parser's fault: where it stands, and nothing more is read.
  void Syntax(error_code e, od::document& doc, const Where& path) {
    if (in_pieces_) {
      broken_ = true;
      return;
    }
    if (size_t bracket = 0; (e == simdjson::TAPE_ERROR || e == simdjson::INCOMPLETE_ARRAY_OR_OBJECT) &&
                            BracketFault(bracket, what_)) {
      return Fault(text_.data() + bracket, "", what_);
    }
    const char* at = nullptr;
    if (doc.current_location().get(at)) at = text_.data() + text_.size();
    if (at < text_.data() || at > text_.data() + text_.size()) at = text_.data() + text_.size();
    Fault(at, path, SyntaxText(e));
  }

  // A fault found before the document could be walked: a string that is never closed is named
  // where it opens, brackets that do not pair up as below, anything else at the start.
  void Unwalkable(error_code e) {
    size_t at = 0;
    std::string what = SyntaxText(e);
    if (e == simdjson::UNCLOSED_STRING) {
      bool inside = false;
      for (size_t i = 0; i < text_.size(); ++i) {
        if (inside && text_[i] == '\\') ++i;
        else if (text_[i] == '"' && (inside = !inside)) at = i;
      }
    } else {
      BracketFault(at, what);
    }
    Fault(text_.data() + at, "", what);
  }

 private:
  // Brackets that do not pair up: the first one that closes nothing open, the one left open
  // at the end, or the text that follows the whole document. False when they pair up.
  bool BracketFault(size_t& at, std::string& what) const {
    std::vector<size_t> open;
    bool inside = false, closed = false;
    for (size_t i = 0; i < text_.size(); ++i) {
      const char c = text_[i];
      if (inside) {
        if (c == '\\') ++i;
        else if (c == '"') inside = false;
      } else if (closed && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
        at = i;
        what = SyntaxText(simdjson::TRAILING_CONTENT);
        return true;
      } else if (c == '"') {
        inside = true;
      } else if (c == '{' || c == '[') {
        open.push_back(i);
      } else if (c == '}' || c == ']') {
        if (open.empty() || text_[open.back()] != (c == '}' ? '{' : '[')) {
          at = i;
          what = std::string("not valid JSON: a '") + c + "' that closes nothing open here";
          return true;
        }
        open.pop_back();
        closed = open.empty();
      }
    }
    if (open.empty()) return false;
    at = open.back();
    what = std::string("not valid JSON: the ") + (text_[at] == '{' ? "object" : "array") + " opened here is never closed";
    return true;
  }

  const char* At(od::value& value) { return value.raw_json_token().data(); }

  void Fault(const char* at, const Where& path, std::string what) {
    if (in_pieces_) {
      broken_ = true;
      return;
    }
    if (!out_.KeepsErrors()) {
      ++out_.error_count;
      return;
    }
    const TextPlace place = PlaceOf(text_, static_cast<size_t>(at - text_.data()));
    out_.Fail({place.line, place.column, path.Text(), std::move(what)});
  }

  void WrongType(od::value& value, const Where& path, const char* wanted) {
    od::json_type type = od::json_type::null;
    (void)value.type().get(type);
    Fault(At(value), path, std::string("expected ") + wanted + ", not " + TypeName(type));
  }

  // Reads past a value, checking that it is valid JSON. False after a syntax fault, or where
  // the value nests deeper than kSkipDepth (no list has any use for that, and each level is
  // a call).
  static constexpr int kSkipDepth = 64;
  bool Skip(od::document& doc, od::value value, const Where& path, int depth = 0) {
    if (depth == kSkipDepth) {
      Fault(At(value), path, "nested more than " + std::to_string(kSkipDepth) + " levels deep");
      return false;
    }
    od::json_type type;
    if (error_code e = value.type().get(type)) return Syntax(e, doc, path), false;
    error_code e = simdjson::SUCCESS;
    switch (type) {
      case od::json_type::array: {
        od::array array;
        if ((e = value.get_array().get(array))) break;
        for (auto element : array) {
          od::value v;
          if ((e = std::move(element).get(v))) break;
          if (!Skip(doc, v, path, depth + 1)) return false;
        }
        break;
      }
      case od::json_type::object: {
        od::object object;
        if ((e = value.get_object().get(object))) break;
        for (auto item : object) {
          od::field f;
          std::string_view k;
          if ((e = std::move(item).get(f)) || (e = f.unescaped_key().get(k))) break;
          if (!Skip(doc, f.value(), path, depth + 1)) return false;
        }
        break;
      }
      case od::json_type::number: {
        double d;
        e = value.get_double().get(d);
        if (e == simdjson::NUMBER_OUT_OF_RANGE) e = simdjson::SUCCESS;
        break;
      }
      case od::json_type::string: {
        std::string_view s;
        e = value.get_string().get(s);
        break;
      }
      case od::json_type::boolean: {
        bool b;
        e = value.get_bool().get(b);
        break;
      }
      case od::json_type::null: {
        bool null = false;
        e = value.is_null().get(null);
        if (!e && !null) e = simdjson::N_ATOM_ERROR;
        break;
      }
    }
    if (e) return Syntax(e, doc, path), false;
    return true;
  }

  // A whole number; false after a syntax fault. A number of another kind is a fault of its own,
  // and n stays as it was.
  bool Integer(od::document& doc, od::value& value, const Where& path, int64_t& n) {
    od::json_type type;
    if (error_code e = value.type().get(type)) return Syntax(e, doc, path), false;
    if (type != od::json_type::number) {
      WrongType(value, path, "a whole number");
      return Skip(doc, value, path);
    }
    return Number(doc, value, path, n);
  }
  // The same of a value known to be a number.
  bool Number(od::document& doc, od::value& value, const Where& path, int64_t& n) {
    const char* at = At(value);
    error_code e = value.get_int64().get(n);
    if (e == simdjson::INCORRECT_TYPE || e == simdjson::NUMBER_OUT_OF_RANGE) {
      Fault(at, path, std::string(db::TrimBlanks(std::string_view(value.raw_json_token()))) +
                          (e == simdjson::INCORRECT_TYPE ? " is not a whole number" : " is out of range"));
      n = INT64_MIN;
      return true;
    }
    if (e) return Syntax(e, doc, path), false;
    return true;
  }

  bool ReadDate(od::document& doc, od::value& value, std::optional<int32_t>& date) {
    od::json_type type;
    if (error_code e = value.type().get(type)) return Syntax(e, doc, "list_date"), false;
    if (type == od::json_type::null) return Skip(doc, value, "list_date");
    if (type != od::json_type::string) {
      WrongType(value, "list_date", "a date \"YYYY-MM-DD\"");
      return Skip(doc, value, "list_date");
    }
    const char* at = At(value);
    std::string_view s;
    if (error_code e = value.get_string().get(s)) return Syntax(e, doc, "list_date"), false;
    // The export's form, YYYY-MM-DD, or the list source's DD/MM/YYYY.
    std::optional<int32_t> n;
    if (s.size() == 10 && s[4] == '-' && s[7] == '-')
      n = db::ParseListDate(std::string(s.substr(8, 2)) + "/" + std::string(s.substr(5, 2)) + "/" +
                        std::string(s.substr(0, 4)));
    else if (s.find('/') != std::string_view::npos || s.find('.') != std::string_view::npos)
      n = db::ParseListDate(s);
    if (!n) Fault(at, "list_date", "'" + std::string(s) + "' is no date (YYYY-MM-DD)");
    date = n;
    return true;
  }

  bool ReadRecords(od::document& doc, od::value& value) {
    od::json_type type;
    if (error_code e = value.type().get(type)) return Syntax(e, doc, "records"), false;
    if (type != od::json_type::array) {
      WrongType(value, "records", "an array of records");
      return Skip(doc, value, "records");
    }
    od::array array;
    if (error_code e = value.get_array().get(array)) return Syntax(e, doc, "records"), false;
    size_t index = 0;
    // Enough room for the records that a file of this size can hold, made once.
    out_.Reserve(std::min<size_t>(db::kMaxRecords, text_.size() / 512 + 1));
    for (auto element : array) {
      const auto path = [index] { return "records[" + std::to_string(index) + "]"; };
      od::value v;
      if (error_code e = std::move(element).get(v)) return Syntax(e, doc, path()), false;
      if (index == db::kMaxRecords) {
        Fault(At(v), path(), "more than " + std::to_string(db::kMaxRecords) + " records, all that a list holds");
        return false;
      }
      if (!ReadRecord(doc, v, index)) return false;
      ++index;
    }
    return true;
  }

  static Where Path(size_t index, const char* key, std::string_view part = {}) { return Where(index, key, part); }

  bool ReadRecord(od::document& doc, od::value& value, size_t index) {
    od::json_type type;
    if (error_code e = value.type().get(type)) return Syntax(e, doc, Path(index, "")), false;
    db::BbsRecord& record = out_.NewRecord();
    if (type != od::json_type::object) {
      WrongType(value, "records[" + std::to_string(index) + "]", "a record (an object)");
      // Read in pieces, the fault gives the pieces up: no record is taken for it.
      return Skip(doc, value, "records") && !broken_;
    }
    od::object object;
    if (error_code e = value.get_object().get(object)) return Syntax(e, doc, "records"), false;
    uint64_t seen = 0;
    size_t next_key = 0;
    const std::vector<KeyAt>& order = KeyOrder();
    const std::vector<FieldInfo>& fields = Fields();
    for (auto item : object) {
      if (error_code e = item.error()) return Syntax(e, doc, "records"), false;
      od::field& field = item.value_unsafe();  // where it stands: a copy would wait for its parts
      const od::raw_json_string raw_key = field.key();
      const char* key_at = raw_key.raw() - 1;
      // The keys mostly come in the export's order: the one after the last is tried first, on
      // its bytes as they stand (a key that equals it only once unescaped takes the long way).
      std::string_view key;
      size_t k = SIZE_MAX;
      if (next_key < order.size() && order[next_key].Matches(raw_key.raw())) {
        key = order[next_key].name;
        k = order[next_key++].key;
      } else if (error_code e = field.unescaped_key().get(key)) {
        return Syntax(e, doc, "records"), false;
      } else if (const auto found = RecordKeys().find(key); found != RecordKeys().end()) {
        k = found->second;
        next_key = OrderOf(k) + 1;
      }
      od::value& v = field.value();
      if (k == SIZE_MAX) {
        const std::string path = "records[" + std::to_string(index) + "]." + std::string(key);
        if (options_.ignore_unknown) ++out_.passed_over;
        else Fault(key_at, path, "unknown key: no field of a BBS has this name");
        if (!Skip(doc, v, path)) return false;
        continue;
      }
      if (seen >> k & 1) {
        Fault(key_at, "records[" + std::to_string(index) + "]." + std::string(key), "given twice");
        if (!Skip(doc, v, "records")) return false;
        continue;
      }
      seen |= uint64_t{1} << k;
      if (k >= fields.size()) {
        if (!Skip(doc, v, "records")) return false;
        continue;
      }
      if (!ReadField(doc, fields[k], v, index, record)) return false;
    }
    if (broken_) return false;
    db::SealRecord(record);
    out_.RecordDone();
    return true;
  }

  // A value that may come as one part or as the export's object of two ({"days": [...],
  // "byte": 31}, {"time": "22:00", "minutes": 1320}).
  struct Parts {
    std::optional<std::string_view> text;  // in the parser's buffer, or in names_
    std::optional<int64_t> number;
    bool bad = false;  // a fault already reported
  };

  // The day names of an array, joined by spaces.
  bool DayArray(od::document& doc, od::value& value, const Where& path, Parts& parts) {
    od::array array;
    if (error_code e = value.get_array().get(array)) return Syntax(e, doc, path), false;
    std::string& names = names_;
    names.clear();
    for (auto element : array) {
      od::value v;
      if (error_code e = std::move(element).get(v)) return Syntax(e, doc, path), false;
      od::json_type type;
      if (error_code e = v.type().get(type)) return Syntax(e, doc, path), false;
      if (type != od::json_type::string) {
        WrongType(v, path, "a day name such as \"Mon\"");
        parts.bad = true;
        if (!Skip(doc, v, path)) return false;
        continue;
      }
      std::string_view s;
      if (error_code e = v.get_string().get(s)) return Syntax(e, doc, path), false;
      if (s.find_first_of(" ,;-") != std::string_view::npos) {
        Fault(At(v), path, "'" + std::string(s) + "' is not one day name");
        parts.bad = true;
      }
      if (!names.empty()) names += ' ';
      names += s;
    }
    parts.text = names;
    return true;
  }

  // One part: a text (a string, or for days an array of names) or a number.
  bool Part(od::document& doc, od::value& value, const FieldInfo& field, const Where& path, bool text,
            Parts& parts) {
    od::json_type type;
    if (error_code e = value.type().get(type)) return Syntax(e, doc, path), false;
    const bool days = field.kind == FieldKind::kDays;
    if (text && type == od::json_type::string) {
      std::string_view s;
      if (error_code e = value.get_string().get(s)) return Syntax(e, doc, path), false;
      parts.text = s;
      return true;
    }
    if (text && days && type == od::json_type::array) return DayArray(doc, value, path, parts);
    if (!text && type == od::json_type::number) {
      int64_t n = 0;
      if (!Number(doc, value, path, n)) return false;
      if (n == INT64_MIN) parts.bad = true;
      else parts.number = n;
      return true;
    }
    if (type == od::json_type::null) return Skip(doc, value, path);
    WrongType(value, path, text ? (days ? "day names such as [\"Mon\", \"Tue\"]" : "a time \"HH:MM\"")
                                : (days ? "the byte of the days" : "minutes after midnight"));
    parts.bad = true;
    return Skip(doc, value, path);
  }

  bool ReadField(od::document& doc, const FieldInfo& field, od::value& value, size_t index, db::BbsRecord& record) {
    od::json_type type;
    const std::string_view raw = value.raw_json_token();
    if (error_code e = value.type().get(type)) return Syntax(e, doc, Path(index, field.name)), false;
    const char* at = raw.data();
    if (type == od::json_type::null) return Skip(doc, value, Path(index, field.name));
    switch (field.kind) {
      case FieldKind::kText: {
        if (type != od::json_type::string) {
          WrongType(value, Path(index, field.name), "a text (a string)");
          return Skip(doc, value, Path(index, field.name));
        }
        std::string_view s;
        if (error_code e = value.get_string().get(s)) return Syntax(e, doc, Path(index, field.name)), false;
        size_t replaced = 0;
        if (std::string fault = StoreText(field, s, record, fit_, out_.cut, replaced); !fault.empty())
          Fault(at, Path(index, field.name), std::move(fault));
        return true;
      }
      case FieldKind::kSpeed:
      case FieldKind::kFlag: {
        if (field.kind == FieldKind::kFlag && type == od::json_type::boolean) {
          bool b = false;
          if (error_code e = value.get_bool().get(b)) return Syntax(e, doc, Path(index, field.name)), false;
          record_byte(record, field) = b ? 1 : 0;
          return true;
        }
        if (type != od::json_type::number) {
          WrongType(value, Path(index, field.name), field.kind == FieldKind::kFlag ? "true, false or a byte 0 to 255"
                                                                                    : "a whole number");
          return Skip(doc, value, Path(index, field.name));
        }
        int64_t n = 0;
        if (!Number(doc, value, Path(index, field.name), n)) return false;
        if (n == INT64_MIN) return true;
        if (std::string fault = StoreNumber(field, n, record); !fault.empty())
          Fault(at, Path(index, field.name), std::move(fault));
        return true;
      }
      case FieldKind::kDays:
      case FieldKind::kMinutes: {
        const bool days = field.kind == FieldKind::kDays;
        const std::string_view text_key = days ? "days" : "time";
        const std::string_view number_key = days ? "byte" : "minutes";
        Parts parts;
        if (type == od::json_type::object) {
          od::object object;
          if (error_code e = value.get_object().get(object)) return Syntax(e, doc, Path(index, field.name)), false;
          for (auto item : object) {
            if (error_code e = item.error()) return Syntax(e, doc, Path(index, field.name)), false;
            od::field& f = item.value_unsafe();
            const od::raw_json_string raw_key = f.key();
            const char* key_at = raw_key.raw() - 1;
            std::string_view key;
            bool is_text = raw_key.unsafe_is_equal(text_key), is_number = !is_text && raw_key.unsafe_is_equal(number_key);
            if (is_text) {
              key = text_key;
            } else if (is_number) {
              key = number_key;
            } else if (error_code e = f.unescaped_key().get(key)) {
              return Syntax(e, doc, Path(index, field.name)), false;
            } else {
              is_text = key == text_key;
              is_number = key == number_key;
            }
            od::value& v = f.value();
            const Where path = Path(index, field.name, key);
            if ((is_text && parts.text) || (is_number && parts.number)) {
              Fault(key_at, path, "given twice");
              parts.bad = true;
              if (!Skip(doc, v, path)) return false;
            } else if (is_text || is_number) {
              if (!Part(doc, v, field, path, is_text, parts)) return false;
            } else {
              Fault(key_at, path,
                    "unknown key (the keys are \"" + std::string(text_key) + "\" and \"" + std::string(number_key) + "\")");
              parts.bad = true;
              if (!Skip(doc, v, path)) return false;
            }
          }
        } else {
          if (!Part(doc, value, field, Path(index, field.name), type != od::json_type::number, parts)) return false;
        }
        if (parts.bad) return true;
        std::optional<std::string_view> text;
        if (parts.text) text = *parts.text;
        if (std::string fault = days ? StoreDays(field, text, parts.number, record)
                                     : StoreHours(field, text, parts.number, record);
            !fault.empty())
          Fault(at, Path(index, field.name), std::move(fault));
        return true;
      }
    }
    return true;
  }

  static uint8_t& record_byte(db::BbsRecord& r, const FieldInfo& f) { return reinterpret_cast<uint8_t*>(&r)[f.offset]; }

  std::string_view text_;
  const ImportOptions& options_;
  ImportedList& out_;
  TextFit fit_;
  std::string what_;   // a fault's text, while it is found
  std::string names_;  // the day names of the array read last, joined
  bool in_pieces_ = false;
  bool broken_ = false;  // in pieces: a fault was met
};

// A record read straight from the bytes of a piece, without the parser: the form the export
// writes, and any other plain JSON of a record. Where it meets what it does not take (a fault,
// a number that is not a whole one of at most 18 digits, an escape of a surrogate, values
// nested deeper than kDepth) it gives up, and the file is read whole by the parser, which
// takes every form and names every fault. What it takes, it stores as JsonReader does.
class RecordScanner {
 public:
  enum class Result { kDone, kShort, kGiveUp };  // kShort: the piece ends inside the record

  RecordScanner(const ImportOptions& options, ImportedList& out)
      : options_(options), out_(out), fit_(options.cut ? TextFit::kCut : TextFit::kRefuse) {}

  // The record that starts at p, before end (the bytes after end, up to kLookAhead, may be
  // read but are not taken). On kDone, p is past its closing brace.
  Result Scan(const char*& p, const char* end) {
    end_ = end;
    result_ = Result::kGiveUp;
    return Record(p) ? Result::kDone : result_;
  }

  static constexpr size_t kLookAhead = 32;  // a key's four words (Pattern::Matches)

 private:
  static constexpr int kDepth = 16;
  static constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;

  static uint64_t Load(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);  // little-endian: the lowest byte is the first
    return w;
  }
  static uint64_t ZeroBytes(uint64_t x) { return (x - kOnes) & ~x & kHighs; }

  bool Short() {
    result_ = Result::kShort;
    return false;
  }
  static bool GiveUp() { return false; }

  // Past the blanks to the next token; false where the piece ends first.
  bool Next(const char*& p) {
    if (p != end_ && static_cast<unsigned char>(*p) > ' ') return true;
    for (;;) {
      if (p == end_) return Short();
      const char c = *p;
      if (c == ' ') {
        if (end_ - p >= 8) {
          const uint64_t other = Load(p) ^ (kOnes * ' ');
          p += other == 0 ? 8 : std::countr_zero(other) / 8;
        } else {
          ++p;
        }
      } else if (c == '\n' || c == '\r' || c == '\t') {
        ++p;
      } else {
        return true;
      }
    }
  }
  // Past the bracket that opens an object or an array at p, to its first member; more: whether
  // it has one (else p is past its closing bracket).
  bool Open(const char*& p, char close, bool& more) {
    ++p;
    if (!Next(p)) return false;
    more = *p != close;
    if (!more) ++p;
    return true;
  }
  // After a member: past the comma to the next one, or past the closing bracket (more false).
  bool After(const char*& p, char close, bool& more) {
    if (!Next(p)) return false;
    more = *p != close;
    if (!more) return ++p, true;
    if (*p != ',') return GiveUp();
    ++p;
    return Next(p);
  }

  // The token c next, and past it.
  bool Expect(const char*& p, char c) {
    if (!Next(p)) return false;
    if (*p != c) return GiveUp();
    ++p;
    return true;
  }

  // The string at p (its opening quote), unescaped into scratch where it has an escape; p past
  // its closing quote.
  bool String(const char*& p, std::string_view& s, std::string& scratch) {
    const char* q = p + 1;
    const char* from = q;  // the part not yet copied into scratch
    bool escaped = false;
    for (;;) {
      // To the next quote, backslash or control character, eight bytes at a time.
      for (;;) {
        if (end_ - q >= 8) {
          const uint64_t w = Load(q);
          const uint64_t found = ZeroBytes(w ^ (kOnes * '"')) | ZeroBytes(w ^ (kOnes * '\\')) |
                                 ((w - kOnes * 0x20) & ~w & kHighs);
          if (found == 0) {
            q += 8;
            continue;
          }
          q += std::countr_zero(found) / 8;
          break;
        }
        while (q < end_ && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20) ++q;
        if (q == end_) return Short();
        break;
      }
      if (*q == '"') break;
      if (*q != '\\') return GiveUp();  // a control character: no JSON
      if (!escaped) scratch.clear();
      escaped = true;
      scratch.append(from, q);
      if (end_ - q < 2) return Short();
      switch (q[1]) {
        case '"': scratch += '"'; break;
        case '\\': scratch += '\\'; break;
        case '/': scratch += '/'; break;
        case 'b': scratch += '\b'; break;
        case 'f': scratch += '\f'; break;
        case 'n': scratch += '\n'; break;
        case 'r': scratch += '\r'; break;
        case 't': scratch += '\t'; break;
        case 'u': {
          if (end_ - q < 6) return Short();
          unsigned code = 0;
          for (int i = 2; i < 6; ++i) {
            const char h = q[i];
            const unsigned digit = h >= '0' && h <= '9'   ? static_cast<unsigned>(h - '0')
                                   : h >= 'a' && h <= 'f' ? static_cast<unsigned>(h - 'a' + 10)
                                   : h >= 'A' && h <= 'F' ? static_cast<unsigned>(h - 'A' + 10)
                                                          : 16u;
            if (digit == 16) return GiveUp();
            code = code << 4 | digit;
          }
          if (code >= 0xD800 && code <= 0xDFFF) return GiveUp();  // the parser's, with its pair
          if (code < 0x80) {
            scratch += static_cast<char>(code);
          } else if (code < 0x800) {
            scratch += static_cast<char>(0xC0 | code >> 6);
            scratch += static_cast<char>(0x80 | (code & 0x3F));
          } else {
            scratch += static_cast<char>(0xE0 | code >> 12);
            scratch += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            scratch += static_cast<char>(0x80 | (code & 0x3F));
          }
          q += 4;
          break;
        }
        default: return GiveUp();
      }
      q += 2;
      from = q;
    }
    if (escaped) {
      scratch.append(from, q);
      s = scratch;
    } else {
      s = std::string_view(p + 1, static_cast<size_t>(q - p - 1));
    }
    p = q + 1;
    return true;
  }
  // A string that is not stored as a text, whose bytes must still be UTF-8.
  bool CheckedString(const char*& p, std::string_view& s, std::string& scratch) {
    if (!String(p, s, scratch)) return false;
    // ASCII, eight bytes at a time, needs no more looking at.
    size_t i = 0;
    for (uint64_t w; i + 8 <= s.size(); i += 8) {
      std::memcpy(&w, s.data() + i, 8);
      if (w & kHighs) break;
    }
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i == s.size() || FirstInvalidUtf8(s.substr(i)) == std::string_view::npos || GiveUp();
  }

  // true, false or null.
  bool Word(const char*& p, std::string_view word) {
    if (static_cast<size_t>(end_ - p) < word.size()) return Short();
    uint32_t have, want;
    std::memcpy(&have, p + word.size() - 4, 4);
    std::memcpy(&want, word.data() + word.size() - 4, 4);
    if (have != want || (word.size() == 5 && *p != 'f')) return GiveUp();
    p += word.size();
    return true;
  }

  // A whole number of at most 18 digits, as JSON writes it.
  bool Number(const char*& p, int64_t& n) {
    const bool negative = *p == '-';
    if (negative) ++p;
    if (p == end_) return Short();
    if (*p < '0' || *p > '9' || (negative && *p == '0')) return GiveUp();
    const char* first = p;
    // Unsigned, so that the digits of a longer number (given up below) only wrap.
    uint64_t v = 0;
    while (p < end_ && *p >= '0' && *p <= '9') v = v * 10 + static_cast<unsigned>(*p++ - '0');
    if (p == end_) return Short();
    const size_t digits = static_cast<size_t>(p - first);
    if (digits > 18 || (*first == '0' && digits > 1)) return GiveUp();
    if (*p == '.' || *p == 'e' || *p == 'E') return GiveUp();
    n = negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    return true;
  }

  // Any value, read past.
  bool Skip(const char*& p, int depth = 0) {
    if (depth == kDepth) return GiveUp();
    std::string_view s;
    switch (*p) {
      case '"': return CheckedString(p, s, scratch_);
      case 't': return Word(p, "true");
      case 'f': return Word(p, "false");
      case 'n': return Word(p, "null");
      case '[':
      case '{': {
        const bool object = *p == '{';
        const char close = object ? '}' : ']';
        bool more;
        if (!Open(p, close, more)) return false;
        while (more) {
          if (object && (*p != '"' || !CheckedString(p, s, scratch_) || !Expect(p, ':') || !Next(p))) return false;
          if (!Skip(p, depth + 1) || !After(p, close, more)) return false;
        }
        return true;
      }
      default: {
        int64_t n;
        return Number(p, n);
      }
    }
  }

  bool Record(const char*& p) {
    if (*p != '{') return GiveUp();
    db::BbsRecord& record = out_.NewRecord();
    // Held here, not read again through the vector after each value stored.
    const std::span<const KeyAt> order(KeyOrder());
    uint64_t seen = 0;
    size_t next_key = 0;
    bool more;
    if (!Open(p, '}', more)) return false;
    while (more) {
      if (*p != '"') return GiveUp();
      // The keys mostly come in the export's order: the one after the last is tried first.
      size_t k = SIZE_MAX;
      if (next_key < order.size() && order[next_key].Matches(p + 1) &&
          static_cast<size_t>(end_ - p) > order[next_key].name.size() + 1) {
        p += order[next_key].name.size() + 2;
        k = order[next_key++].key;
      } else {
        std::string_view key;
        if (!String(p, key, key_scratch_)) return false;
        if (const auto found = RecordKeys().find(key); found != RecordKeys().end()) {
          k = found->second;
          next_key = OrderOf(k) + 1;
        } else if (!options_.ignore_unknown || FirstInvalidUtf8(key) != std::string_view::npos) {
          return GiveUp();
        }
      }
      if (!Expect(p, ':') || !Next(p)) return false;
      for (;;) {
        if (!Value(p, k, seen, record)) return false;
        // The next key as the export writes it: after the comma, the line break and the
        // indent, and before the colon and a blank.
        if (next_key == order.size() || !order[next_key].lead.Matches(p) ||
            static_cast<size_t>(end_ - p) < order[next_key].lead.length)
          break;
        p += order[next_key].lead.length;
        k = order[next_key++].key;
        if (!Next(p)) return false;
      }
      if (!After(p, '}', more)) return false;
    }
    db::SealRecord(record);
    out_.RecordDone();
    return true;
  }

  // The value of key k (SIZE_MAX: one passed over) at p.
  bool Value(const char*& p, size_t k, uint64_t& seen, db::BbsRecord& record) {
    if (k == SIZE_MAX) {
      ++out_.passed_over;
      return Skip(p);
    }
    if (seen >> k & 1) return GiveUp();  // given twice
    seen |= uint64_t{1} << k;
    if (k >= fields_.size()) return Skip(p);
    if (*p == 'n') return Word(p, "null");
    return Field(p, fields_[k], record);
  }

  // The keys of the two parts, text first, of the days or the hours, as the export writes them.
  static const Pattern* PartKeys(bool days) {
    static const Pattern keys[2][2] = {{Pattern("\"time\": "), Pattern("\"minutes\": ")},
                                       {Pattern("\"days\": "), Pattern("\"byte\": ")}};
    return keys[days];
  }

  // The value of a field, not null.
  bool Field(const char*& p, const FieldInfo& field, db::BbsRecord& record) {
    switch (field.kind) {
      case FieldKind::kText: {
        if (*p != '"') return GiveUp();
        if (const char* after = StoreJsonString(field, p + 1, end_, record)) {
          p = after;
          return true;
        }
        std::string_view s;
        if (!String(p, s, text_scratch_)) return false;
        const size_t cut = out_.cut;
        size_t replaced = 0;
        if (!StoreText(field, s, record, fit_, out_.cut, replaced).empty()) return GiveUp();
        // What was cut off was not looked at: it must still be UTF-8.
        return out_.cut == cut || FirstInvalidUtf8(s) == std::string_view::npos || GiveUp();
      }
      case FieldKind::kSpeed:
      case FieldKind::kFlag: {
        uint8_t* const byte = reinterpret_cast<uint8_t*>(&record) + field.offset;
        if (field.kind == FieldKind::kFlag && (*p == 't' || *p == 'f')) {
          *byte = *p == 't';
          return Word(p, *p == 't' ? "true" : "false");
        }
        int64_t n;
        if (*p != '-' && (*p < '0' || *p > '9')) return GiveUp();
        return Number(p, n) && (StoreNumber(field, n, record).empty() || GiveUp());
      }
      case FieldKind::kDays:
      case FieldKind::kMinutes: {
        const bool days = field.kind == FieldKind::kDays;
        const std::string_view text_key = days ? "days" : "time";
        const std::string_view number_key = days ? "byte" : "minutes";
        parts_ = {};
        if (*p == '{') {
          bool more;
          if (!Open(p, '}', more)) return false;
          while (more) {
            // The key as the export writes it, with its colon and a blank, or any other way.
            bool is_text;
            if (const Pattern* quick = PartKeys(days); end_ - p >= 12 && (quick[0].Matches(p) || quick[1].Matches(p))) {
              is_text = quick[0].Matches(p);
              p += quick[is_text ? 0 : 1].length;
            } else {
              std::string_view key;
              if (*p != '"' || !String(p, key, key_scratch_)) return false;
              is_text = key == text_key;
              if (!is_text && key != number_key) return GiveUp();
              if (!Expect(p, ':')) return false;
            }
            if (is_text ? parts_.text.has_value() : parts_.number.has_value()) return GiveUp();  // twice
            if (!Next(p) || !Part(p, days, is_text) || !After(p, '}', more)) return false;
          }
        } else if (!Part(p, days, *p != '-' && (*p < '0' || *p > '9'))) {
          return false;
        }
        const std::string fault = days ? StoreDays(field, parts_.text, parts_.number, record)
                                       : StoreHours(field, parts_.text, parts_.number, record);
        return fault.empty() || GiveUp();
      }
    }
    return GiveUp();
  }

  // One part of the days or the hours: its text (for the days, a string or an array of day
  // names) or its number; null leaves it out.
  bool Part(const char*& p, bool days, bool text) {
    if (*p == 'n') return Word(p, "null");
    if (text && *p == '"') {
      std::string_view s;
      if (!CheckedString(p, s, text_scratch_)) return false;
      parts_.text = s;
      return true;
    }
    if (text && days && *p == '[') return DayNames(p);
    if (text || (*p != '-' && (*p < '0' || *p > '9'))) return GiveUp();
    int64_t n;
    if (!Number(p, n)) return false;
    parts_.number = n;
    return true;
  }

  // The day names of an array, joined by spaces.
  bool DayNames(const char*& p) {
    std::string& names = names_;
    names.clear();
    bool more;
    if (!Open(p, ']', more)) return false;
    while (more) {
      std::string_view s;
      if (*p != '"' || !CheckedString(p, s, scratch_)) return false;
      for (const char c : s)
        if (c == ' ' || c == ',' || c == ';' || c == '-') return GiveUp();  // more than one name
      if (!names.empty()) names += ' ';
      names += s;
      if (!After(p, ']', more)) return false;
    }
    parts_.text = names;
    return true;
  }

  struct Parts {
    std::optional<std::string_view> text;
    std::optional<int64_t> number;
  };

  const ImportOptions& options_;
  ImportedList& out_;
  TextFit fit_;
  const std::vector<FieldInfo>& fields_ = Fields();
  const char* end_ = nullptr;
  Result result_ = Result::kGiveUp;
  Parts parts_;
  std::string scratch_, key_scratch_, text_scratch_, names_;
};

// The document read a piece at a time: each piece ends after a line break, which JSON
// allows only between tokens, so that the buffers stay the size of a piece. The root object
// is read up to its "records" from the first piece, given to the parser as an array of its
// own ('[' before it and ']' after it); then each piece holds whole records and at most the
// start of one more, which the next piece begins with, and the records are read from its
// bytes by the scanner; then the rest of the root from the last piece, by the parser. A record
// is taken only where it ends inside its piece. Anything else (a fault, a form that the
// scanner does not take, or a document on one line) gives up, and the file is read whole.
class PieceReader {
 public:
  PieceReader(const ReadPiece& read, const ImportOptions& options, ImportedList& out, size_t piece)
      : read_(read),
        out_(out),
        json_(std::string_view(), options, out),
        scanner_(options, out),
        piece_(std::max<size_t>(piece, 1)) {
    json_.ReadInPieces();
  }

  bool Read() {
    if (!Head()) return false;
    out_.Reserve(std::min<size_t>(db::kMaxRecords, piece_ / 512 + 1));
    return Records() && Tail();
  }

 private:
  enum class Next { kFirst, kElement, kAfter };  // what the records' array holds next

  static bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

  // Makes the piece that starts at from hold at least want bytes (or the rest of the file) and
  // end after its last line break; false when the file cannot be read or has too long a line.
  bool Piece(size_t from, size_t want) {
    if (filled_ - from < want && !ended_) {
      // What is left goes to the front, where a '[' can stand before it, and more is read.
      std::memmove(buffer_.data() + 1, buffer_.data() + from, filled_ - from);
      filled_ = 1 + (filled_ - from);
      from = 1;
      if (buffer_.size() < from + want + kRoom) buffer_.resize(std::max(2 * buffer_.size(), from + want + kRoom));
      while (filled_ - from < want && !ended_) {
        const int64_t n = read_(buffer_.data() + filled_, buffer_.size() - kRoom - filled_);
        if (n < 0) return false;
        if (n == 0) ended_ = true;
        filled_ += static_cast<size_t>(n);
      }
    }
    begin_ = from;
    last_ = ended_;
    if (last_) {
      end_ = filled_;
    } else {
      const void* nl = memrchr(buffer_.data() + from, '\n', filled_ - from);
      // A longer line than kLongestLine is a document on one line (the export's --compact),
      // which is read whole.
      if (nl == nullptr) return filled_ - from < kLongestLine && Piece(from, 2 * want);
      end_ = static_cast<size_t>(static_cast<const char*>(nl) - buffer_.data()) + 1;
    }
    return true;
  }

  // The piece as an array: '[' before it, ']' after it and a blank after that, which the next
  // piece gets back (Unwrap). The document is in doc.
  bool Wrap(od::document& doc) {
    char* b = buffer_.data();
    kept_[0] = b[end_];
    kept_[1] = b[end_ + 1];
    b[begin_ - 1] = '[';
    b[end_] = ']';
    b[end_ + 1] = ' ';
    return !parser_.iterate(b + begin_ - 1, end_ - begin_ + 2, buffer_.size() - (begin_ - 1)).get(doc);
  }
  void Unwrap() {
    buffer_[end_] = kept_[0];
    buffer_[end_ + 1] = kept_[1];
  }
  // Where the parser stands in the piece: an offset in buffer_, or npos past its end.
  size_t Location(od::document& doc) {
    const char* at = nullptr;
    if (doc.current_location().get(at)) return std::string::npos;
    return static_cast<size_t>(at - buffer_.data());
  }

  // The root object up to the '[' of its records, in the first piece or in a larger one.
  bool Head() {
    for (size_t want = piece_;; want *= 2) {
      if (!Piece(1, want)) return false;
      const size_t passed_over = out_.passed_over;
      const int found = HeadIn();
      Unwrap();
      if (found > 0) return true;
      if (found < 0 || last_) return false;
      out_.passed_over = passed_over;
      root_ = {};
      json_.Mend();
    }
  }
  // 1: found, from_ at the records; 0: not in this piece; -1: the file cannot be read so.
  int HeadIn() {
    od::document doc;
    od::array array;
    od::object root;
    if (!Wrap(doc)) return 0;
    if (doc.get_array().get(array)) return 0;
    for (auto element : array) {
      if (std::move(element).get_object().get(root)) return 0;
      for (auto item : root) {
        od::field field;
        std::string_view key;
        if (std::move(item).get(field)) return 0;
        const char* key_at = field.key().raw() - 1;
        if (field.unescaped_key().get(key)) return 0;
        od::value value = field.value();
        if (key == "records") {
          // Its value in the piece, or beyond it.
          const std::string_view token = value.raw_json_token();
          if (token.data() >= buffer_.data() + end_) return 0;
          od::json_type type;
          if (value.type().get(type) || type != od::json_type::array) return -1;
          from_ = static_cast<size_t>(token.data() - buffer_.data()) + 1;
          root_.have_records = true;
          return 1;
        }
        // Each value before the records' key is whole: the key follows it in the piece.
        if (!json_.RootKey(doc, key, key_at, value, root_) || json_.Broken()) return 0;
      }
      return 0;
    }
    return 0;
  }

  // The records, piece by piece, up to the ']' that ends their array.
  bool Records() {
    Next next = Next::kFirst;
    for (size_t want = piece_;;) {
      if (!Piece(from_, want)) return false;
      // Up to the first record by hand: the blanks, and the comma after a record.
      size_t at = begin_;
      for (;; ++at) {
        while (at < end_ && IsBlank(buffer_[at])) ++at;
        if (at == end_) break;
        const char c = buffer_[at];
        if (next != Next::kElement && c == ']') {
          from_ = at + 1;
          return true;
        }
        if (next != Next::kAfter) break;
        if (c != ',') return false;
        buffer_[at] = ' ';
        next = Next::kElement;
      }
      if (at == end_) {
        if (last_) return false;
        from_ = end_;
        want = piece_;
        continue;
      }
      const int done = RecordsIn(next, at);
      if (done < 0) return false;
      if (done > 0) return true;
      // No whole record in the piece: a larger one, unless it is all there is.
      if (from_ == begin_) {
        if (last_) return false;
        want *= 2;
      } else {
        want = piece_;
      }
    }
  }
  // 1: the records' array ended (from_ just past it); 0: the piece is read up to from_, what
  // comes next is in next; -1: the file cannot be read so. The records are read from at, the
  // start of one, by the scanner.
  int RecordsIn(Next& next, size_t at) {
    const char* const data = buffer_.data();
    const char* const end = data + end_;
    for (;;) {
      if (out_.Count() == db::kMaxRecords) return -1;
      const size_t held = out_.records.size(), cut = out_.cut, passed_over = out_.passed_over;
      const char* p = data + at;
      const RecordScanner::Result result = scanner_.Scan(p, end);
      if (result != RecordScanner::Result::kDone) {
        // Cut by the piece's end (the next piece starts with this record), or given up.
        out_.records.resize(held);
        out_.cut = cut;
        out_.passed_over = passed_over;
        from_ = at;
        return result == RecordScanner::Result::kShort ? 0 : -1;
      }
      next = Next::kAfter;
      at = static_cast<size_t>(p - data);
      while (at < end_ && IsBlank(buffer_[at])) ++at;
      if (at == end_) {
        from_ = end_;
        return 0;
      }
      if (buffer_[at] == ']') {
        from_ = at + 1;
        return 1;
      }
      if (buffer_[at] != ',') return -1;
      next = Next::kElement;
      for (++at; at < end_ && IsBlank(buffer_[at]);) ++at;
      if (at == end_) {
        from_ = end_;
        return 0;
      }
    }
  }

  // The rest of the root object after its records, read to the end of the file.
  bool Tail() {
    size_t want = piece_;
    do {
      if (!Piece(from_, want)) return false;
      from_ = begin_;
      want *= 2;
    } while (!last_);
    size_t at = begin_;
    while (at < end_ && IsBlank(buffer_[at])) ++at;
    if (at < end_ && buffer_[at] == ',') {
      // The keys that follow, as an object of their own; a comma must have one after it.
      size_t first = at + 1;
      while (first < end_ && IsBlank(buffer_[first])) ++first;
      if (first == end_ || buffer_[first] != '"') return false;
      buffer_[at] = '{';
      end_ = filled_;
      buffer_[end_] = ' ';
      od::document doc;
      od::object root;
      if (parser_.iterate(buffer_.data() + at, end_ - at, buffer_.size() - at).get(doc) || doc.get_object().get(root))
        return false;
      for (auto item : root) {
        od::field field;
        std::string_view key;
        if (std::move(item).get(field)) return false;
        const char* key_at = field.key().raw() - 1;
        if (field.unescaped_key().get(key) || key == "records") return false;
        if (!json_.RootKey(doc, key, key_at, field.value(), root_) || json_.Broken()) return false;
      }
      if (const char* rest = nullptr; !doc.current_location().get(rest)) return false;
    } else {
      if (at == end_ || buffer_[at] != '}') return false;
      for (++at; at < end_; ++at)
        if (!IsBlank(buffer_[at])) return false;
    }
    json_.Finish(root_);
    return true;
  }

  static constexpr size_t kRoom = 2 + simdjson::SIMDJSON_PADDING;  // the ']', a blank, the parser's padding
  static_assert(kRoom >= RecordScanner::kLookAhead);
  static constexpr size_t kLongestLine = kPieceSize;

  const ReadPiece& read_;
  ImportedList& out_;
  JsonReader json_;
  RecordScanner scanner_;
  JsonReader::Root root_;
  size_t piece_;
  od::parser parser_;
  std::string buffer_ = std::string(1 + kRoom, ' ');  // byte 0: room for a '[' before a piece
  size_t filled_ = 1;  // bytes of the file held, from 1
  bool ended_ = false;
  size_t begin_ = 1, end_ = 1;  // the piece
  bool last_ = false;           // the piece ends where the file does
  size_t from_ = 1;             // where the next piece begins
  char kept_[2] = {};
};

}  // namespace

void ReadJsonList(std::string& text, const ImportOptions& options, ImportedList& out) {
  const size_t size = text.size();
  if (db::TrimBlanks(text).find_first_not_of("\r\n") == std::string::npos) {
    out.Fail({1, 1, "", "an empty file: no JSON document"});
    return;
  }
  text.reserve(size + simdjson::SIMDJSON_PADDING);
  od::parser parser;
  od::document doc;
  JsonReader reader(std::string_view(text.data(), size), options, out);
  if (error_code e = parser.iterate(text.data(), size, text.capacity()).get(doc)) {
    // The parser checks the UTF-8 of the whole text first, and says only that it is bad.
    if (const size_t bad = FirstInvalidUtf8(text); e == simdjson::UTF8_ERROR && bad != std::string::npos) {
      const TextPlace place = PlaceOf(text, bad);
      out.Fail({place.line, place.column, "", "invalid UTF-8 (the file must be UTF-8)"});
      return;
    }
    reader.Unwalkable(e);
    return;
  }
  reader.Read(doc);
}

}  // namespace importing

namespace importing {

bool ReadJsonListInPieces(const ReadPiece& read, const ImportOptions& options, ImportedList& out, size_t piece) {
  PieceReader reader(read, options, out, piece);
  return reader.Read();
}

}  // namespace importing
