// NODEDIFF over arbitrary bytes: an old list and a diff (split at the first NUL byte). A new
// list is handed back only when its CRC is the one its first line names: every line of it
// ends in CR LF, it ends with 0x1A, and read again as a nodelist it gives the same CRC.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "formats/crc16.h"
#include "formats/nodediff.h"
#include "formats/nodelist.h"

namespace nl = formats::nodelist;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string_view old_list = input.substr(0, nul);
  const std::string_view diff = nul == std::string_view::npos ? std::string_view{} : input.substr(nul + 1);
  const nl::DiffResult r = nl::ApplyDiff(old_list, diff);
  if (!r.ok) {
    if (!r.list.empty() || r.message.empty()) std::abort();
    return 0;
  }
  const std::string& out = r.list;
  if (out.empty() || out.back() != '\x1A') std::abort();
  for (size_t i = 0; i + 1 < out.size(); ++i)
    if ((out[i] == '\n') != (i > 0 && out[i - 1] == '\r' && out[i] == '\n')) std::abort();
  const size_t first_end = out.find("\r\n");
  if (first_end == std::string::npos) std::abort();
  const auto first = nl::ParseFirstLine(std::string_view(out).substr(0, first_end));
  if (!first || !first->crc || *first->crc != r.crc) std::abort();
  if (formats::Crc16(std::string_view(out).substr(first_end + 2, out.size() - first_end - 3)) != r.crc) std::abort();
  return 0;
}
