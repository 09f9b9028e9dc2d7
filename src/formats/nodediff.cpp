/*
 * Builds a new nodelist by running the commands of a diff over the old one. The first lines of
 * both must agree; then a position in the old list moves forward as its lines are copied or passed
 * over, while added lines come out of the diff itself. The result counts as good only when its CRC
 * matches the one that its own first line states.
 */
#include "formats/nodediff.h"

#include <vector>

#include "formats/crc16.h"
#include "formats/nodelist.h"

namespace formats::nodelist {

namespace {

std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  text = WithoutEndMark(text);
  std::string_view line;
  bool ended = false;
  while (SplitLine(text, line, ended)) lines.push_back(line);
  return lines;
}

std::string Lines(size_t n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); }

}  // namespace

DiffResult ApplyDiff(std::string_view old_list, std::string_view diff) {
  DiffResult r;
  // Drops the half-built list, so that a failed result never hands out part of one.
  auto fail = [&](uint32_t line, std::string message) {
    r.ok = false;
    r.line = line;
    r.message = std::move(message);
    r.list.clear();
    return r;
  };
  const std::vector<std::string_view> old = LinesOf(old_list);
  std::string_view rest = WithoutEndMark(diff);
  std::string_view line;
  bool ended = false;
  if (!SplitLine(rest, line, ended)) return fail(1, "empty: no first line");
  if (old.empty() || line != old[0]) return fail(1, "its first line is not the old list's first line");
  r.list.reserve(old_list.size() + diff.size());
  size_t at = 0;  // the next line of the old list
  uint32_t number = 1;
  while (SplitLine(rest, line, ended)) {
    ++number;
    if (line.empty()) continue;
    const char op = line[0];
    uint64_t count = 0;
    // At most six digits follow the letter, so count stays below 1,000,000 and cannot overflow.
    bool good = line.size() > 1 && line.size() <= 7 && (op == 'A' || op == 'C' || op == 'D');
    for (size_t i = 1; good && i < line.size(); ++i) {
      good = line[i] >= '0' && line[i] <= '9';
      count = count * 10 + static_cast<uint64_t>(line[i] - '0');
    }
    if (!good) return fail(number, "'" + std::string(line.substr(0, 40)) + "' is not a command (Ann, Cnn or Dnn)");
    const uint32_t command = number;
    if (op == 'A') {
      for (uint64_t i = 0; i < count; ++i) {
        // Added lines are taken as they come, even when they are empty or look like a command.
        if (!SplitLine(rest, line, ended))
          return fail(command, std::string(1, op) + std::to_string(count) + " adds " + Lines(count) +
                                   ", and the diff ends after " + Lines(i));
        ++number;
        r.list.append(line).append("\r\n");
      }
      continue;
    }
    // The position never passes the end of the old list, so the subtraction cannot wrap: with 5
    // old lines and 3 of them used, D2 fits and D3 fails.
    if (count > old.size() - at)
      return fail(command, std::string(1, op) + std::to_string(count) + (op == 'C' ? " copies " : " deletes ") +
                               Lines(count) + " from line " + std::to_string(at + 1) + " of the old list, which has " +
                               Lines(old.size()));
    if (op == 'C')
      for (size_t i = 0; i < count; ++i) r.list.append(old[at + i]).append("\r\n");
    at += count;
  }
  const size_t first_end = r.list.find("\r\n");
  if (first_end == std::string::npos) return fail(0, "the new list is empty");
  const auto first = ParseFirstLine(std::string_view(r.list).substr(0, first_end));
  if (!first) return fail(0, "the new list's first line is not a nodelist's");
  if (!first->crc) return fail(0, "the new list's first line names no CRC");
  // The CRC starts behind the first line, which states it, and is taken before the closing 0x1A is
  // added, which it does not cover.
  r.crc = Crc16(std::string_view(r.list).substr(first_end + 2));
  if (r.crc != *first->crc)
    return fail(0, "the new list's CRC is " + std::to_string(r.crc) + ", its first line says " +
                       std::to_string(*first->crc));
  r.list.push_back('\x1A');
  r.ok = true;
  return r;
}

}  // namespace formats::nodelist
