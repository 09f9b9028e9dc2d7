/*
 * Makes a list of invented records from a seed, for which the same arguments give the same list.
 * GenerateList passes one Random through all the helpers, and each draw advances it. The order and
 * number of draws are therefore part of the result: one draw added, removed or moved changes what
 * follows it. The word tables are built once and only read, and each record is sealed after its
 * last field is set.
 */
#include "db/list_generator.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "db/crc32.h"
#include "platform/cp866.h"
#include "util/dates.h"

namespace db {

using namespace platform::literals;

namespace {

// SplitMix64: small, fast and the same on every machine.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    // The state moves by a fixed odd step and wraps at 64 bits, so any seed will do, 0 included;
    // the lines below only mix a copy of it.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
  // Uses up one draw whatever the outcome; 0 is never true and 100 always is.
  bool Chance(uint32_t percent) { return Below(100) < percent; }
  // The vector must not be empty, as Below(0) would divide by zero. An entry listed twice is
  // picked twice as often.
  template <typename T>
  const T& Pick(const std::vector<T>& v) {
    return v[Below(static_cast<uint32_t>(v.size()))];
  }

 private:
  uint64_t state_;
};

struct Words {
  // W() fills these by position, so a vector moved here must move there too. Changing the length
  // of one alters what is picked from it, but not how many draws are made.
  std::vector<std::string> cyr_adjectives, cyr_nouns, lat_words, lat_suffixes, first_names, surnames, modems,
      bbs_software, mailers, terminals, places, orientations, networks;
  std::string filler;  // cut at random for the extra information
};

// Built at the first call and shared from then on. The empty strings in some vectors leave that
// field blank, or a name without a suffix, in part of the records.
const Words& W() {
  static const Words w = {
      {"Северная"_cp, "Тихая"_cp, "Старая"_cp, "Золотая"_cp, "Дальняя"_cp, "Ночная"_cp, "Лесная"_cp, "Вечная"_cp,
       "Синяя"_cp, "Быстрая"_cp},
      {"Звезда"_cp, "Гавань"_cp, "Башня"_cp, "Пристань"_cp, "Крепость"_cp, "Орбита"_cp, "Комета"_cp, "Река"_cp,
       "Тропа"_cp, "Лагуна"_cp, "Сова"_cp, "Мельница"_cp},
      {"Nova", "Quasar", "Pixel", "Lynx", "Vortex", "Echo", "Falcon", "Nexus", "Photon", "Raven", "Sigma", "Orbit",
       "Zephyr", "Basalt", "Cobalt"},
      {" BBS", " Station", " Online", " Node", " Hub", " Point", ""},
      {"Игорь"_cp, "Олег"_cp, "Марина"_cp, "Сергей"_cp, "Алексей"_cp, "Ольга"_cp, "Дмитрий"_cp, "Kirill", "Anton",
       "Вадим"_cp},
      {"Грачев"_cp, "Лунин"_cp, "Тесаков"_cp, "Ветров"_cp, "Пашин"_cp, "Zorin", "Belkin", "Кречет"_cp,
       "Мохов"_cp, "Ясенев"_cp},
      {"ZX Quad 2400", "Orion 14400/V.32bis", "Delta Fax 9600", "Kestrel 28800", "Zalvor Z-1496", "Lumen 16.8 HST",
       "Polar 33.6 V.34+", "Tern 2400 MNP5", ""},
      {"ZBBS 2.14", "Polaris 1.3", "Krug BBS 4.0", "Tundra 3.11", "Vesta/2 1.02", "Hearth 0.97"},
      {"Tundra Mail 2.6", "Zmail 1.40", "Skat 0.9b", "Veter 3.0", ""},
      {"ANSI, VT100", "ANSI, Avatar, TTY", "TTY", "ANSI, VT52, VT100", "RIP, ANSI"},
      {"Залвор"_cp, "Залвор, центр"_cp, "Нижний Залвор"_cp, "Залворск"_cp, "Старые Ключи"_cp, "пос. Ясное"_cp, ""},
      {"Программы для DOS"_cp, "Игры, развлечения"_cp, "Общение, эхоконференции"_cp, "Техника, радиолюбители"_cp,
       "Бизнес и финансы"_cp, "Образование"_cp, "Всё понемногу"_cp, ""},
      {"ZalvorNet", "ZalvorNet, KrugNet", "", "SkatNet"},
      "Большой файловый архив, эхоконференции Залвора, онлайн-игры. "_cp
      "Доступ для новых пользователей сразу после анкеты. Звоните ночью: днём линия занята. "_cp
      "Hовые файлы каждую неделю, лимиты по рейтингу. Сисоп отвечает на письма быстро. "_cp
      "Принимаем файлы по FREQ только от узлов ZalvorNet. Есть доска объявлений и чат. "_cp
      "Вход для гостей закрыт, регистрация по телефону сисопа в указанное время. "_cp
      "Работаем с 1993 года, в выходные возможны перерывы на обслуживание."_cp,
  };
  return w;
}

std::string Digits(Random& rnd, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rnd.Below(10));
  return s;
}

