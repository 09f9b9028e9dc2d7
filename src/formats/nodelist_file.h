// A nodelist file as published: plain text, or a ZIP archive holding it (NODELIST.Z22).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace formats::nodelist {

// The most a nodelist may hold (the whole world's list is a few megabytes).
inline constexpr uint64_t kMaxNodelistBytes = 128u << 20;

// The text of a nodelist from the bytes of its file: the bytes themselves, or, for a ZIP
// archive, those of its first file. False with the reason in error.
bool NodelistText(std::string bytes, std::string& text, std::string& error);

// Reads a nodelist file (a regular file; a link is followed) and gives its text. False with
// the reason in error.
bool ReadNodelistFile(const std::string& path, std::string& text, std::string& error);

// Whether the file's bytes start as a ZIP archive does.
bool IsZip(std::string_view bytes);

}  // namespace formats::nodelist
