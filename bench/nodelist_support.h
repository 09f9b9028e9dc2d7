// A generated FidoNet nodelist for the measurements of its import, and the least work its
// import must do before the list is written: the nodelist read with one call and its CRC-16
// checked.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/crc16.h"
#include "formats/nodelist.h"
#include "perf_support.h"

namespace perf {

// A nodelist of `lines` lines at most, CR LF, with its CRC and its end mark: zones, regions and
// nets as real lists have them, a comment every 20th line, a third of the nodes Down, and the
// kinds of flags real nodes carry. Every line that is neither a comment nor Down makes a record
// of the list; the nodelist ends early once it holds `records` of them. `*made` is their count.
inline std::string MakeNodelist(uint32_t lines, uint32_t records = UINT32_MAX, uint32_t* made = nullptr) {
  static const char* const kFlags[] = {
      "CM,XA,V34,V42B,IBN,INA:bbs.example.org", "V32B,V42B,XX,U,TuB", "MO,LO,V22", "CM,IBN,ITN:2323,INA:h.example.net",
      "V34,V42B,X2C,XW,TND",                    "",                   "XA,V90C,V34,V42B,HST,H16,ZYX,ENC"};
  std::string body;
  body.reserve(size_t{lines} * 80);
  uint32_t node = 0, net = 5000, count = 0;
  for (uint32_t i = 1; i < lines && count < records; ++i) {
    if (i % 20 == 0) {
      body += ";S A comment line of the list, as real lists carry between their nets\r\n";
      continue;
    }
    std::string line;
    if (i == 1) line = "Zone,2,Europe,Moscow,Zone_Coordinator,7-095-111-2233,9600,CM,IBN";
    else if (i % 997 == 1) line = "Region," + std::to_string(10 + i % 80) + ",Region,Place,Coordinator,7-1-2,9600,CM";
    else if (i % 97 == 1) line = "Host," + std::to_string(++net % 32767 + 1) + ",Net,Place,Host,7-095-1-2,9600,CM";
    else {
      const char* keyword = i % 3 == 0 ? "Down" : i % 11 == 0 ? "Pvt" : i % 13 == 0 ? "Hold" : i % 17 == 0 ? "Hub" : "";
      node = node % 32767 + 1;
      line = std::string(keyword) + "," + std::to_string(node) + ",Node_Number_" + std::to_string(i) +
             ",Moscow,Sysop_Name_" + std::to_string(i % 1000) + "," +
             (i % 11 == 0 ? "-Unpublished-" : "7-095-" + std::to_string(100 + i % 900) + "-" + std::to_string(1000 + i % 9000)) +
             ",33600," + kFlags[i % 7];
    }
    if (line.rfind("Down,", 0) != 0) ++count;
    body += line + "\r\n";
  }
  if (made) *made = count;
  return ";A FidoNet Nodelist for Friday, May 2, 2014 -- Day number 122 : " +
         formats::nodelist::CrcText(formats::Crc16(body)) + "\r\n" + body + "\x1A";
}

// The nodelist read with one call into `buffer` (room for all of it and one byte more) and its
// CRC checked.
inline uint16_t ReadAndCheckNodelist(const std::string& path, std::string& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open " + path);
  const ssize_t n = ::read(fd, buffer.data(), buffer.size());
  ::close(fd);
  if (n <= 0) Fail("cannot read " + path);
  const std::string_view text(buffer.data(), static_cast<size_t>(n));
  const size_t body = text.find('\n') + 1;
  const uint16_t crc = formats::Crc16(text.substr(body, text.size() - body - 1));
  if (formats::nodelist::CrcText(crc) != text.substr(body - 7, 5)) Fail("the limit's CRC does not match");
  return crc;
}

}  // namespace perf
