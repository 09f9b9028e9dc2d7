// Every format the programs write or read, in one table: the conversion menu (F2) shows those
// with a menu line, in this order; `zalvor-db export` offers them all, and its help and the
// manual page list them from here; `zalvor-db import` offers those with a ListImport, and the
// nodelist, which is read only.
//
// Where to add a format: one file in this folder that holds its writer (a ListWriter, or a
// PhonebookFormat for a phone book), its reader where it has one (reader.h), and a function
// returning its entry, `const Format& SomethingFormat()`; then one line in the list of
// registry.cpp, at its place in the order. A format that `zalvor-db import` reads names its
// ListImport in the entry too. The menu, the list tool's commands, their help and options, and
// the check of the manual page follow from the entry.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/list_import.h"
#include "formats/phonebook.h"
#include "formats/reader.h"
#include "formats/writer.h"
#include "util/command_line.h"

namespace formats {

// How the list tool reads the list for a format (the viewer always selects each record).
enum class ListPass {
  kSelected,  // as the viewer: each record selected and verified; the first damaged one ends it
  kStreamed,  // each record checked as it is read and written at once; every damaged one named
  kWhole,     // read and checked whole, then written at once (the phone books)
};

// How `zalvor-db import FORMAT FILE OUT` makes a list of a file of the format.
struct ListImport {
  const char* name;                       // FORMAT on the import's command line
  const char* summary;                    // its line in the import's help
  std::vector<util::OptionDef> options;  // its options, --force among them
  // Reads the whole text into the list: its records, its faults with their places, the counts
  // of the summary. nullptr for the nodelist, which is surveyed and written by a command of its
  // own (nodelist_import.h).
  void (*read)(std::string& text, const importing::ImportOptions& options, importing::ImportedList& out) = nullptr;
  // Reads the file a piece at a time where the format can (importing::ReadJsonListInPieces,
  // ReadCsvListInPieces); false when it gave up and the file is to be read whole by read.
  bool (*read_in_pieces)(const importing::ReadPiece& read, const importing::ImportOptions& options,
                         importing::ImportedList& out) = nullptr;
};

struct Format {
  const char* name;          // FORMAT on the list tool's command line
  const char* summary;       // its line in the list tool's help and in the manual page
  const char* default_name;  // the file the menu's prompt offers, the file its program reads
  const char* example;       // a command line for the list tool's help
  std::string menu_label{};  // its line in the conversion menu (code page 866); empty: none
  std::vector<util::OptionDef> options{};  // its own options, besides --force
  // What the format cannot hold of a list; nothing when it keeps every field.
  std::optional<std::string_view> loses{};
  int room = 0;                 // how many BBSes it holds at most (0: the whole list)
  bool standard_output = true;  // it can be written to standard output
  // The files the output brings with it (the Telemate memo file), which --force must allow too.
  std::vector<std::string> (*companions)(const std::string& out) = nullptr;
  ListPass pass = ListPass::kSelected;
  MakeListWriter writer = nullptr;              // a writer of the list record by record, or
  const PhonebookFormat* phonebook = nullptr;   // a phone book, written whole and merged into
  FormatReader reader = nullptr;                // where the format has one
  const ListImport* import = nullptr;           // where `zalvor-db import` reads it
};

// Every format, in the order of the menu and the help.
const std::vector<const Format*>& Formats();
// The format of that name; nullptr when there is none.
const Format* FindFormat(std::string_view name);
// Those of the conversion menu, in its order.
std::vector<const Format*> MenuFormats();

// What `zalvor-db import` reads, in the order of its help: the formats' imports, then the
// nodelist's. The one of a name; nullptr when there is none.
const std::vector<const ListImport*>& Imports();
const ListImport* FindImport(std::string_view name);
// The options of the imports of json, csv and the phone books.
const std::vector<util::OptionDef>& ListImportOptions();
// The FidoNet nodelist's, which no format writes (its file: nodelist_file.cpp).
const ListImport& NodelistImport();

// The formats as the list tool's help lists them: each name and summary, then its options.
std::string HelpFormatList();
// The same for the manual page (roff): a .TP paragraph a format, its options in .RS/.RE.
std::string ManualFormatList();

}  // namespace formats
