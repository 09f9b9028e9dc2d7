#include "formats/nodelist_import.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "db/crc32.h"
#include "formats/nodelist_hours.h"
#include "formats/text_blocks.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/plain_file.h"

namespace formats::nodelist {

namespace {

constexpr uint8_t kEveryDay = 0x7F;
constexpr std::string_view kUnpublished = "-Unpublished-";

enum class FlagKind : uint8_t { kOther, kEveryHour, kMailOnly, kListedOnly, kFileRequests, kModem, kInternet };

struct KnownFlag {
  std::string_view name;
  FlagKind kind;
};

// The flags of FTS-5001 that the record keeps apart. The Internet flags are matched by their
// name before a colon (IBN:host:port).
constexpr std::array<KnownFlag, 54> kKnownFlags = {{
    {"CM", FlagKind::kEveryHour},   {"CSP", FlagKind::kModem},       {"H14", FlagKind::kModem},
    {"H16", FlagKind::kModem},      {"H96", FlagKind::kModem},       {"HST", FlagKind::kModem},
    {"IBN", FlagKind::kInternet},   {"ICM", FlagKind::kInternet},    {"IEM", FlagKind::kInternet},
    {"IFC", FlagKind::kInternet},   {"IFT", FlagKind::kInternet},    {"IMI", FlagKind::kInternet},
    {"INA", FlagKind::kInternet},   {"IP", FlagKind::kInternet},     {"ISDN", FlagKind::kModem},
    {"ISE", FlagKind::kInternet},   {"ITN", FlagKind::kInternet},    {"ITX", FlagKind::kInternet},
    {"IUC", FlagKind::kInternet},   {"IVM", FlagKind::kInternet},    {"LO", FlagKind::kListedOnly},
    {"MAX", FlagKind::kModem},      {"MNP", FlagKind::kModem},       {"MO", FlagKind::kMailOnly},
    {"PEP", FlagKind::kModem},      {"V110H", FlagKind::kModem},     {"V110L", FlagKind::kModem},
    {"V120H", FlagKind::kModem},    {"V120L", FlagKind::kModem},     {"V21", FlagKind::kModem},
    {"V22", FlagKind::kModem},      {"V29", FlagKind::kModem},       {"V32", FlagKind::kModem},
    {"V32B", FlagKind::kModem},     {"V32T", FlagKind::kModem},      {"V33", FlagKind::kModem},
    {"V34", FlagKind::kModem},      {"V42", FlagKind::kModem},       {"V42B", FlagKind::kModem},
    {"V90C", FlagKind::kModem},     {"V90S", FlagKind::kModem},      {"VFC", FlagKind::kModem},
    {"X2C", FlagKind::kModem},      {"X2S", FlagKind::kModem},       {"X75", FlagKind::kModem},
    {"XA", FlagKind::kFileRequests}, {"XB", FlagKind::kFileRequests}, {"XC", FlagKind::kFileRequests},
    {"XP", FlagKind::kFileRequests}, {"XR", FlagKind::kFileRequests}, {"XW", FlagKind::kFileRequests},
    {"XX", FlagKind::kFileRequests}, {"Z19", FlagKind::kModem},      {"ZYX", FlagKind::kModem},
}};

// A flag's name of at most eight characters as a number (0 for a longer one, which is none of
// the known flags), and the known flags in a table by that number, looked up in a step or two.
constexpr uint64_t NameKey(std::string_view name) {
  if (name.size() > 8) return 0;
  uint64_t key = 0;
  for (const char c : name) key = key << 8 | static_cast<unsigned char>(c);
  return key;
}

struct KnownKinds {
  static constexpr size_t kSlots = 128;
  static constexpr size_t Slot(uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 57); }
  std::array<uint64_t, kSlots> keys{};  // 0: an empty slot
  std::array<FlagKind, kSlots> kinds{};
};
constexpr KnownKinds MakeKnownKinds() {
  KnownKinds t;
  for (const KnownFlag& f : kKnownFlags) {
    const uint64_t key = NameKey(f.name);
    size_t at = KnownKinds::Slot(key);
    while (t.keys[at] != 0) at = (at + 1) % KnownKinds::kSlots;
    t.keys[at] = key;
    t.kinds[at] = f.kind;
  }
  return t;
}
constexpr KnownKinds kKnownKinds = MakeKnownKinds();

// The kind of a flag by the number of its name; with_value: a colon follows the name.
FlagKind KindOf(uint64_t key, bool with_value) {
  if (key == 0) return FlagKind::kOther;
  size_t at = KnownKinds::Slot(key);
  while (kKnownKinds.keys[at] != key) {
    if (kKnownKinds.keys[at] == 0) return FlagKind::kOther;
    at = (at + 1) % KnownKinds::kSlots;
  }
  const FlagKind kind = kKnownKinds.kinds[at];
  // Only an Internet flag carries a value; "CM:x" is no CM.
  return !with_value || kind == FlagKind::kInternet ? kind : FlagKind::kOther;
}

// A nodelist's character as the list writes it: "_" as a space, anything outside printable
// ASCII as "?" (the nodelist holds ASCII only).
constexpr uint8_t ListChar(unsigned char c) { return c == '_' ? ' ' : (c < 0x20 || c > 0x7E) ? '?' : c; }

struct ListChars {
  std::array<uint8_t, 256> of{};
};
constexpr ListChars MakeListChars() {
  ListChars t;
  for (unsigned c = 0; c < 256; ++c) t.of[c] = ListChar(static_cast<unsigned char>(c));
  return t;
}
constexpr ListChars kListChars = MakeListChars();

// The same for sixteen characters at once.
inline Block ListBlock(Block v) {
  const auto odd = reinterpret_cast<Block>((v < 0x20) | (v > 0x7E));
  const auto space = reinterpret_cast<Block>(v == '_');
  return (v & ~(odd | space)) | (odd & '?') | (space & ' ');
}

// Characters of a nodelist's text at p as the list writes them.
inline uint8_t* PutListChars(uint8_t* p, std::string_view raw) {
  for (const char c : raw) *p++ = kListChars.of[static_cast<unsigned char>(c)];
  return p;
}

// A nodelist text as the list writes it, cut to the field. The record's fields start zeroed:
// a text is written in place, the bytes behind it stay 0. It goes sixteen characters at a time
// while a whole block fits in the field (the text may be read up to readable_end past its end;
// what of a block is not the text's is stored as zeros), the rest one by one.
template <size_t N>
void SetText(util::CountedText<N>& field, std::string_view raw, const char* readable_end) {
  using Signed = int8_t __attribute__((vector_size(16)));
  constexpr Signed kIndex = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const size_t n = raw.size() < N ? raw.size() : N;
  const char* const raw_end = raw.data() + raw.size();
  const char* const readable = readable_end != nullptr && readable_end > raw_end ? readable_end : raw_end;
  size_t i = 0;
  for (; i < n && i + kBlock <= N; i += kBlock) {
    const size_t left = n - i;
    const auto keep = static_cast<int8_t>(left < kBlock ? left : kBlock);
    const auto kept = reinterpret_cast<Block>(kIndex < keep);
    StoreBlock(reinterpret_cast<char*>(field.chars + i), ListBlock(LoadBlock(raw.data() + i, readable)) & kept);
  }
  if (i < n) PutListChars(field.chars + i, raw.substr(i, n - i));
  field.length = static_cast<uint8_t>(n);
}

// Comma-joined pieces written straight into a text field, each whole: a piece that does not
// fit is left out.
template <size_t N>
class Joined {
 public:
  explicit Joined(util::CountedText<N>& field) : field_(field) {}
  bool Add(std::string_view piece) {
    const size_t at = field_.length;
    const size_t need = piece.size() + (at == 0 ? 0 : 1);
    if (piece.empty() || at + need > N) return false;
    uint8_t* p = field_.chars + at;
    if (at != 0) *p++ = ',';
    PutListChars(p, piece);
    field_.length = static_cast<uint8_t>(at + need);
    return true;
  }

