// SyncTERM's text made straight from the list's code page 866.
#pragma once
#include <cstddef>
#include <string_view>

namespace formats {

// SynctermText of a code page 866 text (its UTF-8 form), written at p and cut to max bytes; its
// room must be max bytes and 40 more. Where it ends.
char* PutSynctermText(char* p, std::string_view cp866, size_t max);

}  // namespace formats