// Joins pieces in order. Every random draw below is a statement of its own or an element of a
// braced list (which C++ evaluates left to right), so a seed gives the same list whatever the
// compiler.
std::string Join(std::initializer_list<std::string> parts) {
  std::string s;
  for (const auto& p : parts) s += p;
  return s;
}

// ddd-dd-dd
std::string Local(Random& rnd) { return Join({Digits(rnd, 3), "-", Digits(rnd, 2), "-", Digits(rnd, 2)}); }

// Gives first .. first + count - 1: Number(rnd, 4700, 20) lies in 4700 .. 4719.
std::string Number(Random& rnd, uint32_t first, uint32_t count) { return std::to_string(first + rnd.Below(count)); }

// Three of the seven forms carry the record's number; the others can repeat within a list. The
// longest name the present words allow is 8 + 1 + 6 + 2 characters and the number's digits, so the
// cut to 30 only matters for longer words.
std::string MakeName(Random& rnd, uint32_t number) {
  const Words& w = W();
  const std::string n = std::to_string(number);
  std::string name;
  switch (rnd.Below(7)) {
    case 0: name = Join({rnd.Pick(w.cyr_adjectives), " ", rnd.Pick(w.cyr_nouns)}); break;
    case 1: name = Join({rnd.Pick(w.lat_words), rnd.Pick(w.lat_suffixes)}); break;
    case 2: name = Join({Number(rnd, 1, 9999), " ", rnd.Pick(w.cyr_nouns)}); break;
    case 3: name = Join({"\"", rnd.Pick(w.cyr_nouns), "\" BBS"}); break;
    case 4: name = Join({rnd.Pick(w.lat_words), "-", n}); break;
    case 5: name = Join({rnd.Pick(w.cyr_nouns), " ", rnd.Pick(w.lat_words), " ", n}); break;
    default: name = Join({rnd.Pick(w.cyr_adjectives), " ", rnd.Pick(w.lat_words), " #", n}); break;
  }
  return name.substr(0, 30);
}

// The shapes reach the different layouts of bbs::PutFormattedPhone: 7 digits, 8 in "(0ddd) dd-dd",
// 10 with the home code or another, and 11 with a leading 8. Two numbers with a comma test that
// only the first is taken, and one record in sixteen or so has no phone.
std::string MakePhone(Random& rnd) {
  switch (rnd.Below(8)) {
    case 0:
    case 1: return "(095) " + Local(rnd);
    case 2: return Local(rnd);
    case 3: return Join({"(0", Digits(rnd, 3), ") ", Digits(rnd, 2), "-", Digits(rnd, 2)});
    case 4: return "8-095-" + Local(rnd);
    case 5: return Join({Local(rnd), ", ", Local(rnd)});
    case 6: return Join({"(0", Digits(rnd, 2), ") ", Local(rnd)});
    default: return rnd.Chance(50) ? std::string() : "095 " + Digits(rnd, 7);
  }
}