 private:
  util::CountedText<N>& field_;
};

// A few pieces kept aside without allocating (nor clearing room for them): more than fit in a
// field are never needed.
class Pieces {
 public:
  void Add(std::string_view p) {
    if (count_ < kMost) items_[count_++] = {p.data(), p.size()};
  }
  size_t Count() const { return count_; }
  std::string_view operator[](size_t i) const { return {items_[i].data, items_[i].size}; }

 private:
  static constexpr size_t kMost = 64;
  struct Item {
    const char* data;
    size_t size;
  };
  Item items_[kMost];  // the first count_ of them
  size_t count_ = 0;
};

// A number's decimal digits at p; returns where they end.
inline uint8_t* PutDecimal(uint8_t* p, uint32_t v) {
  uint8_t digits[10];
  uint8_t* d = digits + sizeof digits;
  do *--d = static_cast<uint8_t>('0' + v % 10);
  while ((v /= 10) != 0);
  const auto n = static_cast<size_t>(digits + sizeof digits - d);
  std::memcpy(p, d, n);
  return p + n;
}

// zone:net/node in a field whose bytes are zero (it holds the longest, 17 characters).
template <size_t N>
void SetAddress(util::CountedText<N>& field, uint16_t zone, uint16_t net, uint16_t node) {
  static_assert(N >= 17);
  uint8_t* p = PutDecimal(field.chars, zone);
  *p++ = ':';
  p = PutDecimal(p, net);
  *p++ = '/';
  p = PutDecimal(p, node);
  field.length = static_cast<uint8_t>(p - field.chars);
}

// The text of the hours, and what follows it as far as it fits, in a field whose bytes are zero.
template <size_t N>
void SetPeriod(util::CountedText<N>& field, Period p, std::string_view after = {}) {
  static_assert(N >= kPeriodTextSize);
  PutPeriodText(reinterpret_cast<char*>(field.chars), p);
  const size_t extra = std::min(after.size(), N - kPeriodTextSize);
  if (extra > 0) std::memcpy(field.chars + kPeriodTextSize, after.data(), extra);
  field.length = static_cast<uint8_t>(kPeriodTextSize + extra);
}

bool IsPhoneDialled(std::string_view phone, size_t capacity) {
  return !phone.empty() && phone != kUnpublished && phone.substr(0, 4) != "000-" && phone.size() <= capacity;
}

// A host name or an IPv4 address; anything else is not taken as one.
bool IsHostName(std::string_view host) {
  if (host.empty() || host.size() > 253 || host.front() == '-' || host.front() == '.') return false;
  for (char c : host)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
      return false;
  return true;
}

}  // namespace

