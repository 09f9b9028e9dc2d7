// The Telemate dialing directory: one fixed-column line of 131 bytes per BBS (name, phone and
// the same line settings for every entry), and beside it the memo file with each entry's
// working hours as a text line.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bbs/phone.h"
#include "formats/output_file.h"
#include "formats/registry.h"
#include "formats/writer.h"
#include "util/text.h"

namespace formats {

namespace {

constexpr size_t kEntrySize = 131;
constexpr size_t kNameColumn = 0, kNameWidth = 64;
constexpr size_t kPhoneColumn = 64, kPhoneWidth = 21;
constexpr size_t kSettingsColumn = 85;
// Columns 85 to 130: 57600 bits per second, no parity, 8 data bits, 1 stop bit, the entry's
// empty call statistics and its option letters, then the line end.
constexpr std::string_view kSettings = " 57600N810     0  ..-..-.. AMNNNYNNNN0YN 00Z\r\n";
static_assert(kSettingsColumn + kSettings.size() == kEntrySize);
// The directory's room.
constexpr int kMaxEntries = 1000;

constexpr std::string_view kAllDay = "00:00-24:00";

// The hours text of the memo line: "24h" for the whole day, otherwise the range.
std::string_view MemoHours(const char* range) {
  std::string_view text(range, kHoursRangeLength);
  return text == kAllDay ? std::string_view("24h") : text;
}

void PutColumn(char* entry, size_t column, size_t width, std::string_view text) {
  std::copy_n(text.data(), std::min(text.size(), width), entry + column);
}

// The memo file of a Telemate directory of that name: beside it, its name part with ".MEM".
std::string TelemateMemoName(const std::string& directory) {
  // Only the last extension gives way to ".MEM", so that "x.1.fon" and "x.2.fon" keep memo
  // files of their own; a leading dot belongs to the name.
  const std::string folder = util::PathPart(directory, util::PathPiece::kDirectory);
  std::string name = directory.substr(folder.size());
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return folder + name + ".MEM";
}

class Telemate final : public ListWriter {
 public:
  explicit Telemate(const OutputName& name) : name_(name) { line_.reserve(64); }

  void Begin(const ListInfo&) override {
    directory_.Create(name_);
    // The memo file belongs to the directory file: it lies beside it, under its name part.
    memo_.Create(OutputName{TelemateMemoName(name_.path)});
  }

  void Record(const ListRecord& item) override {
    const db::BbsRecord& record = *item.record;
    char entry[kEntrySize];
    std::memset(entry, ' ', kSettingsColumn);
    std::memcpy(entry + kSettingsColumn, kSettings.data(), kSettings.size());
    PutColumn(entry, kNameColumn, kNameWidth, FieldText(record.Name));
    PutColumn(entry, kPhoneColumn, kPhoneWidth, bbs::FormatPhone(FieldText(record.Phone)));

    char weekdays[kHoursRangeLength], weekend[kHoursRangeLength];
    HoursRangeInto(weekdays, record.WorkStart.Get(), record.WorkEnd.Get());
    HoursRangeInto(weekend, record.WorkStartWeekend.Get(), record.WorkEndWeekend.Get());
    const std::string_view w = MemoHours(weekdays), e = MemoHours(weekend);
    char number[12];
    const auto digits = std::to_chars(number, number + sizeof number, item.number);
    line_.assign(number, digits.ptr).append(":").append(w);
    if (e != w) line_.append(", WE: ").append(e);
    memo_.WriteLine(line_);

    directory_.Write(entry, kEntrySize);
  }

  void End() override {
    // Both files or neither: everything that can fail comes before either takes its place.
    memo_.Finish();
    directory_.Finish();
    memo_.Replace();
    directory_.Replace();
  }

 private:
  OutputName name_;
  OutputFile directory_, memo_;
  std::string line_;
};

}  // namespace

const Format& TelemateFormat() {
  static const Format format{
      .name = "telemate",
      .summary = "Telemate 3.10, 4.00 and 4.11 directory and its memo file (OUT's last extension made .MEM; "
                 "1000 BBSes)",
      .default_name = "TELE_ZBD.FON",
      .example = "zalvor-db export telemate RODO_ZEV.DAT TELE_ZBD.FON",
      .menu_label = "Telemate 3.10, 4.00 and 4.11",
      .loses = "every field but the name, the phone and the working hours (in the memo file); the BBSes after "
               "the 1000th",
      .room = kMaxEntries,
      .standard_output = false,
      .companions = [](const std::string& out) { return std::vector<std::string>{TelemateMemoName(out)}; },
      .writer = WriterOf<Telemate>,
  };
  return format;
}

}  // namespace formats
