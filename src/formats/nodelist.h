// The FidoNet nodelist: its first line, its data lines with their place in the hierarchy of
// zones, regions and nets, and its check value. A reader walks a whole nodelist's text line
// by line and hands out each data line; comment lines only count and pass into the CRC.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace formats::nodelist {

enum class Keyword : uint8_t { kNode, kZone, kRegion, kHost, kHub, kPvt, kHold, kDown };
inline constexpr size_t kKeywords = 8;
// "Zone", "Hub", ...; "node" for the empty keyword.
std::string_view KeywordName(Keyword k);

// The first line: ";A FidoNet Nodelist for Friday, May 2, 2014 -- Day number 122 : 22374".
struct FirstLine {
  std::string text;             // the line without its end
  std::optional<uint16_t> crc;  // the number after its last colon
  int32_t date = 0;             // the day number of its date, 0 when it names none
  int32_t day_of_year = 0;      // its "Day number", 0 when it names none
};
// The first line when it is a nodelist's (a comment naming a nodelist), else nothing.
std::optional<FirstLine> ParseFirstLine(std::string_view line);
// A CRC as nodelists write it: five digits, with leading zeros.
std::string CrcText(uint16_t crc);
// Whether the bytes start like a nodelist: the first line of a plain one.
bool LooksLikeNodelist(std::string_view start);

// One data line. The texts point into the nodelist's text and keep its "_" for spaces.
struct Entry {
  Keyword keyword = Keyword::kNode;
  uint32_t line = 0;  // its line number, from 1
  uint16_t zone = 0, region = 0, net = 0, node = 0;  // zone:net/node, and the region it is in
  std::string_view name, location, sysop, phone, flags;
  uint32_t baud = 0;
  const char* text_end = nullptr;  // of the text they point into: what may be read past their ends
};

struct Error {
  uint32_t line = 0;
  std::string message;
};

class Reader {
 public:
  // text: the whole nodelist; it must outlive the reader and the entries.
  explicit Reader(std::string_view text);

  // The first line, or nothing when the text does not start with a nodelist's (then Failed()).
  const std::optional<FirstLine>& First() const { return first_; }
  // The next data line; false after the last one or at an error (then Failed()).
  bool Next(Entry& e);
  bool Failed() const { return failed_; }
  const Error& GetError() const { return error_; }

  // The CRC of the lines read so far from the second on, each taken as ending in CR LF: the
  // nodelist's own once Next has returned false without an error.
  uint16_t Crc() const;
  uint32_t Lines() const { return line_; }
  uint32_t CommentLines() const { return comments_; }
  bool HadEndOfFile() const { return eof_mark_; }  // the text ended with its 0x1A

 private:
  bool Fail(std::string message);
  bool ParseData(std::string_view line, Entry& e);

  std::string_view rest_;
  const char* end_ = nullptr;  // of the text: what a look at the bytes may read up to
  std::optional<FirstLine> first_;
  // The CRC of the lines before crc_from_; the bytes from there to crc_to_ are those of lines
  // already read as they stand in the text (their ends CR LF), fed to it in long runs.
  uint16_t crc_ = 0;
  const char* crc_from_ = nullptr;
  const char* crc_to_ = nullptr;
  uint32_t line_ = 0;
  uint32_t comments_ = 0;
  uint16_t zone_ = 0, region_ = 0, net_ = 0;
  bool failed_ = false;
  bool eof_mark_ = false;
  Error error_;
};

// The text of a nodelist up to its end-of-file mark (0x1A), which is not part of it.
std::string_view WithoutEndMark(std::string_view text);
// Takes the next line off text: the line without its end (LF, or CR LF), and whether it had
// one (the last line may not). False when text is empty.
bool SplitLine(std::string_view& text, std::string_view& line, bool& ended);

}  // namespace formats::nodelist
