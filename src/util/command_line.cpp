/*
 * Turns a list of words into arguments and options, stopping at the first fault or at a help or
 * version word. Each option word is split at its "=", looked up by name and checked against its
 * definition before it is stored, so the stored options have already passed their checks. The
 * queries on the result then search those stored pairs, and numbers are parsed again from their
 * text.
 */
#include "util/command_line.h"

#include <algorithm>

namespace util {

namespace {

bool Among(const std::vector<std::string_view>& words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool IsOptionWord(std::string_view word, const CommandLineRules& rules) {
  // "--" alone counts as an option word too, so that the reader gets to see it and can end the
  // options there.
  if (word.size() >= 2 && word.substr(0, 2) == "--") return true;
  return rules.single_dash_options && word.size() > 1 && word[0] == '-';
}

}  // namespace

bool ParsedCommandLine::Has(std::string_view name) const {
  for (const auto& option : options)
    if (option.first == name) return true;
  return false;
}

std::optional<std::string> ParsedCommandLine::Value(std::string_view name) const {
  // Searched from the back, so the last of several equal options is found first.
  for (auto it = options.rbegin(); it != options.rend(); ++it)
    if (it->first == name) return it->second;
  return std::nullopt;
}

std::optional<uint64_t> ParsedCommandLine::Number(std::string_view name) const {
  const std::optional<std::string> value = Value(name);
  if (!value) return std::nullopt;
  // The full range is enough here, as the option's own limits were applied during reading. A text
  // option whose value is not all digits gives nothing.
  return ParseWholeNumber(*value, 0, UINT64_MAX);
}

std::optional<uint64_t> ParseWholeNumber(std::string_view text, uint64_t min, uint64_t max) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so value never wraps. With 1844674407370955161 read so far, a
    // digit 5 just reaches UINT64_MAX and passes, while a 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value < min || value > max) return std::nullopt;
  return value;
}

std::optional<CommandLineError> ReadCommandLine(const std::vector<std::string>& words, const CommandLineRules& rules,
                                                const OptionLookup& lookup, ParsedCommandLine& out) {
  // Results of an earlier reading are dropped. After a fault, out still holds what was read before
  // the faulty word.
  out = ParsedCommandLine{};
  bool options_end = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (options_end || !IsOptionWord(word, rules)) {
      out.arguments.push_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    // Reached by option words alone: without single_dash_options a help word "-h" ends up among
    // the arguments. Asking for help is no fault, so the caller has to look at the flag itself.
    if (Among(rules.help_words, word)) {
      out.help = true;
      return std::nullopt;
    }
    if (Among(rules.version_words, word)) {
      out.version = true;
      return std::nullopt;
    }
    // The first "=" splits the word: "--list=a=b" has the name "--list" and the value "a=b".
    // Without one, eq is npos and substr takes the whole word.
    const size_t eq = word.find('=');
    const std::string name = word.substr(0, eq);
    const OptionDef* def = lookup(name, out);
    if (def == nullptr) return CommandLineError{CommandLineFault::kUnknownOption, name, "", nullptr};
    if (def->value == OptionValue::kNone) {
      if (eq != std::string::npos) return CommandLineError{CommandLineFault::kUnwantedValue, name, "", def};
      out.options.emplace_back(name, "");
      continue;
    }
    std::string value;
    if (eq != std::string::npos) value = word.substr(eq + 1);
    else if (i + 1 < words.size()) value = words[++i];
    else return CommandLineError{CommandLineFault::kMissingValue, name, "", def};
    if (value.empty() && !def->empty_allowed) return CommandLineError{CommandLineFault::kMissingValue, name, "", def};
    if (def->value == OptionValue::kNumber && !ParseWholeNumber(value, def->min, def->max))
      return CommandLineError{CommandLineFault::kBadNumber, name, value, def};
    out.options.emplace_back(name, std::move(value));
  }
  return std::nullopt;
}

std::optional<CommandLineError> ReadCommandLine(const std::vector<std::string>& words, const CommandLineRules& rules,
                                                const std::vector<OptionDef>& options, ParsedCommandLine& out) {
  // An error's def points into the caller's options, so that vector must outlive the error and
  // stay unchanged while it is used.
  return ReadCommandLine(
      words, rules,
      [&options](std::string_view name, const ParsedCommandLine&) -> const OptionDef* {
        for (const OptionDef& o : options)
          if (o.name == name) return &o;
        return nullptr;
      },
      out);
}

}  // namespace util
