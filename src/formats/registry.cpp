/*
 * Expands one macro list into the table of formats and derives from it the lookups, the menu, the
 * imports and the help and manual texts. The tables of formats, imports and options are function
 * statics, built on the first call and shared after it; the first two hold pointers, so what they
 * point to must outlive them. The table's order carries through to the derived lists, so moving a
 * line of the macro moves it in the menu, help and manual alike.
 */
#include "formats/registry.h"

#include <algorithm>
#include <cstdint>

namespace formats {

// The list of formats: each line names the function of its file that gives its entry.
#define ZALVOR_FORMATS(X) \
  X(Terminate30)          \
  X(Terminate15)          \
  X(Telemate)             \
  X(MbList)               \
  X(BoardList)            \
  X(TextTable)            \
  X(Json)                 \
  X(Csv)                  \
  X(Syncterm)             \
  X(Qodem)                \
  X(Minicom)              \
  X(Icyterm)

// X(Json) becomes `const Format& JsonFormat();`, so a name in the list without such a function in
// this namespace fails at link time.
#define ZALVOR_DECLARE(f) const Format& f##Format();
ZALVOR_FORMATS(ZALVOR_DECLARE)
#undef ZALVOR_DECLARE

const std::vector<const Format*>& Formats() {
#define ZALVOR_ENTRY(f) &f##Format(),
  static const std::vector<const Format*> formats = {ZALVOR_FORMATS(ZALVOR_ENTRY)};
#undef ZALVOR_ENTRY
  return formats;
}

const Format* FindFormat(std::string_view name) {
  for (const Format* f : Formats())
    if (name == f->name) return f;
  return nullptr;
}

std::vector<const Format*> MenuFormats() {
  std::vector<const Format*> menu;
  for (const Format* f : Formats())
    if (!f->menu_label.empty()) menu.push_back(f);
  return menu;
}

const std::vector<const ListImport*>& Imports() {
  static const std::vector<const ListImport*> imports = [] {
    std::vector<const ListImport*> all;
    for (const Format* f : Formats())
      if (f->import != nullptr) all.push_back(f->import);
    all.push_back(&NodelistImport());
    return all;
  }();
  return imports;
}

const ListImport* FindImport(std::string_view name) {
  for (const ListImport* i : Imports())
    if (name == i->name) return i;
  return nullptr;
}

// Entries call this while Formats() is still being built (syncterm's does), so it must not call
// Formats() or Imports(): re-entering a static's initialization is undefined.
const std::vector<util::OptionDef>& ListImportOptions() {
  static const std::vector<util::OptionDef> options = {
      {"--force", util::OptionValue::kNone, "", "replace OUT when it exists"},
      {"--cut", util::OptionValue::kNone, "", "cut a text longer than its field (json, csv), and count them"},
      {"--ignore-unknown", util::OptionValue::kNone, "", "pass over a column or key that names no field"},
      {"--date", util::OptionValue::kText, "DD/MM/YYYY", "the list's date (else the file's own, else today)", 0,
       UINT64_MAX, false},
  };
  return options;
}

namespace {

// At least one space follows the text: at width 15, a text of 10 bytes gets 5 spaces, and one of
// 15 grows to 16.
std::string Padded(std::string text, size_t width) {
  text.resize(std::max(text.size() + 1, width), ' ');
  return text;
}

// A text for roff: a hyphen as \-, a backslash as \e, a line's leading full stop or
// apostrophe behind \&.
std::string Roff(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '-') out += "\\-";
    else if (c == '\\') out += "\\e";
    else out += c;
  }
  // Roff would take a line starting with either as a request and not print it as text.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

}  // namespace

std::string HelpFormatList() {
  std::string h;
  for (const Format* f : Formats()) {
    h += Padded("  " + std::string(f->name), 15) + f->summary + "\n";
    for (const util::OptionDef& o : f->options) {
      std::string option = "      " + std::string(o.name);
      if (o.value != util::OptionValue::kNone) option += " " + std::string(o.value_name);
      h += Padded(option, 21) + std::string(o.help) + "\n";
    }
  }
  return h;
}

std::string ManualFormatList() {
  std::string m;
  for (const Format* f : Formats()) {
    m += ".TP\n.B " + Roff(f->name) + "\n" + Roff(f->summary) + "\n";
    if (f->options.empty()) continue;
    m += ".RS\n";
    for (const util::OptionDef& o : f->options) {
      m += ".TP\n";
      // .BI sets its arguments bold and italic in turn with no space between, so the space stands
      // inside the quotes: .BI \-\-date " DD/MM/YYYY".
      m += o.value == util::OptionValue::kNone ? ".B " + Roff(o.name) + "\n"
                                               : ".BI " + Roff(o.name) + " \" " + Roff(o.value_name) + "\"\n";
      m += Roff(o.help) + "\n";
    }
    m += ".RE\n";
  }
  return m;
}

}  // namespace formats
