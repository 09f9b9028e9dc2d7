// IcyTerm's phone book read in one pass where it has the plain form of IcyTerm's files and ours,
// beside toml++ over the same bytes: what the plain reader reads, toml++ reads the same; what it
// leaves, toml++ reads whole, in its own words.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/icyterm_reader.h"
#include "formats/phonebook.h"
#include "formats/registry.h"
#include "support/icyterm_plain.h"
#include "support/test_support.h"

namespace {

using formats::PhonebookFile;
using formats::PhonebookFormatError;

const std::string kHead = "version = \"1.1.0\"\n\n";
std::string Address(const std::string& lines) {
  return "[[addresses]]\nsystem_name = \"A\"\n" + lines;
}
// The version and n addresses of CR LF lines, each of its own name.
std::string Many(size_t n) {
  std::string file = kHead;
  for (size_t i = 0; i < n; ++i)
    file += "[[addresses]]\r\nsystem_name = \"N" + std::to_string(i) + "\"\r\naddress = \"1\"\r\n\r\n";
  return file;
}

// What a reader says of a file: its pieces' names, or its fault.
std::string Verdict(PhonebookFile (*read)(std::string_view), const std::string& bytes) {
  try {
    const PhonebookFile file = read(bytes);
    std::string names = "read:";
    for (const auto& p : file.pieces) names += " " + p.name.value_or("-");
    return names;
  } catch (const PhonebookFormatError& e) {
    return e.what();
  }
}

struct Case {
  const char* what;
  std::string bytes;
  bool plain;  // the plain reader reads it (else toml++ alone)
};

std::vector<Case> Cases() {
  return {
      {"IcyTerm's own form",
       kHead + "[[addresses]]\nsystem_name = \"Северный Ветер\"\nis_favored = true\n"
               "address = \"bbs.example:23\"\nnumber_of_calls = 12\ncreated = "
               "\"2024-01-05T10:00:00Z\"\n"
               "comment = 'C:\\path \"quoted\"'\n\n[[addresses]]\nsystem_name = \"B\"\naddress = "
               "\"1\"\n",
       true},
      {"CR LF, no last line end",
       "version = \"1.1.0\"\r\n\r\n[[addresses]]\r\nsystem_name = \"A\"\r\naddress = \"1\"", true},
      {"a byte order mark", "\xEF\xBB\xBFversion = '1.1.0'\n[[addresses]]\nsystem_name = \"A\"\n",
       true},
      {"comments, indents, tabs",
       "# mine\n  version\t=\t\"1.1.0\" # v\n\n  [[addresses]]  # one\n\tsystem_name = \"A\"\n"
       "  # among its lines\nprotocol=\"Modem\"\n# after it\n\n",
       true},
      {"escapes",
       kHead + Address("comment = \"\\\"q\\\" \\\\ \\b\\t\\n\\f\\r \\u00e9 \\U0001F600 \\u0000 "
                       "\\u0085\"\n"),
       true},
      {"a tab, C1 controls and a BOM inside strings",
       kHead + Address("c = \"a\tb \xC2\x85 \xEF\xBB\xBF\"\n"), true},
      {"integers and booleans",
       kHead + Address("a = 0\nb = -0\nc = +7\nd = 123456789012345678\ne = false\n"), true},
      {"a protocol escaped",
       kHead + "[[addresses]]\nprotocol = \"Mod\\u0065m\"\nsystem_name = \"\\u0041\"\n", true},
      {"blank lines alone", " \n\r\n\t\n", true},
      {"the version alone", kHead, true},
      {"nothing", "", true},
      // Beyond the plain form: toml++ reads it, or says why not.
      {"a literal string of several lines", kHead + Address("c = '''\nx'''\n"), false},
      {"a basic string of several lines", kHead + Address("c = \"\"\"\n[[addresses]]\"\"\"\n"),
       false},
      {"an empty inline array before the tables", kHead + "addresses = []\n" + Address(""), false},
      {"addresses as an empty inline array", kHead + "addresses = []\n", false},
      {"another table", kHead + "[options]\nx = 1\n" + Address(""), false},
      {"a table of an address", kHead + Address("[addresses.duration]\nsecs = 5\n"), false},
      {"a dotted key", kHead + Address("a.b = 1\n"), false},
      {"a quoted key", kHead + Address("\"a b\" = 1\n"), false},
      {"an inline table", kHead + Address("t = { a = 1 }\n"), false},
      {"an array", kHead + Address("t = [1, 2]\n"), false},
      {"a float", kHead + Address("t = 1.5\n"), false},
      {"a date", kHead + Address("t = 1979-05-27T07:32:00Z\n"), false},
      {"an integer of 19 digits", kHead + Address("t = 9223372036854775807\n"), false},
      {"an integer beyond 64 bits", kHead + Address("t = 99999999999999999999\n"), false},
      {"an integer with underscores", kHead + Address("t = 1_000\n"), false},
      {"a hex integer", kHead + Address("t = 0x1F\n"), false},
      {"a leading zero", kHead + Address("t = 01\n"), false},
      {"a word that is no boolean", kHead + Address("t = truex\n"), false},
      {"a key twice", kHead + Address("address = \"1\"\naddress = \"2\"\n"), false},
      {"the version twice", kHead + "version = \"2\"\n", false},
      {"no system_name", kHead + "[[addresses]]\naddress = \"1\"\n", false},
      {"a system_name that is no string", kHead + "[[addresses]]\nsystem_name = 5\n", false},
      {"no version", "[[addresses]]\nsystem_name = \"A\"\n", false},
      {"a version that is no string", "version = 1\n", false},
      {"a comment alone", "# mine\n", false},
      {"a surrogate escaped", kHead + Address("c = \"\\ud800\"\n"), false},
      {"an escape beyond Unicode", kHead + Address("c = \"\\U00110000\"\n"), false},
      {"an escape of TOML 1.1", kHead + Address("c = \"\\x41 \\e\"\n"), false},
      {"a short escape", kHead + Address("c = \"\\u00e\"\n"), false},
      {"a control character in a string", kHead + Address("c = \"a\x01\"\n"), false},
      {"DEL in a string", kHead + Address("c = \"a\x7F\"\n"), false},
      {"a control character in a comment", kHead + Address("# a\x02\n"), false},
      {"a carriage return alone", kHead + Address("c = \"a\"\rd = 1\n"), false},
      {"a carriage return at the end", kHead + Address("c = \"a\"\r"), false},
      {"bytes that are not UTF-8", kHead + Address("c = \"\xC3\x28\"\n"), false},
      {"a surrogate in UTF-8", kHead + Address("# \xED\xA0\x80\n"), false},
      {"an unclosed string", kHead + Address("c = \"abc\n"), false},
      {"two values on a line", kHead + Address("c = \"a\" d = 1\n"), false},
      {"a table header with spaces", kHead + "[[ addresses ]]\nsystem_name = \"A\"\n", false},
      {"a key without its value", kHead + Address("c =\n"), false},
      // Read in blocks: a file of many, a line longer than one, a fault in a later one.
      {"a file of several blocks", Many(3000) + Address("c = \"" + std::string(100000, 'x') + "\"\n") + Many(100),
       true},
      {"a fault in a later block", Many(3000) + Address("c = 1.5\n"), false},
  };
}

// Whatever the plain reader reads toml++ reads the same; whatever it leaves, the phone book is
// read (or refused) exactly as toml++ alone reads it.
TEST(IcytermPlainReader, ReadsWhatTomlReadsAndLeavesTheRestToIt) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(formats::icyterm::ReadPlain(c.bytes).has_value(), c.plain);
    EXPECT_EQ(testing_support::PlainAndTomlDiffer(c.bytes), "");
    EXPECT_EQ(Verdict(formats::ReadIcytermPhonebook, c.bytes),
              Verdict(formats::icyterm::ReadWhole, c.bytes));
  }
}