const std::vector<util::OptionDef>& ImportOptionDefs() {
  static const std::vector<util::OptionDef> defs = {
      {"--utc-offset", util::OptionValue::kText, "±HH:MM", "the offset from UTC of the list's hours", 0, 0, false},
      {"--zone", util::OptionValue::kNumber, "Z", "keep zone Z", 1, 32767, false},
      {"--region", util::OptionValue::kNumber, "R", "keep region R", 1, 32767, false},
      {"--net", util::OptionValue::kNumber, "N", "keep net N", 1, 32767, false},
  };
  return defs;
}

bool IsImportOptionName(std::string_view name) {
  for (const util::OptionDef& s : ImportOptionDefs())
    if (s.name == name) return true;
  return false;
}

std::optional<std::string> TakeImportOptions(const util::ParsedCommandLine& line, ImportOptions& o,
                                             bool& utc_offset_given) {
  utc_offset_given = false;
  for (const auto& [name, value] : line.options) {
    if (name == "--utc-offset") {
      const auto offset = ParseUtcOffset(value);
      if (!offset)
        return "--utc-offset must be an offset from UTC from -12:00 to +14:00 (such as +03:00), not '" + value + "'";
      o.utc_offset = *offset;
      utc_offset_given = true;
      continue;
    }
    std::vector<uint32_t>* set = name == "--zone" ? &o.zones : name == "--region" ? &o.regions : name == "--net" ? &o.nets : nullptr;
    if (set == nullptr) continue;
    const auto n = static_cast<uint32_t>(util::ParseWholeNumber(value, 1, 32767).value_or(0));
    if (std::find(set->begin(), set->end(), n) == set->end()) set->push_back(n);
  }
  return std::nullopt;
}

std::string ImportOptionsKey(const ImportOptions& o) {
  std::string key = "u" + UtcOffsetText(o.utc_offset);
  key.erase(key.find(':'), 1);
  auto add = [&key](char kind, std::vector<uint32_t> set) {
    std::sort(set.begin(), set.end());
    for (uint32_t v : set) key += std::string("-") + kind + std::to_string(v);
  };
  add('z', o.zones);
  add('r', o.regions);
  add('n', o.nets);
  if (!o.check_crc) key += "-nocrc";
  return key;
}

