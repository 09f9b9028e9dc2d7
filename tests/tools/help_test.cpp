// The list tool's help names every format of the registry with its summary, its options and
// its example, and nothing but them.
#include <gtest/gtest.h>

#include <regex>

#include "formats/registry.h"
#include "tools/tool_run.h"

namespace {

TEST(ExportHelp, ListsTheRegistryFormatsWithTheirOptionsAndExamples) {
  const tool_testing::Outcome r = tool_testing::Tool({"export", "--help"});
  ASSERT_EQ(r.rc, 0);
  const std::string& help = r.out;
  for (const formats::Format* f : formats::Formats()) {
    SCOPED_TRACE(f->name);
    const std::string summary = std::regex_replace(f->summary, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    const std::regex line("\n  " + std::string(f->name) + " +" + summary + "\n");
    EXPECT_TRUE(std::regex_search(help, line)) << help;
    for (const util::OptionDef& o : f->options)
      EXPECT_NE(help.find("      " + std::string(o.name)), std::string::npos) << o.name;
    EXPECT_NE(help.find("  " + std::string(f->example) + "\n"), std::string::npos);
  }
  // The formats' part of the help is the registry's, and the names it offers are all of them.
  EXPECT_NE(help.find("Formats:\n" + formats::HelpFormatList() + "\n"), std::string::npos);
  const tool_testing::Outcome bad = tool_testing::Tool({"export", "nothing", "a", "b"});
  std::string names;
  for (const formats::Format* f : formats::Formats()) names += std::string(names.empty() ? "" : ", ") + f->name;
  EXPECT_NE(bad.err.find("(the formats: " + names + ")"), std::string::npos) << bad.err;
}

}  // namespace