std::string Hours(uint16_t start, uint16_t end) { return util::MinutesText(start) + "-" + util::MinutesText(end); }

// Bit 0 of days is Monday and bit 6 Sunday, as bbs::IsWorkingAt reads them; the times are minutes
// after midnight.
struct Schedule {
  uint8_t days;
  uint16_t start, end, start_weekend, end_weekend;
};

Schedule MakeSchedule(Random& rnd) {
  // Both limits are included: half_hours(40, 47) gives 1200 .. 1410, that is 20:00 to 23:30.
  auto half_hours = [&](uint32_t from, uint32_t to) { return static_cast<uint16_t>((from + rnd.Below(to - from + 1)) * 30); };
  switch (rnd.Below(6)) {
    case 0: return {0x7F, 0, 1440, 0, 1440};  // all day, every day
    case 1: {  // nights, across midnight
      const uint16_t s = half_hours(40, 47);
      // At most 480 (08:00), so the start is always later than the end and IsWorkingAt takes its
      // branch across midnight.
      const uint16_t e = half_hours(8, 16);
      return {0x7F, s, e, s, e};
    }
    case 2: return {0x1F, half_hours(14, 20), half_hours(34, 44), 0, 0};  // working days only
    case 3: return {0x60, 0, 0, half_hours(0, 20), half_hours(36, 48)};   // weekends only
    case 4:  // anything at all, on any days
      // Below(128) can give any set of the seven days, the empty one too, and the hours may be
      // equal or in either order.
      return {static_cast<uint8_t>(rnd.Below(128)), half_hours(0, 48), half_hours(0, 48), half_hours(0, 48),
              half_hours(0, 48)};
    // Bit 7 belongs to no weekday, so a record with 0x80 is as closed as one with 0.
    default: return {static_cast<uint8_t>(rnd.Chance(50) ? 0x80 : 0x00), 0, 0, 0, 0};  // no day at all
  }
}

}  // namespace

