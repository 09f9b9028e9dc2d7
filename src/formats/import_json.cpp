// The list from JSON, through simdjson's On-Demand parser: the document is walked once, in its
// order, and each value stored into its record as it is met; a fault names its line, its
// column and the path of keys to it (records[2].WorkStart.minutes).
#include <simdjson.h>

#include <algorithm>
#include <cstdint>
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

// The keys of a record in the order the export writes them, with their RecordKeys() numbers.
struct KeyAt {
  std::string_view name;
  size_t key;
};
const std::vector<KeyAt>& KeyOrder() {
  static const std::vector<KeyAt> order = [] {
    std::vector<KeyAt> o;
    const auto add = [&](std::string_view name) { o.push_back({name, RecordKeys().at(name)}); };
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
  Where(const char* whole) : whole_(whole) {}
  Where(size_t index, const char* key, std::string_view part) : index_(index), key_(key), part_(part) {}
  std::string Text() const {
    if (key_ == nullptr) return whole_;
    std::string p = "records[" + std::to_string(index_) + "]";
    if (*key_) p += std::string(".") + key_;
    if (!part_.empty()) p += "." + std::string(part_);
    return p;
  }

 private:
  std::string whole_;
  size_t index_ = 0;
  const char* key_ = nullptr;  // none: the whole path is whole_
  std::string_view part_;
};

class JsonReader {
 public:
  JsonReader(std::string_view text, const ImportOptions& options, ImportedList& out)
      : text_(text), options_(options), out_(out), fit_(options.cut ? TextFit::kCut : TextFit::kRefuse) {}

  void Read(od::document& doc) {
    od::object root;
    if (error_code e = doc.get_object().get(root)) {
      od::json_type type;
      if (e == simdjson::INCORRECT_TYPE && !doc.type().get(type))
        return Fault(text_.data(), "", std::string("the document is ") + TypeName(type) +
                                           ", not an object with \"list_date\" and \"records\"");
      return Syntax(e, doc, "");
    }
    std::optional<int32_t> date, day_number;
    bool have_records = false;
    for (auto item : root) {
      od::field field;
      if (error_code e = std::move(item).get(field)) return Syntax(e, doc, "");
      const char* key_at = field.key().raw() - 1;
      std::string_view key;
      if (error_code e = field.unescaped_key().get(key)) return Syntax(e, doc, "");
      od::value value = field.value();
      const std::string path(key);
      if (key == "records") {
        have_records = true;
        if (!ReadRecords(doc, value)) return;
      } else if (key == "list_date") {
        if (!ReadDate(doc, value, date)) return;
      } else if (key == "list_day_number") {
        int64_t n = 0;
        if (!Integer(doc, value, path, n)) return;
        if (n < INT32_MIN || n > INT32_MAX) Fault(At(value), path, std::to_string(n) + " is out of range (32 bits)");
        else day_number = static_cast<int32_t>(n);
      } else if (options_.ignore_unknown) {
        ++out_.passed_over;
        if (!Skip(doc, value, path)) return;
      } else {
        Fault(key_at, path, "unknown key (the keys are list_date, list_day_number and records)");
        if (!Skip(doc, value, path)) return;
      }
    }
    // A document wholly read leaves no place to stand on.
    if (const char* rest = nullptr; !doc.current_location().get(rest))
      return Fault(rest, "", SyntaxText(simdjson::TRAILING_CONTENT));
    if (!have_records) Fault(text_.data(), "", "no \"records\": not a list");
    // The date, where the file has it; the day number for a date of no calendar year.
    out_.list_date = date ? date : day_number;
  }

  // The parser's fault: where it stands, and nothing more is read.
  void Syntax(error_code e, od::document& doc, const Where& path) {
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
      return Skip(doc, value, "records");
    }
    od::object object;
    if (error_code e = value.get_object().get(object)) return Syntax(e, doc, "records"), false;
    uint64_t seen = 0;
    size_t next_key = 0;
    for (auto item : object) {
      od::field field;
      if (error_code e = std::move(item).get(field)) return Syntax(e, doc, "records"), false;
      const od::raw_json_string raw_key = field.key();
      const char* key_at = raw_key.raw() - 1;
      // The keys mostly come in the export's order: the one after the last is tried first, on
      // its bytes as they stand (a key that equals it only once unescaped takes the long way).
      const std::vector<KeyAt>& order = KeyOrder();
      std::string_view key;
      size_t k = SIZE_MAX;
      if (next_key < order.size() && raw_key.unsafe_is_equal(order[next_key].name)) {
        key = order[next_key].name;
        k = order[next_key++].key;
      } else if (error_code e = field.unescaped_key().get(key)) {
        return Syntax(e, doc, "records"), false;
      } else if (const auto found = RecordKeys().find(key); found != RecordKeys().end()) {
        k = found->second;
        next_key = OrderOf(k) + 1;
      }
      od::value v = field.value();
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
      if (k >= Fields().size()) {
        if (!Skip(doc, v, "records")) return false;
        continue;
      }
      if (!ReadField(doc, Fields()[k], v, index, record)) return false;
    }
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
      if (!Integer(doc, value, path, n)) return false;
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
    std::string fault;
    switch (field.kind) {
      case FieldKind::kText: {
        if (type != od::json_type::string) {
          WrongType(value, Path(index, field.name), "a text (a string)");
          return Skip(doc, value, Path(index, field.name));
        }
        std::string_view s;
        if (error_code e = value.get_string().get(s)) return Syntax(e, doc, Path(index, field.name)), false;
        size_t replaced = 0;
        fault = StoreText(field, s, record, fit_, out_.cut, replaced);
        break;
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
        if (!Integer(doc, value, Path(index, field.name), n)) return false;
        if (n == INT64_MIN) return true;
        fault = StoreNumber(field, n, record);
        break;
      }
      case FieldKind::kDays:
      case FieldKind::kMinutes: {
        const bool days = field.kind == FieldKind::kDays;
        const char* text_key = days ? "days" : "time";
        const char* number_key = days ? "byte" : "minutes";
        Parts parts;
        if (type == od::json_type::object) {
          od::object object;
          if (error_code e = value.get_object().get(object)) return Syntax(e, doc, Path(index, field.name)), false;
          for (auto item : object) {
            od::field f;
            if (error_code e = std::move(item).get(f)) return Syntax(e, doc, Path(index, field.name)), false;
            const char* key_at = f.key().raw() - 1;
            std::string_view key;
            if (error_code e = f.unescaped_key().get(key)) return Syntax(e, doc, Path(index, field.name)), false;
            od::value v = f.value();
            const bool is_text = key == text_key, is_number = key == number_key;
            const Where path = Path(index, field.name, key);
            if ((is_text && parts.text) || (is_number && parts.number)) {
              Fault(key_at, path, "given twice");
              parts.bad = true;
              if (!Skip(doc, v, path)) return false;
            } else if (is_text || is_number) {
              if (!Part(doc, v, field, path, is_text, parts)) return false;
            } else {
              Fault(key_at, path,
                    std::string("unknown key (the keys are \"") + text_key + "\" and \"" + number_key + "\")");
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
        fault = days ? StoreDays(field, text, parts.number, record) : StoreHours(field, text, parts.number, record);
        break;
      }
    }
    if (!fault.empty()) Fault(at, Path(index, field.name), fault);
    return true;
  }

  static uint8_t& record_byte(db::BbsRecord& r, const FieldInfo& f) { return reinterpret_cast<uint8_t*>(&r)[f.offset]; }

  std::string_view text_;
  const ImportOptions& options_;
  ImportedList& out_;
  TextFit fit_;
  std::string what_;   // a fault's text, while it is found
  std::string names_;  // the day names of the array read last, joined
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
