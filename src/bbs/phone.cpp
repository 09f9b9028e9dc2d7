/*
 * Reduces a phone text to its digits and writes them in a layout chosen by how many there are.
 * PutFormattedPhone does the work and FormatPhone lends it a buffer. DialDigits strips that result
 * again, so it yields the digits without long-distance prefix or home area code.
 */
#include "bbs/phone.h"

namespace bbs {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The characters a phone number is written with; any other ends the number.
bool IsNumberChar(char c) { return IsDigit(c) || c == ' ' || c == '(' || c == ')' || c == '-'; }

constexpr size_t kMaxDigits = 11;

}  // namespace

char* PutFormattedPhone(char* p, std::string_view text) {
  char digits[kMaxDigits];
  size_t n = 0;
  for (char c : text) {
    if (!IsNumberChar(c)) break;
    // Digits past the eleventh are dropped, so a longer number is laid out as one of eleven.
    if (IsDigit(c) && n < kMaxDigits) digits[n++] = c;
  }
  const char* d = digits;
  // 8-095-123-45-67 has 11 digits, loses the 8 here and the 095 below, and ends as 123-4567.
  if (n == 11) ++d, --n;  // the long-distance prefix goes
  const auto put = [&p](std::string_view piece) {
    for (const char c : piece) *p++ = c;
  };
  const std::string_view number(d, n);
  if (n == 10) {
    if (number.substr(0, 3) != "095") {
      put("("), put(number.substr(0, 3)), put(") "), put(number.substr(3, 3)), put("-"), put(number.substr(6, 4));
      return p;
    }
    d += 3, n -= 3;  // the home area code is not dialled
  } else if (n == 8) {
    put("("), put(number.substr(0, 3)), put(") "), put(number.substr(3, 3)), put("-"), put(number.substr(6, 2));
    return p;
  }
  const std::string_view rest(d, n);
  if (n == 7) {
    put(rest.substr(0, 3)), put("-"), put(rest.substr(3, 4));
    return p;
  }
  put(rest);
  return p;
}

std::string FormatPhone(std::string_view text) {
  // The longest layout, (ddd) ddd-dddd, takes 14 characters; no terminator is written.
  char formatted[16];
  return {formatted, PutFormattedPhone(formatted, text)};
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
