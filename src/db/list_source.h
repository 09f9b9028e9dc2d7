// The list source: a UTF-8 text that people edit, made into a list in memory, and a list file
// written back as its source.
//
//   # a comment
//   ListDate: 01/03/1996
//
//   [BBS]
//   Name: Северная Звезда
//   WorkDays: Пн-Пт Сб
//   WorkStart: 22:00
//   ...
//
// A header with the list's date comes first; each line [BBS] starts the next BBS, whose fields
// follow one per line as "Field: value". Blank lines and lines starting with "#" are passed
// over. A value is taken without the spaces around it; a value in double quotes keeps
// everything between them. A field left out is empty or zero.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "db/list_format.h"
#include "db/list_reader.h"

namespace db {

struct SourceError {
  int line;           // counted from 1
  std::string field;  // empty when the line names none
  std::string reason;
  int column = 0;     // counted from 1 in characters; 0 when the error is the line's as a whole
};

struct ParsedSource {
  ListImage list;  // every record sealed with its check value
  std::vector<SourceError> errors;
};

// Reads a whole source. The list is usable only when errors is empty.
ParsedSource ParseSource(std::string_view utf8);

// "FILE:LINE: FIELD: reason", or "FILE:LINE:COLUMN: ..." where the error has a column.
std::string FormatError(const std::string& file, const SourceError& error);

struct DumpedSource {
  std::string text;  // the source, UTF-8
  // What the file holds that the source cannot express; empty when building the text gives
  // the file's bytes exactly. Each one also stands in the text as a comment line.
  std::vector<std::string> warnings;
};

DumpedSource DumpSource(const ListFileContents& file);

}  // namespace db