// The check of a merge as it is written: into a file that the plain reader read it keeps no
// bytes and refuses a line it cannot read; into any other file it gives toml++'s verdict on the
// whole.
TEST(IcytermPlainReader, TheCheckOfAMergeKeepsNothingOnlyWhereThePlainReaderReadTheFile) {
  const formats::PhonebookFormat& format = *formats::FindFormat("icyterm")->phonebook;
  const std::string own = "\xEF\xBB\xBF" + kHead +
                          "# mine\r\n[[addresses]]\r\nsystem_name = \"Nova\"\r\naddress = \"1\"";
  const PhonebookFile plain = format.read(own);
  ASSERT_FALSE(plain.beyond_plain);
  const std::vector<formats::PhonebookEntry> list = {
      {"Nova", "2741908", {"Телефон: 274-19-08", "\"x\" \\"}, "", 0},
      {"Other", "", {}, "other.example", 23}};
  const std::string merged = format.write(list, &plain, nullptr);
  EXPECT_TRUE(formats::icyterm::ReadPlain(merged).has_value());

  const auto check = [&](const PhonebookFile& into, const std::string& bytes, size_t piece) {
    try {
      const auto c = format.stream->check_merged(into);
      for (size_t at = 0; at < bytes.size(); at += piece)
        c->Add(std::string_view(bytes).substr(at, piece));
      c->End();
    } catch (const PhonebookFormatError& e) {
      return std::string(e.what());
    }
    return std::string("read");
  };
  for (const size_t piece : {merged.size(), size_t{7}, size_t{1}})
    EXPECT_EQ(check(plain, merged, piece), "read");
  // A table it cannot read: refused after a plain file, read whole after any other.
  const std::string beyond = merged + "[options]\nx = 1\n";
  PhonebookFile other = plain;
  other.beyond_plain = true;
  const std::string line =
      "line " + std::to_string(std::count(merged.begin(), merged.end(), '\n') + 1) + ": ";
  for (const size_t piece : {beyond.size(), size_t{3}}) {
    EXPECT_EQ(check(plain, beyond, piece).rfind(line + "a table other than [[addresses]]", 0), 0u);
    EXPECT_EQ(check(other, beyond, piece), "read");
    EXPECT_EQ(check(other, merged + "x = 1\nx = 2\n", piece),
              Verdict(formats::icyterm::ReadWhole, merged + "x = 1\nx = 2\n"));
  }
  EXPECT_TRUE(format.read(kHead + "[options]\nx = 1\n").beyond_plain);
}

}  // namespace
