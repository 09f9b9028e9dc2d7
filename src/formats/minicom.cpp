// minicom's dialing directory (~/.dialdir, version 6): a 14-byte header, then one 215-byte
// record per BBS.
//
//   header  0  magic 0x55AA, 16-bit, the machine's byte order
//           2  version 6, likewise
//           4  record size 215, 16-bit big-endian
//           6  8 zero bytes
//   record  0 name[32]  32 number[32]  64 script[32]  96 username[32]  128 password[32]
//         160 term (3 ANSI)  161 baud[8] "Curr"  169 parity[2] "N"  171 dialtype
//         172 flags  173 bits[2] "8"  175 lastdate[9]  184 lasttime[9]
//         193 count (32-bit big-endian)  197 convfile[16]  213 stopb[2] "1"
//
// Texts end with a zero byte. minicom keeps no notes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "formats/phonebook.h"
#include "formats/reader.h"
#include "formats/registry.h"
#include "formats/text_buffer.h"

namespace formats {

namespace {

constexpr size_t kHeaderSize = 14;
constexpr size_t kRecordSize = 215;
constexpr uint16_t kMagic = 0x55AA;
constexpr uint16_t kVersion = 6;
constexpr uint8_t kTermAnsi = 3;
constexpr uint8_t kFlagWrap = 0x04;  // what minicom sets for an ANSI entry

void HostWord(char* at, uint16_t value) { std::memcpy(at, &value, 2); }

void Text(char* record, size_t offset, size_t size, std::string_view text) {
  const std::string_view cut = CutUtf8(text, size - 1);
  std::memcpy(record + offset, cut.data(), cut.size());
}

std::string Header() {
  std::string h(kHeaderSize, '\0');
  HostWord(h.data(), kMagic);
  HostWord(h.data() + 2, kVersion);
  h[4] = static_cast<char>(kRecordSize >> 8);
  h[5] = static_cast<char>(kRecordSize & 0xFF);
  return h;
}

std::string Name(const PhonebookEntry& e) { return std::string(CutUtf8(e.name, 31)); }

// What every record holds but its name and number.
struct Blank {
  char bytes[kRecordSize] = {};
  Blank() {
    bytes[160] = static_cast<char>(kTermAnsi);
    Text(bytes, 161, 8, "Curr");
    Text(bytes, 169, 2, "N");
    bytes[172] = static_cast<char>(kFlagWrap);
    Text(bytes, 173, 2, "8");
    Text(bytes, 213, 2, "1");
  }
};

// The record of an entry of this name and number at r (kRecordSize bytes).
void PutRecord(char* r, std::string_view name, std::string_view digits) {
  static const Blank blank;
  std::memcpy(r, blank.bytes, kRecordSize);
  Text(r, 0, 32, name);
  Text(r, 32, 32, digits);
}

std::string Record(const PhonebookEntry& e) {
  std::string r(kRecordSize, '\0');
  PutRecord(r.data(), e.name, e.digits);
  return r;
}

void DigitsRecord(TextBuffer& out, std::string_view name, std::string_view digits) {
  char* const p = out.Room(kRecordSize);
  PutRecord(p, name, digits);
  out.Commit(p + kRecordSize);
}

void StreamRecord(TextBuffer& out, std::string_view name, const PhonebookEntry& dial, const db::BbsRecord&) {
  DigitsRecord(out, name, dial.digits);
}

// The header's fault, if any, as the reader names it (the header's 14 bytes at least).
void CheckHeader(std::string_view bytes) {
  uint16_t magic, version;
  std::memcpy(&magic, bytes.data(), 2);
  std::memcpy(&version, bytes.data() + 2, 2);
  const auto size = static_cast<size_t>(static_cast<unsigned char>(bytes[4]) << 8 | static_cast<unsigned char>(bytes[5]));
  if (magic != kMagic) throw PhonebookFormatError("the header", "no minicom dialing directory (its magic number is missing)");
  if (version != kVersion)
    throw PhonebookFormatError("the header", "a version " + std::to_string(version) +
                                                " directory; minicom converts it to version 6 when it is opened");
  if (size != kRecordSize)
    throw PhonebookFormatError("the header", "records of " + std::to_string(size) + " bytes, not 215");
}

void CheckSize(size_t size) {
  if (size > 0 && size < kHeaderSize) throw PhonebookFormatError("the header", "cut short: fewer than its 14 bytes");
  if (size > kHeaderSize && (size - kHeaderSize) % kRecordSize != 0)
    throw PhonebookFormatError("record", (size - kHeaderSize) / kRecordSize + 1,
                               "cut short: " + std::to_string((size - kHeaderSize) % kRecordSize) + " of its 215 bytes");
}

// The reader's rules over the bytes as they come: the header, then whole records.
class MinicomCheck : public PhonebookCheck {
 public:
  void Add(std::string_view bytes) override {
    if (header_.size() < kHeaderSize) {
      const size_t n = std::min(bytes.size(), kHeaderSize - header_.size());
      header_.append(bytes, 0, n);
      if (header_.size() == kHeaderSize) CheckHeader(header_);
    }
    size_ += bytes.size();
  }
  void End() override { CheckSize(size_); }

