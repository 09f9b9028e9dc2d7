#include "formats/nodelist_import.h"

#include <algorithm>

#include "db/crc32.h"
#include "formats/nodelist_hours.h"

namespace formats::nodelist {

namespace {

constexpr uint8_t kEveryDay = 0x7F;
constexpr std::string_view kUnpublished = "-Unpublished-";

constexpr std::array<std::string_view, 31> kModemFlags = {
    "V21", "V22", "V29", "V32", "V32B", "V32T", "V33", "V34",  "V42",   "V42B",  "V90C",  "V90S",  "X2C", "X2S", "HST", "H14",
    "H16", "H96", "MAX", "PEP", "CSP",  "ZYX",  "Z19", "VFC",  "MNP",   "ISDN",  "X75",   "V110L", "V110H", "V120L", "V120H"};
constexpr std::array<std::string_view, 7> kFileRequestFlags = {"XA", "XB", "XC", "XP", "XR", "XW", "XX"};
constexpr std::array<std::string_view, 13> kInternetFlags = {"INA", "IBN", "ITN", "IFC", "IFT", "IVM", "ITX",
                                                             "IUC", "IMI", "ISE", "IEM", "IP",  "ICM"};

template <size_t N>
bool OneOf(const std::array<std::string_view, N>& set, std::string_view v) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

// A nodelist text as the list writes texts: "_" as a space, anything outside printable ASCII
// as "?" (the nodelist holds ASCII only), cut to the field.
template <size_t N>
void SetText(util::CountedText<N>& field, std::string_view raw) {
  std::string t(raw.substr(0, N));
  for (char& c : t) {
    if (c == '_') c = ' ';
    else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  }
  field.Set(t);
}

// Comma-joined pieces, each whole: a piece that does not fit is left out.
class Joined {
 public:
  explicit Joined(size_t capacity) : capacity_(capacity) {}
  bool Add(std::string_view piece) {
    const size_t need = piece.size() + (text_.empty() ? 0 : 1);
    if (piece.empty() || text_.size() + need > capacity_) return false;
    if (!text_.empty()) text_ += ',';
    text_ += piece;
    return true;
  }
  const std::string& Text() const { return text_; }

 private:
  size_t capacity_;
  std::string text_;
};

std::string Address(const Entry& e) {
  return std::to_string(e.zone) + ":" + std::to_string(e.net) + "/" + std::to_string(e.node);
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

const std::vector<util::OptionSpec>& ImportOptionSpecs() {
  static const std::vector<util::OptionSpec> specs = {
      {"--utc-offset", util::OptionValue::kText, "±HH:MM", "the offset from UTC of the list's hours", 0, 0, false},
      {"--zone", util::OptionValue::kNumber, "Z", "keep zone Z", 1, 32767, false},
      {"--region", util::OptionValue::kNumber, "R", "keep region R", 1, 32767, false},
      {"--net", util::OptionValue::kNumber, "N", "keep net N", 1, 32767, false},
  };
  return specs;
}

bool IsImportOptionName(std::string_view name) {
  for (const util::OptionSpec& s : ImportOptionSpecs())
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
  r.NetAddress.Set(Address(e));
  r.MaxSpeed.Set(static_cast<int32_t>(std::min<uint32_t>(e.baud, INT32_MAX)));
  r.IsPublic = e.keyword == Keyword::kPvt ? 0 : 1;

  Joined modem(r.Modem.kCapacity);
  std::vector<std::string_view> internet, other, modem_left;
  bool mail_only = false, every_hour = false, requests = false;
  std::optional<Period> online;
  std::string_view flags = e.flags;
  while (!flags.empty()) {
    const size_t comma = flags.find(',');
    const std::string_view flag = flags.substr(0, comma);
    flags = comma == std::string_view::npos ? std::string_view{} : flags.substr(comma + 1);
    if (flag.empty() || flag == "U") continue;
    const std::string_view name = flag.substr(0, flag.find(':'));
    if (flag == "CM") every_hour = true;
    else if (flag == "MO") mail_only = true;
    else if (flag == "LO") r.IsPublic = 0;
    else if (OneOf(kFileRequestFlags, flag)) requests = true;
    else if (auto t = OnlineTimeFlag(flag)) online = online ? online : t;
    else if (OneOf(kModemFlags, flag)) {
      if (!modem.Add(flag)) modem_left.push_back(flag);
    }
    else if (OneOf(kInternetFlags, name)) internet.push_back(flag);
    else other.push_back(flag);
  }
  r.Modem.Set(modem.Text());

  // The phone is dialled as written when the field holds it; an Internet form (country code
  // 000) or a longer one stays in the extra information.
  const bool dialled = IsPhoneDialled(e.phone, r.Phone.kCapacity);
  if (dialled) SetText(r.Phone, e.phone);
  Joined extra(r.ExtraInfo.kCapacity);
  if (e.keyword != Keyword::kNode) extra.Add(KeywordName(e.keyword));
  for (auto f : internet) extra.Add(f);
  if (mail_only) extra.Add("MO");
  if (!dialled && e.phone != kUnpublished) extra.Add(e.phone);
  for (auto f : other) extra.Add(f);
  for (auto f : modem_left) extra.Add(f);
  SetText(r.ExtraInfo, extra.Text());

  const std::optional<Period> mail = ZoneMailHour(e.zone);
  std::optional<Period> work = every_hour ? kWholeDay : online ? online : mail;
  if (work) {
    const Period local = Shifted(*work, utc_offset);
    const std::string text = PeriodText(local);
    r.WorkDays = kEveryDay;
    r.WorkStart.Set(local.start);
    r.WorkEnd.Set(local.end);
    r.WorkStartWeekend.Set(local.start);
    r.WorkEndWeekend.Set(local.end);
    r.WorkTime.Set(text);
    r.WorkTimeWeekend.Set(text);
    if (requests) {
      r.FreqTime.Set(text);
      r.FreqTimeWeekend.Set(text);
    }
  }
  if (mail) {
    const std::string text = PeriodText(Shifted(*mail, utc_offset)) + " (ZMH)";
    r.MailTime.Set(text);
    r.MailTimeWeekend.Set(text);
  }
  db::SealRecord(r);
  return r;
}

ImportResult Import(std::string_view text, const ImportOptions& options) {
  ImportResult result;
  ImportSummary& s = result.summary;
  Reader reader(text);
  auto fail = [&](ImportFailure f) {
    result.failure = f;
    result.records.clear();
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
    if (++s.records <= kMaxListRecords) result.records.push_back(ToRecord(e, options.utc_offset));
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
