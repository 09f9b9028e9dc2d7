// The command lines of both programs, read one way: "--word VALUE" and "--word=VALUE", "--"
// ending the options, a help word wherever an option may stand, each option's value checked
// as the option says (a text, a whole number within its range, or none for a switch). The
// words are read in order and the first fault ends the reading, so a program reports the
// first thing wrong, as a person reads the line.
//
// A repeated option is taken as often as it is given; its last value counts (Value, Number),
// and a switch given twice is the same as once.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace util {

enum class OptionValue {
  kNone,    // a switch: "--force"; "--force=x" is a fault
  kText,    // any text, the next word or what follows "="
  kNumber,  // a whole number in decimal, from min to max
};

struct OptionDef {
  std::string_view name;        // with its dashes: "--seed"
  OptionValue value = OptionValue::kNone;
  std::string_view value_name;  // for help texts: "N", "FILE"
  std::string_view help;        // one line for help texts
  uint64_t min = 0, max = UINT64_MAX;  // kNumber: the range
  bool empty_allowed = true;           // "--word=" gives "" (else: a missing value)
};

struct CommandLineRules {
  // Whether a word starting with a single "-" ("-x", not "-" alone) is an option, as in the
  // list tool, or an argument, as in the viewer (whose options all start with "--").
  bool single_dash_options = false;
  std::vector<std::string_view> help_words;     // each, as a whole word, asks for help
  std::vector<std::string_view> version_words;  // each asks for the version
};

struct ParsedCommandLine {
  std::vector<std::string> arguments;  // the words that are no options, in their order
  // The options given, in their order: name and value ("" for a switch).
  std::vector<std::pair<std::string, std::string>> options;
  bool help = false;     // a help word came (the words after it are not read)
  bool version = false;  // a version word came (likewise)

  bool Has(std::string_view name) const;
  std::optional<std::string> Value(std::string_view name) const;
  // A kNumber option's value (checked when it was read).
  std::optional<uint64_t> Number(std::string_view name) const;
};

enum class CommandLineFault {
  kUnknownOption,  // no option of that name (here, or not yet: see OptionLookup)
  kMissingValue,   // "--list" as the last word, or "--list=" where "" is not allowed
  kUnwantedValue,  // "--force=x"
  kBadNumber,      // not a whole number, or outside its range
};

struct CommandLineError {
  CommandLineFault fault;
  std::string option;  // its name as given, without "=VALUE"
  std::string value;   // kBadNumber: the value given
  const OptionDef* def = nullptr;  // all but kUnknownOption
};

// The options a command line knows at a word: looked up by name with what has been read so far
// (so that the options of a list tool's export can depend on its FORMAT argument). nullptr: an
// unknown option.
using OptionLookup = std::function<const OptionDef*(std::string_view name, const ParsedCommandLine& so_far)>;

// Reads the words (the program's name not among them) into out; the first fault, or nothing.
std::optional<CommandLineError> ReadCommandLine(const std::vector<std::string>& words, const CommandLineRules& rules,
                                                const OptionLookup& lookup, ParsedCommandLine& out);
// The same with a fixed table of options.
std::optional<CommandLineError> ReadCommandLine(const std::vector<std::string>& words, const CommandLineRules& rules,
                                                const std::vector<OptionDef>& options, ParsedCommandLine& out);

// A whole number in decimal (digits only: no sign, no spaces) from min to max.
std::optional<uint64_t> ParseWholeNumber(std::string_view text, uint64_t min, uint64_t max);

}  // namespace util