// The count takes no part in the draws, so with one seed a shorter list equals the start of a
// longer one. ListBytes can hold at most kMaxRecords of them.
ListImage GenerateList(uint32_t count, uint64_t seed, int32_t list_date) {
  ListImage list;
  list.header.ListDate.Set(list_date);
  list.records.resize(count);
  Random rnd(seed);
  const Words& w = W();
  static const std::vector<int32_t> kMin = {300, 1200, 2400, 2400, 9600, 14400, 0};
  static const std::vector<int32_t> kMax = {2400, 9600, 14400, 16800, 19200, 28800, 33600, 115200};
  for (uint32_t i = 0; i < count; ++i) {
    BbsRecord& r = list.records[i];
    r = BbsRecord{};
    r.Name.Set(MakeName(rnd, i + 1));
    r.Phone.Set(MakePhone(rnd));

    const Schedule s = MakeSchedule(rnd);
    r.WorkDays = s.days;
    r.WorkStart.Set(s.start);
    r.WorkEnd.Set(s.end);
    r.WorkStartWeekend.Set(s.start_weekend);
    r.WorkEndWeekend.Set(s.end_weekend);
    // Hours that run from 0 to 1440 get a text even when no weekday is set; otherwise a record
    // without weekdays keeps WorkTime empty.
    if (s.start == 0 && s.end == 1440) r.WorkTime.Set(rnd.Chance(50) ? "круглосуточно"_cp : Hours(0, 1440));
    else if (s.days & 0x1F) r.WorkTime.Set(Hours(s.start, s.end));
    if (s.days & 0x60) r.WorkTimeWeekend.Set(Hours(s.start_weekend, s.end_weekend));

    switch (rnd.Below(4)) {
      case 0: break;
      // Spaces only: a text that is not empty but shows nothing.
      case 1: r.FreqTime.Set("    "); break;
      // Needs WorkTime set above, and copies an empty one as it is.
      case 2: r.FreqTime.Set(r.WorkTime.Get()); break;
      default: r.FreqTime.Set("04:00-05:00"); break;
    }
    if (rnd.Chance(60)) r.MailTime.Set("04:00-05:00 (ZMH)");
    if (rnd.Chance(30)) r.FreqTimeWeekend.Set(r.WorkTimeWeekend.Get());
    if (rnd.Chance(30)) r.MailTimeWeekend.Set("04:00-05:00");

    r.Modem.Set(rnd.Pick(w.modems));
    std::string sysop = Join({rnd.Pick(w.first_names), " ", rnd.Pick(w.surnames)});
    // One in six gets a second person after a slash, one in six a leading slash, and one in twelve
    // no name at all.
    switch (rnd.Below(6)) {
      case 0: sysop += Join({"/", rnd.Pick(w.first_names), " ", rnd.Pick(w.surnames)}); break;
      case 1: sysop = "/" + sysop; break;
      case 2: sysop = rnd.Chance(50) ? std::string() : sysop; break;
      default: break;
    }
    r.SysOpName.Set(sysop);
    if (rnd.Chance(70)) r.SysOpPhone.Set(rnd.Chance(50) ? "(095) " + Digits(rnd, 7) : Local(rnd));
    // Starts at 600, 660, 720 or 780 (10:00 to 13:00) and ends at 1320 (22:00).
    if (rnd.Chance(60)) r.SysOpCallTime.Set(Hours(static_cast<uint16_t>(600 + 60 * rnd.Below(4)), 1320));
    if (rnd.Chance(75)) {
      std::string address = Join({"9:", Number(rnd, 4700, 20), "/", Number(rnd, 1, 300)});
      if (rnd.Chance(40)) address += rnd.Chance(50) ? std::string("@zalvornet") : Join({", 77:100/", Number(rnd, 0, 99), "@krugnet"});
      r.NetAddress.Set(address);
    }
    r.BbsSoftware.Set(rnd.Pick(w.bbs_software));
    r.Terminal.Set(rnd.Pick(w.terminals));
    r.Location.Set(rnd.Pick(w.places));
    r.MailSoftware.Set(rnd.Pick(w.mailers));
    r.OnlineAccess.Set(rnd.Pick(w.networks));
    r.Orientation.Set(rnd.Pick(w.orientations));
    // From the start of a sentence; a fifth of them use all 160 characters.
    size_t from = 0;
    // Skips 0 to 3 sentences, so the filler must contain ". " at least three times: a failed find
    // returns npos, and npos + 2 wraps round to 1.
    for (uint32_t skip = rnd.Below(4); skip > 0; --skip) from = w.filler.find(". ", from) + 2;
    r.ExtraInfo.Set(w.filler.substr(from, rnd.Chance(20) ? 160 : rnd.Below(160)));
    if (rnd.Chance(50)) r.ValidUntil.Set(Join({Number(rnd, 1, 28), "/", Number(rnd, 1, 12), "/97"}));
    const int32_t max_speed = rnd.Pick(kMax);
    int32_t min_speed = rnd.Pick(kMin);
    // Keeps the range in order: a maximum of 2400 drawn with a minimum of 14400 gives 2400 for
    // both.
    if (min_speed > max_speed) min_speed = max_speed;
    r.MinSpeed.Set(min_speed);
    r.MaxSpeed.Set(max_speed);
    r.HasRip = static_cast<uint8_t>(rnd.Below(2));
    r.IsPublic = static_cast<uint8_t>(rnd.Chance(80));
    r.HasIemsi = static_cast<uint8_t>(rnd.Below(2));
    // Must stay last: the check value is computed from the record's bytes, and a checked field
    // changed afterwards would make BbsDatabase::Select raise DamagedRecord.
    SealRecord(r);
  }
  return list;
}

}  // namespace db