 private:
  std::string header_;
  size_t size_ = 0;
};

void CutName(std::string& name) { name.resize(CutUtf8(name, 31).size()); }

const PhonebookStream& Stream() {
  static const std::string header = Header();
  static const PhonebookStream stream{
      .head = header,
      .name = CutName,
      .names = EachName<CutName>,
      .entry = StreamRecord,
      .check = [](size_t) {},
      .key = nullptr,
      .fresh = [](const PhonebookFile& existing) { return existing.head.empty(); },
      .check_written = []() -> std::unique_ptr<PhonebookCheck> { return std::make_unique<MinicomCheck>(); },
      .lines = false,
      .telnets = false,
      .entry_of_digits = DigitsRecord,
  };
  return stream;
}

}  // namespace

std::string MinicomDialdir(const std::vector<PhonebookEntry>& entries, const PhonebookFile* existing,
                           MergeCounts* counts) {
  std::vector<WrittenEntry> written;
  written.reserve(entries.size());
  for (const auto& e : entries) written.push_back({Name(e), Record(e), EntryKind::kModem});
  return MergeWritten(Stream(), written, existing, counts);
}

PhonebookFile ReadMinicomDialdir(std::string_view bytes) {
  PhonebookFile file;
  if (bytes.empty()) return file;  // minicom reads an empty file as an empty directory
  CheckSize(std::min(bytes.size(), kHeaderSize));
  CheckHeader(bytes);
  CheckSize(bytes.size());
  file.head = bytes.substr(0, kHeaderSize);
  file.pieces.reserve((bytes.size() - kHeaderSize) / kRecordSize);
  for (size_t at = kHeaderSize; at < bytes.size(); at += kRecordSize) {
    const std::string_view record = bytes.substr(at, kRecordSize);
    // Every entry of minicom's is a modem entry.
    PhonebookPiece& piece = file.pieces.emplace_back();
    piece.name = PieceName::InBytes({record.data(), ::strnlen(record.data(), 32)});
    piece.bytes = record;
    piece.kind = EntryKind::kModem;
  }
  return file;
}

const Format& MinicomFormat() {
  static const ListImport import{"minicom", "minicom's dialing directory .dialdir",
                                 ListImportOptions(), importing::ReadMinicomList};
  static const PhonebookFormat phonebook{MinicomDialdir, ReadMinicomDialdir, &Stream()};
  static const Format format{
      .name = "minicom",
      .summary = "minicom dialing directory .dialdir (binary; no notes)",
      .default_name = ".dialdir",
      .example =
          "zalvor-db export minicom RODO_ZEV.DAT ~/.dialdir --merge",
      .options = {kMerge},
      .loses = "the notes (minicom has no place for them) and name bytes past 31",
      .pass = ListPass::kWhole,
      .phonebook = &phonebook,
      .reader = PhonebookReader<ReadMinicomDialdir>,
      .import = &import,
  };
  return format;
}

}  // namespace formats
