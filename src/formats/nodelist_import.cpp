#include "formats/nodelist_import.h"

#include <algorithm>
#include <functional>

#include "db/crc32.h"
#include "formats/nodelist_hours.h"
#include "platform/file.h"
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

// The flags of FTS-5001 that the record keeps apart, sorted by name for a binary search. The
// Internet flags are matched by their name before a colon (IBN:host:port).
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
static_assert(std::is_sorted(kKnownFlags.begin(), kKnownFlags.end(),
                             [](const KnownFlag& a, const KnownFlag& b) { return a.name < b.name; }));

FlagKind KindOf(std::string_view flag) {
  const size_t colon = flag.find(':');
  const std::string_view name = flag.substr(0, colon);
  const auto at = std::lower_bound(kKnownFlags.begin(), kKnownFlags.end(), name,
                                   [](const KnownFlag& k, std::string_view n) { return k.name < n; });
  if (at == kKnownFlags.end() || at->name != name) return FlagKind::kOther;
  // Only an Internet flag carries a value; "CM:x" is no CM.
  return colon == std::string_view::npos || at->kind == FlagKind::kInternet ? at->kind : FlagKind::kOther;
}

// A nodelist text as the list writes texts: "_" as a space, anything outside printable ASCII
// as "?" (the nodelist holds ASCII only), cut to the field.
// The record's fields start zeroed: a text is written in place, the bytes behind it stay 0.
template <size_t N>
void SetText(util::CountedText<N>& field, std::string_view raw) {
  const size_t n = raw.size() < N ? raw.size() : N;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(raw[i]);
    field.chars[i] = c == '_' ? ' ' : (c < 0x20 || c > 0x7E) ? '?' : c;
  }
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
    for (char c : piece) {
      const auto b = static_cast<unsigned char>(c);
      *p++ = b == '_' ? ' ' : (b < 0x20 || b > 0x7E) ? '?' : b;
    }
    field_.length = static_cast<uint8_t>(at + need);
    return true;
  }

 private:
  util::CountedText<N>& field_;
};

// A few pieces kept aside without allocating: more than fit in a field are never needed.
class Pieces {
 public:
  void Add(std::string_view p) {
    if (count_ < items_.size()) items_[count_++] = p;
  }
  const std::string_view* begin() const { return items_.data(); }
  const std::string_view* end() const { return items_.data() + count_; }

 private:
  std::array<std::string_view, 64> items_{};
  size_t count_ = 0;
};

template <size_t N>
void SetNumbers(util::CountedText<N>& field, std::initializer_list<std::pair<uint32_t, char>> parts) {
  char text[N];
  size_t n = 0;
  for (const auto& [v, after] : parts) {
    char digits[10];
    size_t d = 0;
    uint32_t x = v;
    do digits[d++] = static_cast<char>('0' + x % 10);
    while ((x /= 10) != 0);
    while (d > 0 && n < N) text[n++] = digits[--d];
    if (after != 0 && n < N) text[n++] = after;
  }
  field.Set(std::string_view(text, n));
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
  SetText(r.Name, e.name);
  SetText(r.Location, e.location);
  SetText(r.SysOpName, e.sysop);
  SetNumbers(r.NetAddress, {{e.zone, ':'}, {e.net, '/'}, {e.node, 0}});
  r.MaxSpeed.Set(static_cast<int32_t>(std::min<uint32_t>(e.baud, INT32_MAX)));
  r.IsPublic = e.keyword == Keyword::kPvt ? 0 : 1;

  Joined modem(r.Modem);
  Pieces internet, other, modem_left;
  bool mail_only = false, every_hour = false, requests = false;
  std::optional<Period> online;
  std::string_view flags = e.flags;
  while (!flags.empty()) {
    const size_t comma = flags.find(',');
    const std::string_view flag = flags.substr(0, comma);
    flags = comma == std::string_view::npos ? std::string_view{} : flags.substr(comma + 1);
    if (flag.empty() || flag == "U") continue;
    switch (KindOf(flag)) {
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
  if (dialled) SetText(r.Phone, e.phone);
  Joined extra(r.ExtraInfo);
  if (e.keyword != Keyword::kNode) extra.Add(KeywordName(e.keyword));
  for (auto f : internet) extra.Add(f);
  if (mail_only) extra.Add("MO");
  if (!dialled && e.phone != kUnpublished) extra.Add(e.phone);
  for (auto f : other) extra.Add(f);
  for (auto f : modem_left) extra.Add(f);

  const std::optional<Period> mail = ZoneMailHour(e.zone);
  std::optional<Period> work = every_hour ? kWholeDay : online ? online : mail;
  if (work) {
    const Period local = Shifted(*work, utc_offset);
    r.WorkDays = kEveryDay;
    r.WorkStart.Set(local.start);
    r.WorkEnd.Set(local.end);
    r.WorkStartWeekend.Set(local.start);
    r.WorkEndWeekend.Set(local.end);
    r.WorkTime.Set(PeriodText(local));
    r.WorkTimeWeekend = r.WorkTime;
    if (requests) r.FreqTime = r.FreqTimeWeekend = r.WorkTime;
  }
  if (mail) {
    r.MailTime.Set(PeriodText(Shifted(*mail, utc_offset)) + " (ZMH)");
    r.MailTimeWeekend = r.MailTime;
  }
  db::SealRecord(r);
  return r;
}

namespace {

// One pass over the nodelist: its summary and what is wrong with it; put (when given) gets
// every record in order.
ImportResult Pass(std::string_view text, const ImportOptions& options,
                  const std::function<void(const db::BbsRecord&)>* put) {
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
    if (++s.records <= kMaxListRecords && put != nullptr) (*put)(ToRecord(e, options.utc_offset));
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

}  // namespace

ImportResult Survey(std::string_view text, const ImportOptions& options) { return Pass(text, options, nullptr); }

ImportResult Import(std::string_view text, const ImportOptions& options) {
  std::vector<db::BbsRecord> records;
  const std::function<void(const db::BbsRecord&)> put = [&records](const db::BbsRecord& r) { records.push_back(r); };
  ImportResult result = Pass(text, options, &put);
  if (result.failure == ImportFailure::kNone) result.records = std::move(records);
  return result;
}

bool WriteImportedList(const std::string& path, std::string_view text, const ImportOptions& options,
                       const ImportResult& survey, std::string& error) {
  if (survey.failure != ImportFailure::kNone) {
    error = "the nodelist does not import";
    return false;
  }
  try {
    platform::File out;
    out.CreateReplacing(path);
    db::DbHeader header{};
    header.ListDate.Set(survey.summary.date);
    header.RecordCount.Set(static_cast<uint16_t>(survey.summary.records));
    // The records go out in pieces of a few hundred, through one buffer.
    constexpr size_t kPiece = 1024;
    std::vector<db::BbsRecord> piece;
    piece.reserve(kPiece);
    out.Write(&header, sizeof header);
    const std::function<void(const db::BbsRecord&)> put = [&](const db::BbsRecord& r) {
      piece.push_back(r);
      if (piece.size() == kPiece) {
        out.Write(piece.data(), piece.size() * sizeof(db::BbsRecord));
        piece.clear();
      }
    };
    Pass(text, options, &put);
    out.Write(piece.data(), piece.size() * sizeof(db::BbsRecord));
    out.Close();
    return true;
  } catch (const platform::RuntimeError& e) {
    error = platform::SystemErrorText(e);
    return false;
  }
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
