// The one reader of both programs' command lines: values after a space or "=", "--", help
// words, switches, numbers within their ranges, repeats, and the first fault of a line.
#include <gtest/gtest.h>

#include "util/command_line.h"

using util::CommandLineFault;
using util::OptionValue;

namespace {

// The four definitions differ in what they accept: --name may be given an empty value, --file may
// not because of its final false, --count takes 1 to 500 with both ends included, and --force
// refuses a value.
const std::vector<util::OptionDef> kOptions = {
    {"--name", OptionValue::kText, "TEXT", ""},
    {"--file", OptionValue::kText, "FILE", "", 0, 0, false},
    {"--count", OptionValue::kNumber, "N", "", 1, 500},
    {"--force", OptionValue::kNone, "", ""},
};

// One command line and its expected outcome. The last three fields have defaults, so a row for an
// ordinary line can stop after its options.
struct Case {
  std::vector<std::string> words;
  // When set, a word such as "-x" is read as an option and, being undefined, is a fault; when
  // clear it is an argument. A lone "-" is an argument either way.
  bool single_dash;
  std::vector<std::string> arguments;
  std::vector<std::pair<std::string, std::string>> options;
  bool help = false;
  std::optional<CommandLineFault> fault = std::nullopt;
  std::string fault_option = "";
};

TEST(ReadCommandLine, ReadsEachWordAsTheRulesSay) {
  // Reading stops at the first help word or fault, so "--bogus" after "--help" does no harm while
  // "--bogus=1" before it is reported. An empty number is a bad number, not a missing value.
  const Case cases[] = {
      {{"a", "--name", "x", "b", "--name=y=z"}, false, {"a", "b"}, {{"--name", "x"}, {"--name", "y=z"}}},
      // The next word is the value whatever it looks like; "--" ends the options.
      {{"--name", "--force", "--", "--count", "-"}, false, {"--count", "-"}, {{"--name", "--force"}}},
      {{"--name="}, false, {}, {{"--name", ""}}},
      {{"-x", "-"}, false, {"-x", "-"}, {}},
      {{"-x"}, true, {}, {}, false, CommandLineFault::kUnknownOption, "-x"},
      {{"-"}, true, {"-"}, {}},
      {{"--force", "--force"}, false, {}, {{"--force", ""}, {"--force", ""}}},
      {{"a", "--help", "--bogus"}, false, {"a"}, {}, true},
      {{"--help=1"}, false, {}, {}, false, CommandLineFault::kUnknownOption, "--help"},
      {{"--bogus=1", "--help"}, false, {}, {}, false, CommandLineFault::kUnknownOption, "--bogus"},
      {{"--name"}, false, {}, {}, false, CommandLineFault::kMissingValue, "--name"},
      {{"--file="}, false, {}, {}, false, CommandLineFault::kMissingValue, "--file"},
      {{"--file", ""}, false, {}, {}, false, CommandLineFault::kMissingValue, "--file"},
      {{"--force=yes"}, false, {}, {}, false, CommandLineFault::kUnwantedValue, "--force"},
      {{"--count", "1"}, false, {}, {{"--count", "1"}}},
      {{"--count=500"}, false, {}, {{"--count", "500"}}},
      {{"--count", "0"}, false, {}, {}, false, CommandLineFault::kBadNumber, "--count"},
      {{"--count", "501"}, false, {}, {}, false, CommandLineFault::kBadNumber, "--count"},
      {{"--count", "+5"}, false, {}, {}, false, CommandLineFault::kBadNumber, "--count"},
      {{"--count", "99999999999999999999"}, false, {}, {}, false, CommandLineFault::kBadNumber, "--count"},
      {{"--count="}, false, {}, {}, false, CommandLineFault::kBadNumber, "--count"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Brackets keep an empty word visible in a failure message: "--file" followed by "" shows as
    // [--file][].
    for (const auto& w : c.words) shown += "[" + w + "]";
    util::ParsedCommandLine line;
    const auto fault = util::ReadCommandLine(c.words, {c.single_dash, {"--help"}, {"--version"}}, kOptions, line);
    // Must be an ASSERT: past this point a fault on one side means a fault on the other, so
    // *c.fault below has a value.
    ASSERT_EQ(fault.has_value(), c.fault.has_value()) << shown;
    if (fault) {
      EXPECT_EQ(fault->fault, *c.fault) << shown;
      EXPECT_EQ(fault->option, c.fault_option) << shown;
      // After a fault only its kind and option are compared; the arguments and options in such
      // rows are not.
      continue;
    }
    EXPECT_EQ(line.arguments, c.arguments) << shown;
    EXPECT_EQ(line.options, c.options) << shown;
    EXPECT_EQ(line.help, c.help) << shown;
  }
}

// Both --count values are read, but Number returns the later one, 12, converted from its text. An
// option that was not given yields nullopt from Value.
TEST(ReadCommandLine, TheLastOfARepeatedOptionCountsAndNumbersComeTyped) {
  util::ParsedCommandLine line;
  ASSERT_FALSE(util::ReadCommandLine({"--count", "7", "--name", "a", "--count=12"}, {}, kOptions, line));
  EXPECT_EQ(line.Number("--count"), 12u);
  EXPECT_EQ(line.Value("--name"), "a");
  EXPECT_FALSE(line.Has("--force"));
  EXPECT_EQ(line.Value("--file"), std::nullopt);
}

TEST(ReadCommandLine, OptionsMayDependOnTheArgumentsBeforeThem) {
  const util::OptionDef merge = {"--merge", OptionValue::kNone, "", ""};
  // The lookup gets what has been read so far and returns a definition, or null for an unknown
  // option. It returns the address of merge, which therefore has to outlive the reading.
  const util::OptionLookup lookup = [&](std::string_view name, const util::ParsedCommandLine& so_far) {
    return !so_far.arguments.empty() && so_far.arguments[0] == "book" && name == merge.name ? &merge : nullptr;
  };
  util::ParsedCommandLine line;
  EXPECT_FALSE(util::ReadCommandLine({"book", "--merge"}, {}, lookup, line));
  // The same result object is passed again. The expected fault also shows that "book" from the
  // first call no longer counts; otherwise --merge would be accepted.
  const auto fault = util::ReadCommandLine({"--merge", "book"}, {}, lookup, line);
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->fault, CommandLineFault::kUnknownOption);
}

TEST(ParseWholeNumber, TakesDigitsWithinTheRangeOnly) {
  EXPECT_EQ(util::ParseWholeNumber("65535", 0, 65535), 65535u);
  EXPECT_EQ(util::ParseWholeNumber("18446744073709551615", 0, UINT64_MAX), UINT64_MAX);
  // The last value is 2 to the 64th: if it wrapped round to 0 it would fall inside the range, so
  // overflow has to be detected while reading.
  for (const char* bad : {"", "65536", "-1", " 1", "1 ", "0x10", "18446744073709551616"})
    EXPECT_EQ(util::ParseWholeNumber(bad, 0, 65535), std::nullopt) << bad;
}

}  // namespace
