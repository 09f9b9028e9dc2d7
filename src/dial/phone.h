// Phone numbers: the number at the start of a phone text in one fixed layout.
#pragma once
#include <string>
#include <string_view>

namespace dial {

std::string FormatPhone(std::string_view text);  // at most 14 characters
std::string DigitsOnly(std::string_view text);
std::string ReplaceChar(std::string_view text, char from, char to);

}  // namespace dial