bool Keeps(const ImportOptions& o, const Entry& e) {
  auto in = [](const std::vector<uint32_t>& set, uint32_t v) {
    return set.empty() || std::find(set.begin(), set.end(), v) != set.end();
  };
  return in(o.zones, e.zone) && in(o.regions, e.region) && in(o.nets, e.net);
}

db::BbsRecord ToRecord(const Entry& e, int utc_offset) {
  db::BbsRecord r{};
  MakeRecord(e, utc_offset, r);
  return r;
}

void MakeRecord(const Entry& e, int utc_offset, db::BbsRecord& r) {
  SetText(r.Name, e.name, e.text_end);
  SetText(r.Location, e.location, e.text_end);
  SetText(r.SysOpName, e.sysop, e.text_end);
  SetAddress(r.NetAddress, e.zone, e.net, e.node);
  r.MaxSpeed.Set(static_cast<int32_t>(std::min<uint32_t>(e.baud, INT32_MAX)));
  r.IsPublic = e.keyword == Keyword::kPvt ? 0 : 1;

  Joined modem(r.Modem);
  Pieces internet, other, modem_left;
  bool mail_only = false, every_hour = false, requests = false;
  std::optional<Period> online;
  // The flags one by one, the number of each one's name (before a colon) made on the way.
  for (const char *p = e.flags.data(), *const end = p + e.flags.size(); p < end;) {
    const char* const start = p;
    uint64_t key = 0;
    size_t name = 0;
    bool with_value = false;
    for (; p < end && *p != ','; ++p) {
      if (with_value) continue;
      if (*p == ':') {
        with_value = true;
      } else {
        key = key << 8 | static_cast<unsigned char>(*p);
        ++name;
      }
    }
    const std::string_view flag(start, static_cast<size_t>(p - start));
    if (p < end) ++p;  // its comma
    if (flag.empty() || flag == "U") continue;
    switch (KindOf(name <= 8 ? key : 0, with_value)) {
      case FlagKind::kEveryHour: every_hour = true; break;
      case FlagKind::kMailOnly: mail_only = true; break;
      case FlagKind::kListedOnly: r.IsPublic = 0; break;
      case FlagKind::kFileRequests: requests = true; break;
      case FlagKind::kModem:
        if (!modem.Add(flag)) modem_left.Add(flag);
        break;
      case FlagKind::kInternet: internet.Add(flag); break;
      case FlagKind::kOther:
        if (auto t = OnlineTimeFlag(flag)) online = online ? online : t;
        else other.Add(flag);
        break;
    }
  }

  // The phone is dialled as written when the field holds it; an Internet form (country code
  // 000) or a longer one stays in the extra information.
  const bool dialled = IsPhoneDialled(e.phone, r.Phone.kCapacity);
  if (dialled) SetText(r.Phone, e.phone, e.text_end);
  Joined extra(r.ExtraInfo);
  if (e.keyword != Keyword::kNode) extra.Add(KeywordName(e.keyword));
  for (size_t i = 0; i < internet.Count(); ++i) extra.Add(internet[i]);
  if (mail_only) extra.Add("MO");
  if (!dialled && e.phone != kUnpublished) extra.Add(e.phone);
  for (size_t i = 0; i < other.Count(); ++i) extra.Add(other[i]);
  for (size_t i = 0; i < modem_left.Count(); ++i) extra.Add(modem_left[i]);

  const std::optional<Period> mail = ZoneMailHour(e.zone);
  std::optional<Period> work = every_hour ? kWholeDay : online ? online : mail;
  if (work) {
    const Period local = Shifted(*work, utc_offset);
    r.WorkDays = kEveryDay;
    r.WorkStart.Set(local.start);
    r.WorkEnd.Set(local.end);
    r.WorkStartWeekend.Set(local.start);
    r.WorkEndWeekend.Set(local.end);
    SetPeriod(r.WorkTime, local);
    r.WorkTimeWeekend = r.WorkTime;
    if (requests) r.FreqTime = r.FreqTimeWeekend = r.WorkTime;
  }
  if (mail) {
    SetPeriod(r.MailTime, Shifted(*mail, utc_offset), " (ZMH)");
    r.MailTimeWeekend = r.MailTime;
  }
  db::SealRecord(r);
}

