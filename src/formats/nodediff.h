// NODEDIFF: the commands that turn last week's nodelist into this week's. Its first line is
// the old list's first line; then "Ann" adds the next nn lines of the diff, "Cnn" copies nn
// lines of the old list and "Dnn" passes over nn of them, from the old list's first line on.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace formats::nodelist {

struct DiffResult {
  bool ok = false;
  uint32_t line = 0;    // where it failed: a line of the diff, 0 for the new list as a whole
  std::string message;  // what failed
  std::string list;     // the new list: every line ending in CR LF, then 0x1A
  uint16_t crc = 0;     // the new list's CRC, as computed
};

DiffResult ApplyDiff(std::string_view old_list, std::string_view diff);

}  // namespace formats::nodelist
