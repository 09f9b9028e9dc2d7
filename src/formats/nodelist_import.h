// A nodelist as a list: one record for each data line that is not Down, in the nodelist's
// order, with its hours from the flags; and the telnet address that such a record keeps.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/record.h"
#include "formats/nodelist.h"
#include "util/command_line.h"

namespace formats::nodelist {

struct ImportOptions {
  int utc_offset = 0;  // minutes east of UTC of the list's hours
  // The parts to keep (each kind given: an entry in one of them); all when every one is empty.
  std::vector<uint32_t> zones, regions, nets;
  bool check_crc = true;
};

// The options as both programs' command lines give them: --utc-offset ±HH:MM, --zone Z,
// --region R and --net N (each of these three as often as wanted, all counting).
const std::vector<util::OptionDef>& ImportOptionDefs();
bool IsImportOptionName(std::string_view name);
// Takes the values of those options from a command line read with them; a line saying what is
// wrong with the first bad one, or nothing. utc_offset_given tells whether one was given.
std::optional<std::string> TakeImportOptions(const util::ParsedCommandLine& line, ImportOptions& options,
                                             bool& utc_offset_given);
// The options in a few words for a file name ("u+0300-z2-n5020"): equal options, equal words.
std::string ImportOptionsKey(const ImportOptions& options);

// Whether the options keep the entry.
bool Keeps(const ImportOptions& options, const Entry& e);

// The record of one data line (its check value sealed).
db::BbsRecord ToRecord(const Entry& e, int utc_offset);
// The same, made in r, whose bytes must all be zero.
void MakeRecord(const Entry& e, int utc_offset, db::BbsRecord& r);

struct ImportSummary {
  std::array<uint32_t, kKeywords> lines{};  // data lines in the parts kept, by keyword
  uint32_t left_aside = 0;                  // data lines outside the parts kept
  uint32_t comment_lines = 0;
  uint32_t records = 0;  // records made (Down lines are not)
  std::optional<uint16_t> stated_crc;
  uint16_t computed_crc = 0;
  int32_t date = 0;  // the list's date, from the first line
};

enum class ImportFailure { kNone, kSyntax, kNoDate, kNoCrc, kCrcMismatch, kTooMany };

struct ImportResult {
  ImportFailure failure = ImportFailure::kNone;
  Error error;  // kSyntax: the line and what is wrong with it
  ImportSummary summary;
  std::vector<db::BbsRecord> records;
};

// The most records a list holds.
inline constexpr uint32_t kMaxListRecords = 65535;

// Reads the whole nodelist text. On a failure no records are handed back.
ImportResult Import(std::string_view text, const ImportOptions& options);
// The same without making the records: the summary, or what is wrong.
ImportResult Survey(std::string_view text, const ImportOptions& options);
// Reads the nodelist and writes its list file to path in the same pass, as a user's file is
// written (beside it, synced, renamed over it), its records made a piece at a time on the way,
// so that no list of them is held. True when it is written; else result's failure says what is
// wrong with the nodelist, and nothing is written, or, when the nodelist imports, error says
// why the file could not be written. result holds no records.
bool ImportList(const std::string& path, std::string_view text, const ImportOptions& options, ImportResult& result,
                std::string& error);
// The same for a nodelist already surveyed (survey is Survey's result for the same text and
// options, and must have passed). False with the reason in error.
bool WriteImportedList(const std::string& path, std::string_view text, const ImportOptions& options,
                       const ImportResult& survey, std::string& error);

// The telnet address a record of an Internet node keeps in ExtraInfo: its ITN flag's host
// and port, the host from INA when ITN names none, port 23 when it names none.
struct TelnetAddress {
  std::string host;
  uint16_t port = 23;
};
std::optional<TelnetAddress> TelnetOf(const db::BbsRecord& r);

}  // namespace formats::nodelist
