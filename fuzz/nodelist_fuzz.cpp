// A FidoNet nodelist's reader and import over arbitrary bytes (plain, or a ZIP archive when
// they start as one): the CRC the reader computes is that of the lines from the second on,
// each ending in CR LF; every record made is sealed and within the list's rules; the telnet
// address a record yields is a plain host name and a port.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "db/crc32.h"
#include "formats/crc16.h"
#include "formats/nodelist.h"
#include "formats/nodelist_file.h"
#include "formats/nodelist_import.h"

namespace nl = formats::nodelist;

namespace {

// The bytes the CRC covers: from the second line to the end mark, a bare LF as CR LF.
std::string CanonicalBody(std::string_view text) {
  text = nl::WithoutEndMark(text);
  const size_t first = text.find('\n');
  std::string body;
  if (first == std::string_view::npos) return body;
  for (size_t i = first + 1; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == first + 1 || text[i - 1] != '\r')) body += '\r';
    body += text[i];
  }
  return body;
}

void CheckRecord(const db::BbsRecord& r) {
  if (r.CheckValue.Get() != db::RecordCheckValue(r)) std::abort();
  if (r.WorkDays != 0 && r.WorkDays != 0x7F) std::abort();
  for (uint16_t m : {r.WorkStart.Get(), r.WorkEnd.Get(), r.WorkStartWeekend.Get(), r.WorkEndWeekend.Get()})
    if (m > 1440) std::abort();
  for (std::string_view t : {r.Name.View(), r.Location.View(), r.SysOpName.View(), r.ExtraInfo.View()})
    for (char c : t)
      if (c < 0x20 || c > 0x7E) std::abort();
  if (const auto telnet = nl::TelnetOf(r)) {
    if (telnet->host.empty() || telnet->port == 0) std::abort();
    for (char c : telnet->host)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
        std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text, error;
  if (!nl::NodelistText(std::string(reinterpret_cast<const char*>(data), size), text, error)) return 0;

  nl::Reader reader(text);
  nl::Entry e;
  uint32_t last_line = 1;
  while (reader.Next(e)) {
    if (e.line <= last_line || e.zone == 0 || e.node > 32767) std::abort();
    if (e.name.data() < text.data() || e.flags.data() + e.flags.size() > text.data() + text.size()) std::abort();
    last_line = e.line;
  }
  if (!reader.Failed() && reader.Crc() != formats::Crc16(CanonicalBody(text))) std::abort();

  nl::ImportOptions options;
  options.check_crc = (size & 1) != 0;
  options.utc_offset = static_cast<int>(size % 1561) - 720;
  const nl::ImportResult r = nl::Import(text, options);
  if (r.failure != nl::ImportFailure::kNone && !r.records.empty()) std::abort();
  if (r.records.size() > nl::kMaxListRecords) std::abort();
  for (const db::BbsRecord& record : r.records) CheckRecord(record);
  return 0;
}
