// zalvor-db export json: each text as it stands in the output, escaped where JSON requires
// (backslash, quote, control characters) and code page 866 letters and signs in UTF-8, and the
// same text again once a JSON parser has read the output back.
#include <gtest/gtest.h>
#include <simdjson.h>

#include <string>
#include <vector>

#include "db/crc32.h"
#include "support/list_tool.h"
#include "support/test_support.h"
#include "tools/tool_run.h"

namespace {

struct TextCase {
  const char* what;
  std::string cp866;  // the text in the list
  std::string json;   // as it is written, quotes included
  std::string utf8;   // as a JSON reader takes it
};

const std::vector<TextCase>& Cases() {
  static const std::vector<TextCase> cases = {
      {"a backslash", "C:\\BBS\\", R"("C:\\BBS\\")", "C:\\BBS\\"},
      {"quotes", "\"Key\" BBS", R"("\"Key\" BBS")", "\"Key\" BBS"},
      {"a backslash before a quote", "a\\\"", R"("a\\\"")", "a\\\""},
      {"the short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {"other control characters", std::string("\x00\x01\x1b\x1f", 4),
       R"("\u0000\u0001\u001b\u001f")", std::string("\x00\x01\x1b\x1f", 4)},
      {"a slash and the last ASCII sign, as they are", "1/2 ~", R"("1/2 ~")", "1/2 ~"},
      {"Cyrillic letters", "\x87\xa2\xa5\xa7\xa4\xa0 \xe0\xef \xf0\xf1", "\"Звезда ря Ёё\"",
       "Звезда ря Ёё"},
      {"box lines, shades and the signs of the upper half", "\xb0\xb3\xc9\xcd\xdb \xf8\xfc\xfd\xff",
       "\"░│╔═█ °№¤\u00a0\"", "░│╔═█ °№¤\u00a0"},
      // Texts longer than the sixteen bytes that are looked at in one step.
      {"letters past sixteen bytes, a quote and a backslash among them",
       "\x8f\xe0\xa8\xa2\xa5\xe2 \x8c\xae\xe1\xaa\xa2\xa0 \xa8 \x8f\xa8\xe2\xa5\xe0 \"\x91\xa5\xe2\xec\"\\",
       R"("Привет Москва и Питер \"Сеть\"\\")", "Привет Москва и Питер \"Сеть\"\\"},
      {"sixteen letters", "\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f", "\"АБВГДЕЖЗИЙКЛМНОП\"",
       "АБВГДЕЖЗИЙКЛМНОП"},
      {"sixteen ASCII signs, then a control character and letters", "Sixteen chars ok\x07 \xf1\xab\xaa\xa0",
       R"("Sixteen chars ok\u0007 ёлка")", "Sixteen chars ok\x07 ёлка"},
  };
  return cases;
}

TEST(JsonExport, EveryTextIsEscapedAndReadsBackAsItWas) {
  testing_support::TempDir dir;
  std::vector<db::BbsRecord> records;
  for (const TextCase& c : Cases()) {
    db::BbsRecord r = testing_support::MakeRecord(c.cp866);
    r.ExtraInfo.Set("x" + c.cp866 + "x");  // the same text amid others
    db::SealRecord(r);
    records.push_back(r);
  }
  testing_support::WriteList(dir.File("list.dat"), 2450144, records);

  for (const bool compact : {false, true}) {
    SCOPED_TRACE(compact ? "--compact" : "indented");
    std::vector<std::string> args = {"export", "json", dir.File("list.dat"), dir.File("out.json"),
                                     "--force"};
    if (compact) args.push_back("--compact");
    const tool_testing::Outcome r = tool_testing::Tool(args);
    ASSERT_EQ(r.rc, 0) << r.err;
    const std::string json = testing_support::ReadFile(dir.File("out.json"));

    simdjson::dom::parser parser;
    simdjson::dom::element doc;
    ASSERT_EQ(parser.parse(simdjson::padded_string(json)).get(doc), simdjson::SUCCESS) << json;
    simdjson::dom::array read;
    ASSERT_EQ(doc["records"].get(read), simdjson::SUCCESS);
    ASSERT_EQ(read.size(), Cases().size());

    const std::string colon = compact ? ":" : ": ";
    for (size_t i = 0; i < Cases().size(); ++i) {
      const TextCase& c = Cases()[i];
      SCOPED_TRACE(c.what);
      EXPECT_NE(json.find("\"Name\"" + colon + c.json + ","), std::string::npos) << "as written";
      std::string_view name, extra;
      ASSERT_EQ(read.at(i)["Name"].get(name), simdjson::SUCCESS);
      ASSERT_EQ(read.at(i)["ExtraInfo"].get(extra), simdjson::SUCCESS);
      EXPECT_EQ(std::string(name), c.utf8) << "as read back";
      EXPECT_EQ(std::string(extra), "x" + c.utf8 + "x") << "as read back";
    }
  }
}

}  // namespace
