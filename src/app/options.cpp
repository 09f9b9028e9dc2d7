#include "app/options.h"

#include <array>
#include <string_view>

#ifndef ZALVOR_VERSION
#define ZALVOR_VERSION "0"
#endif

namespace app {

namespace {

struct ValueOption {
  std::string_view name;
  std::string Options::*field;
};

constexpr std::array<ValueOption, 3> kValueOptions = {{
    {"--list", &Options::list},
    {"--config-file", &Options::config_file},
    {"--charset", &Options::charset},
}};

Options Error(std::string message) {
  Options o;
  o.action = Options::Action::kError;
  o.error = std::move(message);
  return o;
}

}  // namespace

Options ParseOptions(int argc, const char* const* argv) {
  Options o;
  bool options_end = false;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const std::string_view word = argv[i];
    if (options_end || word.size() < 2 || word.substr(0, 2) != "--") {
      o.args.emplace_back(word);
      continue;
    }
    if (word == "--") {
      options_end = true;
      continue;
    }
    if (word == "--help") {
      o.action = Options::Action::kHelp;
      return o;
    }
    if (word == "--version") {
      o.action = Options::Action::kVersion;
      return o;
    }
    const size_t eq = word.find('=');
    const std::string_view name = word.substr(0, eq);
    const ValueOption* option = nullptr;
    for (const ValueOption& v : kValueOptions)
      if (v.name == name) option = &v;
    if (option == nullptr) return Error("unknown option '" + std::string(name) + "'");
    std::string value;
    if (eq != std::string_view::npos) {
      value = word.substr(eq + 1);
    } else if (i + 1 < argc && argv[i + 1] != nullptr) {
      value = argv[++i];
    } else {
      return Error("option '" + std::string(name) + "' needs a value");
    }
    if (value.empty()) return Error("option '" + std::string(name) + "' needs a value");
    o.*(option->field) = value;
  }
  return o;
}

std::string UsageText() {
  return "Usage: zalvor [OPTION]... [CONFIG]\n"
         "\n"
         "The Zalvor BBS DataBase viewer and converter: shows the list of bulletin-board systems\n"
         "full-screen on the terminal, converts it for DOS terminal programs, and hands a BBS's\n"
         "dial command to standard output, for cmd=$(zalvor).\n"
         "\n"
         "  CONFIG                run the configuration wizard even though settings exist\n"
         "  --list FILE           open the list FILE instead of looking for RODO_ZEV.DAT\n"
         "  --config-file FILE    keep the settings in FILE instead of the usual place\n"
         "  --charset NAME        draw and read keys in the character set NAME (KOI8-R, CP866,\n"
         "                        CP1251, UTF-8, ...) instead of the one the locale names\n"
         "  --help                show this text and end\n"
         "  --version             show the version and end\n"
         "\n"
         "The list RODO_ZEV.DAT is looked for beside the program, then in $XDG_DATA_HOME/zalvor\n"
         "and in zalvor/ under each folder of $XDG_DATA_DIRS. The settings (zalvor.CFG) are kept\n"
         "beside the program when the list is there and that folder can be written, else in\n"
         "$XDG_CONFIG_HOME/zalvor.\n"
         "\n"
         "Exit codes: 0 done; 1 a damaged record; 2 no list, no terminal or a bad option;\n"
         "N a run-time I/O error N; 128+N the signal N.\n";
}

std::string VersionText() { return "zalvor " ZALVOR_VERSION "\n"; }

}  // namespace app
