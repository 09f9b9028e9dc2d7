// A FidoNet nodelist opened as the list: imported once into a list file in the cache folder,
// which later starts open as it is until the nodelist or the options change.
#pragma once
#include <optional>
#include <string>

#include "app/paths.h"
#include "formats/nodelist_import.h"

namespace app {

// When the file at path starts as a nodelist does (plain or in a ZIP archive), the list file
// made of it with these options: the one in the cache folder when it is there already, else
// one imported now. Nothing when the file is no nodelist (or cannot be read: the list's own
// open then says so). A nodelist that is refused, or a cache that cannot be written, ends the
// program with exit code 2 and a line naming the nodelist and the cause.
std::optional<std::string> NodelistAsList(const std::string& path, const formats::nodelist::ImportOptions& options,
                                          const Surroundings& around);

// The cached list's name for a nodelist's text and the options: the CRC its first line names,
// a CRC-32 of its whole text and the options' words.
std::string CachedListName(std::string_view text, const formats::nodelist::ImportOptions& options);

}  // namespace app