namespace {

// One pass over the nodelist: its summary and what is wrong with it; put gets every entry that
// makes a record of the list, in order (none beyond the most a list holds).
template <typename Put>
ImportResult Pass(std::string_view text, const ImportOptions& options, Put&& put) {
  ImportResult result;
  ImportSummary& s = result.summary;
  Reader reader(text);
  auto fail = [&](ImportFailure f) {
    result.failure = f;
    return result;
  };
  if (reader.Failed()) {
    result.error = reader.GetError();
    return fail(ImportFailure::kSyntax);
  }
  s.stated_crc = reader.First()->crc;
  s.date = reader.First()->date;
  if (s.date == 0) {
    result.error = Error{1, "its first line names no date (such as \"May 2, 2014\")"};
    return fail(ImportFailure::kNoDate);
  }
  Entry e;
  while (reader.Next(e)) {
    if (!Keeps(options, e)) {
      ++s.left_aside;
      continue;
    }
    ++s.lines[static_cast<size_t>(e.keyword)];
    if (e.keyword == Keyword::kDown) continue;
    if (++s.records <= kMaxListRecords) put(e);
  }
  s.comment_lines = reader.CommentLines();
  s.computed_crc = reader.Crc();
  if (reader.Failed()) {
    result.error = reader.GetError();
    return fail(ImportFailure::kSyntax);
  }
  if (options.check_crc && !s.stated_crc) return fail(ImportFailure::kNoCrc);
  if (options.check_crc && *s.stated_crc != s.computed_crc) return fail(ImportFailure::kCrcMismatch);
  if (s.records > kMaxListRecords) return fail(ImportFailure::kTooMany);
  return result;
}

// A list file as a pass makes it: the header and the records in pieces of a few hundred, each
// record made in place in the piece and the piece written whole. The header goes first with
// the date and count given, and is written again at the end when they were not yet known.
class ListFileOut {
 public:
  ListFileOut(platform::File& file, int32_t date, uint16_t count)
      : file_(file), bytes_(std::make_unique<uint8_t[]>(kRoom)) {
    header_.ListDate.Set(date);
    header_.RecordCount.Set(count);
    std::memcpy(bytes_.get(), &header_, sizeof header_);
    used_ = sizeof header_;
  }
  // The next record, all of its bytes zero.
  db::BbsRecord& Next() {
    if (used_ + sizeof(db::BbsRecord) > kRoom) Flush();
    auto* r = reinterpret_cast<db::BbsRecord*>(bytes_.get() + used_);
    std::memset(r, 0, sizeof *r);
    used_ += sizeof *r;
    return *r;
  }
  // The rest written, the header with the final date and count, and the file put in place.
  void Close(int32_t date, uint16_t count) {
    const bool again = (date != header_.ListDate.Get() || count != header_.RecordCount.Get()) && written_ > 0;
    header_.ListDate.Set(date);
    header_.RecordCount.Set(count);
    if (written_ == 0) std::memcpy(bytes_.get(), &header_, sizeof header_);
    Flush();
    if (again) {
      file_.Seek(0);
      file_.Write(&header_, sizeof header_);
    }
    file_.Close();
  }

 private:
  static constexpr size_t kPiece = 512;  // records
  static constexpr size_t kRoom = sizeof(db::DbHeader) + kPiece * sizeof(db::BbsRecord);
  void Flush() {
    file_.Write(bytes_.get(), used_);
    written_ += used_;
    used_ = 0;
  }

  platform::File& file_;
  db::DbHeader header_{};
  std::unique_ptr<uint8_t[]> bytes_;
  size_t used_ = 0;
  uint64_t written_ = 0;
};

}  // namespace

ImportResult Survey(std::string_view text, const ImportOptions& options) {
  return Pass(text, options, [](const Entry&) {});
}

ImportResult Import(std::string_view text, const ImportOptions& options) {
  std::vector<db::BbsRecord> records;
  ImportResult result = Pass(text, options, [&](const Entry& e) { MakeRecord(e, options.utc_offset, records.emplace_back()); });
  if (result.failure == ImportFailure::kNone) result.records = std::move(records);
  return result;
}

