// The Terminate phone directory: a 101-byte header, a blank entry, then one 247-byte entry per
// BBS. The header holds the number of entries, so it is built last and written over the room
// left for it at the start of the file.
#include <algorithm>
#include <cstring>
#include <memory>

#include "formats/output_file.h"
#include "formats/registry.h"
#include "formats/writer.h"
#include "util/layout.h"
#include "util/text.h"

namespace formats {

namespace {

constexpr size_t kHeaderSize = 101;
constexpr size_t kEntrySize = 247;
// The directory's room: the blank entry and this many BBS entries.
constexpr int kMaxEntries = 500;

constexpr std::string_view kNotice = "Made by Zalvor list team, 1996";
static_assert(kNotice.size() == 30);

void PutByte(uint8_t* area, size_t offset, uint8_t value) { area[offset] = value; }

void PutWord(uint8_t* area, size_t offset, uint16_t value) { util::WriteLittleEndian(area + offset, 2, value); }

void PutLong(uint8_t* area, size_t offset, int32_t value) {
  util::WriteLittleEndian(area + offset, 4, static_cast<uint32_t>(value));
}

// A counted text of up to capacity characters: the length byte, then the characters; the
// bytes behind them stay as they are (zero in a cleared area).
void PutCounted(uint8_t* area, size_t offset, std::string_view text, size_t capacity) {
  const size_t n = std::min(text.size(), capacity);
  area[offset] = static_cast<uint8_t>(n);
  std::copy_n(text.data(), n, area + offset + 1);
}

void FillEntry(uint8_t* entry, const db::BbsRecord& record) {
  std::memset(entry, 0, kEntrySize);
  PutCounted(entry, 0, FieldText(record.Name), 30);
  // The phone without its first six characters (the area part), always 20 characters long.
  char phone[20];
  const std::string_view rest = From(FieldText(record.Phone), 6);
  std::memset(phone, ' ', sizeof phone);
  std::copy_n(rest.data(), std::min(rest.size(), sizeof phone), phone);
  PutCounted(entry, 31, std::string_view(phone, sizeof phone), 24);
  PutLong(entry, 57, record.MaxSpeed.Get());
  PutByte(entry, 74, 1);
  PutByte(entry, 75, 1);
  PutWord(entry, 101, record.WorkStart.Get());
  PutWord(entry, 103, record.WorkEnd.Get());
  PutByte(entry, 105, 1);
  PutCounted(entry, 106, FieldText(record.SysOpName), 40);
  PutCounted(entry, 147, FieldText(record.NetAddress), 40);
  PutByte(entry, 219, 1);
  PutByte(entry, 220, 7);
}

void FillHeader(uint8_t* header, const char* version, int written) {
  std::memset(header, 0, kHeaderSize);
  PutCounted(header, 5, std::string_view(version, 4), 5);
  PutCounted(header, 11, kNotice, 30);
  // The count words hold the number of entries written minus one; 0 for an empty directory.
  const auto count = static_cast<uint16_t>(written > 0 ? written - 1 : 0);
  PutWord(header, 42, count);
  PutWord(header, 93, 1);
  PutByte(header, 95, 1);
  PutByte(header, 96, 1);
  PutWord(header, 97, 1);
  PutWord(header, 99, count);
}

class Terminate final : public ListWriter {
 public:
  Terminate(const char* version, const OutputName& name) : version_(version), name_(name) {}

  void Begin(const ListInfo&) override {
    out_.Create(name_);
    // Room for the header, which is known only at the end, then the blank entry.
    std::memset(area_, 0, sizeof area_);
    out_.Write(area_, kHeaderSize);
    out_.Write(area_, kEntrySize);
  }

  void Record(const ListRecord& r) override {
    FillEntry(area_, *r.record);
    out_.Write(area_, kEntrySize);
    ++written_;
  }

  void End() override {
    FillHeader(area_, version_, written_);
    out_.Seek(0);
    out_.Write(area_, kHeaderSize);
    out_.Close();
  }

 private:
  const char* version_;
  OutputName name_;
  OutputFile out_;
  uint8_t area_[kEntrySize];
  int written_ = 0;
};

constexpr const char* kLoses =
    "every field but the name, the phone after its area code, the top speed, the weekday hours, the SysOp and the "
    "address; the BBSes after the 500th";

}  // namespace

const Format& Terminate30Format() {
  static const Format format{
      .name = "terminate30",
      .summary = "Terminate 3.0 phone directory (the first 500 BBSes)",
      .default_name = "TERM30.FON",
      .example = "zalvor-db export terminate30 RODO_ZEV.DAT TERM30.FON",
      .menu_label = "Terminate 3.0",
      .loses = kLoses,
      .room = kMaxEntries,
      .writer = [](const OutputName& out, const FormatOptions&) -> std::unique_ptr<ListWriter> {
        return std::make_unique<Terminate>("3.00", out);
      },
  };
  return format;
}

const Format& Terminate15Format() {
  static const Format format{
      .name = "terminate15",
      .summary = "Terminate 1.50 phone directory (the first 500 BBSes)",
      .default_name = "TERM15.FON",
      .example = "zalvor-db export terminate15 RODO_ZEV.DAT TERM15.FON",
      .menu_label = "Terminate 1.50",
      .loses = kLoses,
      .room = kMaxEntries,
      .writer = [](const OutputName& out, const FormatOptions&) -> std::unique_ptr<ListWriter> {
        return std::make_unique<Terminate>("1.50", out);
      },
  };
  return format;
}

}  // namespace formats
