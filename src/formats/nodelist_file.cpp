/*
 * Gets a nodelist's text out of its file. The file is read whole, and its first four bytes decide
 * between plain text, which passes through unchanged, and a ZIP archive, whose first regular file
 * libarchive unpacks in memory. Failures return false with a message in error. Apart from that,
 * one shared description of the import and its options is built for callers.
 */
#include "formats/nodelist_file.h"

#include <archive.h>
#include <archive_entry.h>
#include <memory>

#include "formats/nodelist_import.h"
#include "formats/registry.h"
#include "platform/plain_file.h"

namespace formats::nodelist {

namespace {

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

// libarchive may have no message to give, and a string must not be built from a null pointer.
std::string ArchiveError(archive* a) {
  const char* e = archive_error_string(a);
  return std::string("not a readable ZIP archive: ") + (e != nullptr ? e : "unknown error");
}

bool Unzip(std::string_view bytes, std::string& text, std::string& error) {
  std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
  if (!a) {
    error = "out of memory";
    return false;
  }
  archive_read_support_format_zip(a.get());
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    error = ArchiveError(a.get());
    return false;
  }
  archive_entry* entry = nullptr;
  for (;;) {
    const int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) {
      error = "the ZIP archive holds no file";
      return false;
    }
    // A warning still leaves a usable entry, so it counts as success.
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
      error = ArchiveError(a.get());
      return false;
    }
    if (archive_entry_filetype(entry) == AE_IFREG) break;
  }
  text.clear();
  char chunk[65536];
  for (;;) {
    const la_ssize_t n = archive_read_data(a.get(), chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      error = ArchiveError(a.get());
      return false;
    }
    // Tested before appending and against the bytes really unpacked, so text stays within the
    // limit whatever size the archive states.
    if (text.size() + static_cast<size_t>(n) > kMaxNodelistBytes) {
      error = "the nodelist in the ZIP archive is larger than " + std::to_string(kMaxNodelistBytes >> 20) + " MB";
      return false;
    }
    text.append(chunk, static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

// The size test comes first, so the indexing stays in bounds. "PK" followed by bytes 3 and 4
// passes; a text starting "PKT," does not, as 'T' is above 8.
bool IsZip(std::string_view bytes) { return bytes.size() >= 4 && bytes.substr(0, 2) == "PK" && bytes[2] < 9 && bytes[3] < 9; }

bool NodelistText(std::string bytes, std::string& text, std::string& error) {
  if (!IsZip(bytes)) {
    text = std::move(bytes);
    return true;
  }
  return Unzip(bytes, text, error);
}

bool ReadNodelistFile(const std::string& path, std::string& text, std::string& error) {
  platform::InputFile file;
  if (!file.Open(path, error)) return false;
  if (file.Size() > kMaxNodelistBytes) {
    error = "larger than " + std::to_string(kMaxNodelistBytes >> 20) + " MB, more than any nodelist";
    return false;
  }
  std::string bytes(static_cast<size_t>(file.Size()), '\0');
  const int64_t n = file.Read(bytes.data(), bytes.size(), error);
  if (n < 0) return false;
  // A read may give fewer bytes than the size announced; this drops the zero filling left behind
  // them.
  bytes.resize(static_cast<size_t>(n));
  return NodelistText(std::move(bytes), text, error);
}

}  // namespace formats::nodelist

namespace formats {

const ListImport& NodelistImport() {
  // Built once, on the first call; later calls return the same object.
  static const ListImport import = [] {
    ListImport i{"nodelist", "a FidoNet nodelist, plain or zipped, with options of its own (import nodelist --help)",
                 {{"--force", util::OptionValue::kNone, "", "replace OUT when it exists"},
                  {"--no-crc", util::OptionValue::kNone, "", "import it all the same"}}};
    for (const util::OptionDef& s : nodelist::ImportOptionDefs()) i.options.push_back(s);
    return i;
  }();
  return import;
}

}  // namespace formats