bool ImportList(const std::string& path, std::string_view text, const ImportOptions& options, ImportResult& result,
                std::string& error) {
  // A device or a FIFO takes the bytes as they come (and opening a FIFO waits for its reader),
  // so it is opened and written only once the nodelist is known to import. A new file is made
  // in the same pass, and dropped when the nodelist does not import.
  ImportResult survey;
  const auto surveyed = [&] {
    survey = Survey(text, options);
    if (survey.failure == ImportFailure::kNone) return true;
    result = std::move(survey);
    return false;
  };
  const bool through = platform::IsSpecialFile(path);
  if (through && !surveyed()) return false;
  platform::File file;
  try {
    file.CreateReplacing(path);
  } catch (const platform::RuntimeError& e) {
    // What is wrong with the nodelist is said first.
    if (!through && !surveyed()) return false;
    result = std::move(survey);
    error = platform::SystemErrorText(e);
    return false;
  }
  if (!through && !file.IsTemporary() && !surveyed()) return false;  // it became one meanwhile
  ListFileOut out(file, survey.summary.date, static_cast<uint16_t>(survey.summary.records));
  bool written = true;
  result = Pass(text, options, [&](const Entry& e) {
    if (!written) return;
    try {
      MakeRecord(e, options.utc_offset, out.Next());
    } catch (const platform::RuntimeError& x) {
      error = platform::SystemErrorText(x);
      written = false;
    }
  });
  if (result.failure != ImportFailure::kNone) {
    error.clear();
    file.Discard();
    return false;
  }
  if (!written) return false;
  try {
    out.Close(result.summary.date, static_cast<uint16_t>(result.summary.records));
  } catch (const platform::RuntimeError& x) {
    error = platform::SystemErrorText(x);
    return false;
  }
  return true;
}

bool WriteImportedList(const std::string& path, std::string_view text, const ImportOptions& options,
                       const ImportResult& survey, std::string& error) {
  ImportResult result;
  if (survey.failure == ImportFailure::kNone && ImportList(path, text, options, result, error)) return true;
  if (result.failure != ImportFailure::kNone || survey.failure != ImportFailure::kNone)
    error = "the nodelist does not import";
  return false;
}

std::optional<TelnetAddress> TelnetOf(const db::BbsRecord& r) {
  std::string_view extra = r.ExtraInfo.View();
  std::optional<std::string_view> itn;
  std::string_view ina;
  while (!extra.empty()) {
    const size_t comma = extra.find(',');
    const std::string_view flag = extra.substr(0, comma);
    extra = comma == std::string_view::npos ? std::string_view{} : extra.substr(comma + 1);
    if (flag == "ITN" || flag.substr(0, 4) == "ITN:") itn = itn ? itn : flag;
    else if (flag.substr(0, 4) == "INA:" && ina.empty()) ina = flag.substr(4);
  }
  if (!itn) return std::nullopt;
  // ITN, ITN:port, ITN:host, ITN:host:port.
  std::string_view host = ina, value = itn->size() > 4 ? itn->substr(4) : std::string_view{};
  uint32_t port = 23;
  auto as_port = [](std::string_view v) -> std::optional<uint32_t> {
    if (v.empty() || v.size() > 5) return std::nullopt;
    uint32_t n = 0;
    for (char c : v) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<uint32_t>(c - '0');
    }
    return n >= 1 && n <= 65535 ? std::optional<uint32_t>(n) : std::nullopt;
  };
  if (!value.empty()) {
    const size_t colon = value.rfind(':');
    if (value.find_first_not_of("0123456789") == std::string_view::npos) {
      const auto p = as_port(value);
      if (!p) return std::nullopt;
      port = *p;
    } else if (colon != std::string_view::npos) {
      const auto p2 = as_port(value.substr(colon + 1));
      if (!p2) return std::nullopt;
      port = *p2;
      host = value.substr(0, colon);
    } else {
      host = value;
    }
  }
  // Without INA the system's name is its host, where it is one ("bbs.example.org").
  const std::string name = r.Name.Get();
  if (host.empty() && name.find('.') != std::string::npos && IsHostName(name)) host = name;
  if (!IsHostName(host)) return std::nullopt;
  return TelnetAddress{std::string(host), static_cast<uint16_t>(port)};
}

}  // namespace formats::nodelist
