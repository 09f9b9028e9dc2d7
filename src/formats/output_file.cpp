/*
 * Formats the short texts that table writers share and sends their bytes through one fixed buffer
 * to a replaced file or to standard output. Create must come first; Write then gathers bytes,
 * which Flush hands over when room runs out, before most seeks and at Finish. The new version
 * takes the old one's place only in Replace, after Finish. Used and cursor positions part only
 * after a seek back within the buffer.
 */
#include "formats/output_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "platform/errors.h"

#include "formats/text_buffer.h"
#include "platform/cp866.h"
#include "util/text.h"

using namespace platform::literals;

namespace formats {

namespace {

constexpr std::string_view kBannerLeadIn = "Converted from \"Zalvor BBS DataBase\". ";
constexpr std::string_view kBannerNotice = "Copyright (C) 1996 Zalvor list team";
// The header's kExportBannerLength is the sum of these two sizes, so a changed text must change it
// too.
static_assert(kBannerLeadIn.size() == 38);
static_assert(kBannerNotice.size() == 35);

// Two digits of an hour or minute count as the clock text writes them: below 10 with a leading
// zero, otherwise the first two digits of the number (1092 hours give "10").
void TwoDigitsInto(char* out, unsigned value) {
  if (value < 10) {
    out[0] = '0';
    out[1] = static_cast<char>('0' + value);
    return;
  }
  while (value >= 100) value /= 10;
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
}

void MinutesInto(char* out, uint16_t minutes) {
  // A 16-bit count reaches 65535 / 60 = 1092 hours, so three or four digits are possible; they are
  // cut to two to keep the colon and the dash in place.
  const unsigned hours = minutes / 60u;
  if (hours < 100) {
    std::memcpy(out, kDigitPairs + 2 * hours, 2);  // as TwoDigitsInto writes them
  } else {
    TwoDigitsInto(out, hours);
  }
  out[2] = ':';
  std::memcpy(out + 3, kDigitPairs + 2 * (minutes % 60u), 2);
}

}  // namespace

const std::string& ExportBanner() {
  static const std::string banner = std::string(kBannerLeadIn) + std::string(kBannerNotice);
  return banner;
}

void HoursRangeInto(char* out, uint16_t start, uint16_t end) {
  MinutesInto(out, start);
  out[5] = '-';
  MinutesInto(out + 6, end);
}

std::string HoursRange(uint16_t start, uint16_t end) {
  std::string text(kHoursRangeLength, ' ');
  HoursRangeInto(text.data(), start, end);
  return text;
}

std::string_view FirstSysOp(const db::BbsRecord& record) {
  std::string_view name = FieldText(record.SysOpName);
  // Without a "/" find gives npos and the whole name is kept. The view points into the record and
  // must not outlive it.
  return name.substr(0, name.find('/'));
}

std::string_view BareAddress(const db::BbsRecord& record) {
  std::string_view address = FieldText(record.NetAddress);
  return address.substr(0, address.find('@'));
}

RowBuilder& RowBuilder::Number(int32_t value, size_t width) {
  // The longest value, -2147483648, takes 11 characters.
  char digits[12];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  return Padded(std::string_view(digits, static_cast<size_t>(result.ptr - digits)), width);
}

RowBuilder& RowBuilder::Hours(uint16_t start, uint16_t end) {
  char range[kHoursRangeLength];
  HoursRangeInto(range, start, end);
  return Add(std::string_view(range, kHoursRangeLength));
}

OutputName OutputName::FromCp866(const std::string& cp866_name) { return {platform::NativeFileName(cp866_name)}; }

OutputFile::OutputFile() : buffer_(new char[kBufferSize]) {}

void OutputFile::Create(const std::string& cp866_name) { Create(OutputName::FromCp866(cp866_name)); }

void OutputFile::Create(const OutputName& name) {
  used_ = cursor_ = 0;
  flushed_ = false;
  if (name.standard_output) {
    file_.OpenStandardOutput();
  } else {
    file_.CreateReplacing(name.path);
  }
}

void OutputFile::Flush() {
  if (used_ == 0) return;
  // The buffer counts as handed over before the write: a failed write is not tried again.
  const size_t count = used_;
  used_ = cursor_ = 0;
  flushed_ = true;
  file_.Write(buffer_.get(), count);
}

void OutputFile::Write(const void* bytes, size_t count) {
  const auto* p = static_cast<const char*>(bytes);
  // Bytes past the overwritten stretch stay, and used_ grows only when the write runs beyond it.
  if (cursor_ < used_) {
    // Over bytes still in the buffer, after a seek back on an output that cannot seek.
    if (count > kBufferSize - cursor_) throw platform::RuntimeError(platform::kDiskWriteError, ESPIPE, "-");
    std::copy_n(p, count, buffer_.get() + cursor_);
    cursor_ += count;
    used_ = std::max(used_, cursor_);
    return;
  }
  // With 262000 bytes held, 144 are free: a write of 200 flushes first, then starts the empty
  // buffer.
  if (count > kBufferSize - used_) {
    Flush();
    if (count >= kBufferSize) {
      // Flush returns early on an empty buffer without setting this, yet these bytes bypass the
      // buffer, and Seek must know they are gone.
      flushed_ = true;
      file_.Write(p, count);
      return;
    }
  }
  std::copy_n(p, count, buffer_.get() + used_);
  used_ += count;
  cursor_ = used_;
}

void OutputFile::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n", 2);
}

void OutputFile::Seek(int64_t position) {
  // Position used_ itself is allowed: it returns to the end, so appending resumes.
  if (!file_.Seekable() && !flushed_ && position >= 0 && static_cast<uint64_t>(position) <= used_) {
    cursor_ = static_cast<size_t>(position);
    return;
  }
  Flush();
  file_.Seek(position);
}

void OutputFile::Close() {
  // If this throws, Replace is not reached.
  Finish();
  Replace();
}

void OutputFile::Finish() {
  cursor_ = used_;
  Flush();
  file_.Finish();
}

void OutputFile::Replace() { file_.Replace(); }

}  // namespace formats
