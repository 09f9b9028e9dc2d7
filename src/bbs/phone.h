// Phone numbers: the number at the start of a phone text in one fixed layout.
#pragma once
#include <string>
#include <string_view>

namespace bbs {

std::string FormatPhone(std::string_view text);  // at most 14 characters
// The same written at p, without a text of its own: where it ends.
char* PutFormattedPhone(char* p, std::string_view text);
std::string DigitsOnly(std::string_view text);
// The digits the dial command sends for a phone text: those of its formatted number.
std::string DialDigits(std::string_view phone);
std::string ReplaceChar(std::string_view text, char from, char to);

}  // namespace bbs
