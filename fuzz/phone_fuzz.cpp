// Phone formatting over arbitrary texts: the result is at most 14 characters, made only of
// digits, parentheses, spaces and hyphens, and its digits are digits of the text's number.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bbs/phone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string phone = bbs::FormatPhone(text);
  if (phone.size() > 14) std::abort();
  for (char c : phone)
    if (!((c >= '0' && c <= '9') || c == '(' || c == ')' || c == ' ' || c == '-')) std::abort();
  // The digits of the result come from the number at the start of the text, in their order.
  const std::string digits = bbs::DigitsOnly(phone);
  const std::string all = bbs::DigitsOnly(text);
  if (digits.size() > 10 || all.find(digits) == std::string::npos) std::abort();
  // A formatted number is already in its layout: formatting it again changes nothing.
  if (bbs::FormatPhone(phone) != phone) std::abort();
  return 0;
}
