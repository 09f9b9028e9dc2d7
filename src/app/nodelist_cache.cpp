/*
 * Turns a nodelist into a list file in the cache folder and hands back that file's path. A short
 * look at the start of the file comes first; then the whole text is read, and its CRC and the
 * options make the cached name. A file already under that name ends the work there; otherwise the
 * text is surveyed, the folders are made and the list is written, in that order. A file that is no
 * nodelist gives nullopt, while a failure after the first look ends the program through Refuse.
 */
#include "app/nodelist_cache.h"

#include <cstdio>

#include "db/crc32.h"
#include "formats/nodelist.h"
#include "formats/nodelist_file.h"
#include "platform/errors.h"
#include "platform/folders.h"
#include "platform/plain_file.h"

namespace app {

namespace {

namespace nl = formats::nodelist;

// Enough of a file to see a nodelist's first line, or a ZIP archive's signature.
constexpr size_t kStart = 4096;

std::string Hex(uint32_t v) {
  // Eight digits and the closing zero fill the nine bytes: 0x1a2b becomes "00001a2b".
  char text[9];
  std::snprintf(text, sizeof text, "%08x", v);
  return text;
}

[[noreturn]] void Refuse(const std::string& path, const std::string& cause) {
  throw platform::ProgramEnd(2, "zalvor: " + path + ": " + cause, false);
}

bool MayBeNodelist(const std::string& path) {
  platform::InputFile file;
  std::string error;
  if (!file.Open(path, error)) return false;
  std::string start(kStart, '\0');
  const int64_t n = file.Read(start.data(), start.size(), error);
  // Tested before the cast below, which would turn a negative count into a huge length.
  if (n <= 0) return false;
  start.resize(static_cast<size_t>(n));
  return nl::IsZip(start) || nl::LooksLikeNodelist(start);
}

}  // namespace

std::string CachedListName(std::string_view text, const nl::ImportOptions& options) {
  std::string crc = "none";
  // Lines are split off a copy of the view, so text is still whole for the CRC at the end.
  std::string_view rest = text, first;
  bool ended = false;
  if (nl::SplitLine(rest, first, ended))
    if (const auto line = nl::ParseFirstLine(first); line && line->crc) crc = nl::CrcText(*line->crc);
  std::string key = nl::ImportOptionsKey(options);
  // Many parts asked for make a long name: their words' CRC stands for them.
  if (key.size() > 80) key = Hex(db::Crc32(key.data(), key.size()));
  return "NODELIST-" + crc + "-" + Hex(db::Crc32(text.data(), text.size())) + "-" + key + ".DAT";
}

std::optional<std::string> NodelistAsList(const std::string& path, const nl::ImportOptions& options,
                                          const Surroundings& around) {
  if (!MayBeNodelist(path)) return std::nullopt;
  std::string text, error;
  if (!nl::ReadNodelistFile(path, text, error)) Refuse(path, error);
  if (!nl::LooksLikeNodelist(text)) return std::nullopt;  // a ZIP archive of something else

  std::string home;
  const std::string folder = CacheFolder(around, home);
  if (folder.empty()) Refuse(path, "no folder for the list made of it: set XDG_CACHE_HOME or HOME");
  const std::string cached = folder + CachedListName(text, options);
  if (platform::FileExists(cached)) return cached;

  nl::ImportResult r = nl::Survey(text, options);
  // Refuse does not return, so the failure cases need no break.
  switch (r.failure) {
    case nl::ImportFailure::kNone: break;
    case nl::ImportFailure::kSyntax:
    case nl::ImportFailure::kNoDate: Refuse(path, "line " + std::to_string(r.error.line) + ": " + r.error.message);
    case nl::ImportFailure::kNoCrc: Refuse(path, "its first line names no CRC");
    case nl::ImportFailure::kCrcMismatch:
      Refuse(path, "CRC " + nl::CrcText(*r.summary.stated_crc) + " in its first line, " +
                       nl::CrcText(r.summary.computed_crc) + " computed");
    case nl::ImportFailure::kTooMany:
      Refuse(path, std::to_string(r.summary.records) + " records, more than a list holds (" +
                       std::to_string(nl::kMaxListRecords) + "); --zone, --region or --net keep a part of it");
  }
  // Made after the survey, so a nodelist refused there leaves no new folder behind.
  if (const int e = platform::MakeFolders(folder, home); e != 0)
    Refuse(path, "cannot make " + folder + ": " + platform::SystemErrorText(e));
  if (!nl::WriteImportedList(cached, text, options, r, error)) Refuse(cached, error);
  return cached;
}

}  // namespace app
