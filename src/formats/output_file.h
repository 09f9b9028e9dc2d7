// What the writers share: the name of an output, the banner line of the text tables, the
// texts made from the working hours, the operator and the address, and a buffered output file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "db/record.h"
#include "platform/file.h"

namespace formats {

// Where a writer's bytes go: the file of that name on the file system, or standard output.
struct OutputName {
  std::string path;
  bool standard_output = false;

  // A name in code page 866, as typed at the prompt, in its native form.
  static OutputName FromCp866(const std::string& cp866_name);
};

// The first line of the text tables: the 38-character lead-in and our 35-character notice.
const std::string& ExportBanner();
inline constexpr size_t kExportBannerLength = 38 + 35;

// Minutes after midnight of start and end as "HH:MM-HH:MM" (11 characters).
std::string HoursRange(uint16_t start, uint16_t end);
// The same into out[0..10], without building a text.
void HoursRangeInto(char* out, uint16_t start, uint16_t end);
inline constexpr size_t kHoursRangeLength = 11;

// SysOpName up to its first "/", and NetAddress up to its first "@".
std::string_view FirstSysOp(const db::BbsRecord& record);
std::string_view BareAddress(const db::BbsRecord& record);

// The characters of a counted field, as stored (a length beyond the capacity is cut to it).
template <size_t N>
std::string_view FieldText(const util::CountedText<N>& field) {
  return {reinterpret_cast<const char*>(field.chars), field.length < N ? field.length : N};
}
// A text from its (from + 1)th character on; empty when it is shorter.
inline std::string_view From(std::string_view text, size_t from) {
  return from < text.size() ? text.substr(from) : std::string_view{};
}

// A line under construction of a fixed-width table: pieces are appended, each cut or filled
// with spaces to its width. Holds its room once, so building a row costs no allocation; a
// piece beyond the room is cut at its end.
class RowBuilder {
 public:
  explicit RowBuilder(size_t capacity) : row_(new char[capacity]), capacity_(capacity) {}
  void Clear() { size_ = 0; }
  RowBuilder& Add(std::string_view text) { return Padded(text, text.size()); }
  RowBuilder& Padded(std::string_view text, size_t width) {
    if (width > capacity_ - size_) width = capacity_ - size_;
    const size_t n = text.size() < width ? text.size() : width;
    char* at = row_.get() + size_;
    if (n > 0) std::memcpy(at, text.data(), n);
    if (width > n) std::memset(at + n, ' ', width - n);
    size_ += width;
    return *this;
  }
  // A signed number in decimal, cut or filled to width.
  RowBuilder& Number(int32_t value, size_t width);
  RowBuilder& Hours(uint16_t start, uint16_t end);
  std::string_view Text() const { return {row_.get(), size_}; }
  size_t Size() const { return size_; }

 private:
  std::unique_ptr<char[]> row_;
  size_t capacity_;
  size_t size_ = 0;
};

// An output file written through a buffer, over platform::File: the buffer goes to the file
// through File::Write when it is full, before a seek and at Close, and every failure raises the
// run-time error with its DOS number at once. The file is a user's: it is written as a new
// version that replaces the old one at Close (File::CreateReplacing). When the program stops
// on the way (a damaged record, a read error, a failed write) nothing of the new version stays
// and the old file is as it was.
class OutputFile {
 public:
  static constexpr size_t kBufferSize = 256 * 1024;

  OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts the new version of the file. The name is code page 866 and goes to the file system
  // as its native form; the contents stay code page 866.
  void Create(const std::string& cp866_name);
  void Create(const OutputName& name);
  void Write(const void* bytes, size_t count);
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  // The text and a carriage return and line feed.
  void WriteLine(std::string_view text);
  // On an output that cannot seek (a pipe, standard output) a position inside the bytes not
  // yet handed over is still reached, within the buffer.
  void Seek(int64_t position);
  void Close();
  // Close in two steps, for files that change together (platform::File::Finish and Replace).
  void Finish();
  void Replace();

 private:
  void Flush();

  platform::File file_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;     // bytes in the buffer
  size_t cursor_ = 0;   // where the next byte goes in it; below used_ after a seek back
  bool flushed_ = false;  // some bytes have been handed over to the file
};

}  // namespace formats
