// IcyTerm's plain reader beside toml++ over the same bytes, for the tests and the fuzz target:
// where the plain reader reads a file, toml++ must read it too, to the same keys and values at
// the top and in every [[addresses]] table, and the reader by toml++ must give the same pieces.
#pragma once
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "formats/icyterm_reader.h"

namespace testing_support {

// Where the two readers part: "" when they agree (or the plain reader leaves the file to
// toml++), else what differs.
inline std::string PlainAndTomlDiffer(std::string_view bytes) {
  using formats::icyterm::PlainToml;
  using formats::icyterm::PlainValue;
  const std::optional<formats::PhonebookFile> plain = formats::icyterm::ReadPlain(bytes);
  if (!plain) return "";
  toml::table root;
  try {
    root = toml::parse(bytes);
  } catch (const toml::parse_error& e) {
    return "toml++ refuses what the plain reader reads: line " +
           std::to_string(e.source().begin.line) + ": " + std::string(e.description());
  }

  // Every key and value of the plain reader's, in the table it stands in.
  PlainToml reader;
  reader.Block(bytes, true);
  const toml::array* addresses = root["addresses"].as_array();
  const toml::table* table = &root;
  size_t tables = 0;
  std::vector<size_t> keys_of = {0};  // of the top, then of each table
  for (PlainToml::Step step; (step = reader.Next()) == PlainToml::Step::kLine;) {
    const formats::icyterm::PlainLine& line = reader.line();
    if (line.table) {
      if (!addresses || tables >= addresses->size() || !(*addresses)[tables].is_table())
        return "an [[addresses]] table that toml++ has not, line " +
               std::to_string(reader.line_number());
      table = (*addresses)[tables++].as_table();
      keys_of.push_back(0);
    }
    if (line.key.empty()) continue;
    ++keys_of.back();
    const toml::node* node = table->get(line.key);
    const std::string where =
        std::string(line.key) + " on line " + std::to_string(reader.line_number());
    if (!node) return "toml++ has no " + where;
    switch (line.value.type) {
      case PlainValue::Type::kBasic:
      case PlainValue::Type::kLiteral:
        if (node->value<std::string>() != formats::icyterm::DecodeString(line.value))
          return "another string for " + where;
        break;
      case PlainValue::Type::kInteger:
        if (!node->is_integer() ||
            node->value<int64_t>() !=
                std::strtoll(std::string(line.value.text).c_str(), nullptr, 10))
          return "another integer for " + where;
        break;
      case PlainValue::Type::kBoolean:
        if (!node->is_boolean() || node->value<bool>() != (line.value.text == "true"))
          return "another boolean for " + where;
        break;
    }
  }
  if (!reader.Finish()) return "the plain reader reads the file once and not twice";
  if (root.size() != keys_of[0] + (tables > 0 ? 1 : 0)) return "toml++ has other keys at the top";
  if (tables != (addresses ? addresses->size() : 0)) return "toml++ has other [[addresses]] tables";
  for (size_t i = 0; i < tables; ++i)
    if ((*addresses)[i].as_table()->size() != keys_of[i + 1])
      return "toml++ has other keys in table " + std::to_string(i + 1);

  formats::PhonebookFile whole;
  try {
    whole = formats::icyterm::ReadWhole(bytes);
  } catch (const formats::PhonebookFormatError& e) {
    return std::string("the reader by toml++ refuses it: ") + e.what();
  }
  if (whole.head != plain->head) return "another head";
  if (whole.pieces.size() != plain->pieces.size()) return "other pieces";
  for (size_t i = 0; i < whole.pieces.size(); ++i) {
    const formats::PhonebookPiece &a = whole.pieces[i], &b = plain->pieces[i];
    if (a.name != b.name || a.bytes != b.bytes || a.kind != b.kind || a.comments != b.comments)
      return "piece " + std::to_string(i) + " differs";
  }
  return "";
}

}  // namespace testing_support
