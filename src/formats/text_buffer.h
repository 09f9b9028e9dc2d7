// Text made in place for an output file: a writer asks for room, writes its bytes there through
// a plain pointer and says where it stopped; the text goes to the file in pieces at least as
// large as the file's own buffer, which the file hands on without copying them.
#pragma once
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "formats/output_file.h"
#include "formats/writer.h"

namespace formats {

class TextBuffer {
 public:
  // The size of the pieces handed to the file, and how much one call of Room may ask at most.
  static constexpr size_t kPiece = OutputFile::kBufferSize;
  static constexpr size_t kMaxRoom = 64 * 1024;

  explicit TextBuffer(OutputFile& out) : out_(out), data_(new char[kPiece + kMaxRoom]) {}
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  // Where at least n more bytes (n at most kMaxRoom) may be written.
  char* Room(size_t n) {
    if (kPiece + kMaxRoom - used_ < n) Flush();
    room_end_ = used_ + n;
    return data_.get() + used_;
  }
  // The bytes up to end (a pointer from Room, moved on by what was written) are the text's
  // from now on.
  // A writer that wrote more than it asked room for has a wrong bound: the program stops
  // rather than go on with what it may have overwritten.
  void Commit(const char* end) {
    used_ = static_cast<size_t>(end - data_.get());
    if (used_ > room_end_) std::abort();
    if (used_ >= kPiece) Flush();
  }
  void Append(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
      const size_t n = text.size() - at < kMaxRoom ? text.size() - at : kMaxRoom;
      char* p = Room(n);
      std::memcpy(p, text.data() + at, n);
      Commit(p + n);
      at += n;
    }
  }
  // Hands what is here on to the file.
  void Flush() {
    if (used_ == 0) return;
    const size_t n = used_;
    used_ = 0;
    if (tap_) tap_->Add({data_.get(), n});
    out_.Write(data_.get(), n);
  }

  // What sees every byte of the text, in order, as it goes to the file (a check of what is
  // written, which may refuse it by raising).
  class Tap {
   public:
    virtual void Add(std::string_view bytes) = 0;

   protected:
    ~Tap() = default;
  };
  void SetTap(Tap* tap) { tap_ = tap; }

 private:
  OutputFile& out_;
  Tap* tap_ = nullptr;
  std::unique_ptr<char[]> data_;
  size_t used_ = 0;
  size_t room_end_ = 0;  // where the room of the last Room call ends
};

// A writer whose text is made in place into one output file: Open creates the file, Finish
// flushes the last of the text and puts the file in its place.
class TextFileWriter : public ListWriter {
 protected:
  explicit TextFileWriter(const OutputName& name) : name_(name), out_(file_) {}
  void Open() { file_.Create(name_); }
  void Finish() {
    out_.Flush();
    file_.Close();
  }

 private:
  OutputName name_;
  OutputFile file_;

 protected:
  TextBuffer out_;
};

// Eight bytes of a text at once, as one word w: whether any of them is zero, whether any is
// below n (n at most 0x80), whether any is c, and whether all of them are ASCII and printable
// (no control character, no 0x7F) and none of them one of those given.
constexpr uint64_t kEachByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr bool AnyByteZero(uint64_t w) { return ((w - kEachByte) & ~w & kHighBits) != 0; }
constexpr bool AnyByteBelow(uint64_t w, uint8_t n) { return ((w - kEachByte * n) & ~w & kHighBits) != 0; }
constexpr bool AnyByteIs(uint64_t w, char c) { return AnyByteZero(w ^ (kEachByte * static_cast<uint8_t>(c))); }
template <typename... Chars>
constexpr bool PrintableAsciiWithout(uint64_t w, Chars... excluded) {
  return (w & kHighBits) == 0 && !AnyByteBelow(w, 0x20) && !AnyByteIs(w, 0x7F) && !(AnyByteIs(w, excluded) || ...);
}

// Writers of text at a pointer: each returns where the text ends.
inline char* Put(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}
// The decimal digits of 0 to 99 in pairs, "00" to "99".
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839404142434445464748495051525354"
    "5556575859606162636465666768697071727374757677787980818283848586878889909192939495969798990";
// A number of 0 to 99 as two digits.
inline char* PutTwoDigits(char* p, unsigned value) {
  std::memcpy(p, kDigitPairs + 2 * value, 2);
  return p + 2;
}
// Four digits of a number below 10000, with its leading zeros.
inline char* PutFourDigits(char* p, unsigned value) { return PutTwoDigits(PutTwoDigits(p, value / 100), value % 100); }
// A number in decimal: at most 20 characters. Most numbers of a record are small, so those of
// up to four digits are made from the pairs, and those of a 32-bit word from them by four.
inline char* PutNumber(char* p, int64_t value) {
  if (value < 0 || value > UINT32_MAX) return std::to_chars(p, p + 20, value).ptr;
  if (value >= 10000) {
    const auto v = static_cast<uint32_t>(value);
    if (v < 100000000) return PutFourDigits(PutNumber(p, v / 10000), v % 10000);
    const uint32_t low = v % 100000000;
    return PutFourDigits(PutFourDigits(PutNumber(p, v / 100000000), low / 10000), low % 10000);
  }
  const auto v = static_cast<unsigned>(value);
  if (v < 10) {
    *p = static_cast<char>('0' + v);
    return p + 1;
  }
  if (v < 100) return PutTwoDigits(p, v);
  if (v < 1000) {
    *p = static_cast<char>('0' + v / 100);
    return PutTwoDigits(p + 1, v % 100);
  }
  return PutFourDigits(p, v);
}

}  // namespace formats
