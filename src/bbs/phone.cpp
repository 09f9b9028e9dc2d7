#include "bbs/phone.h"

namespace bbs {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The characters a phone number is written with; any other ends the number.
bool IsNumberChar(char c) { return IsDigit(c) || c == ' ' || c == '(' || c == ')' || c == '-'; }

constexpr size_t kMaxDigits = 11;

}  // namespace

std::string FormatPhone(std::string_view text) {
  std::string d;
  for (char c : text) {
    if (!IsNumberChar(c)) break;
    if (IsDigit(c) && d.size() < kMaxDigits) d += c;
  }
  if (d.size() == 11) d.erase(0, 1);  // the long-distance prefix goes
  if (d.size() == 10) {
    if (d.compare(0, 3, "095") != 0) return "(" + d.substr(0, 3) + ") " + d.substr(3, 3) + "-" + d.substr(6, 4);
    d.erase(0, 3);  // the home area code is not dialled
  } else if (d.size() == 8) {
    return "(" + d.substr(0, 3) + ") " + d.substr(3, 3) + "-" + d.substr(6, 2);
  }
  if (d.size() == 7) return d.substr(0, 3) + "-" + d.substr(3, 4);
  return d;
}

std::string DigitsOnly(std::string_view text) {
  std::string r;
  for (char c : text)
    if (IsDigit(c)) r += c;
  return r;
}

std::string DialDigits(std::string_view phone) { return DigitsOnly(FormatPhone(phone)); }

std::string ReplaceChar(std::string_view text, char from, char to) {
  std::string r(text);
  for (char& c : r)
    if (c == from) c = to;
  return r;
}

}  // namespace bbs
