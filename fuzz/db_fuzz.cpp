// The list file from arbitrary bytes: opening it, selecting every record (and numbers around
// and beyond them), the main screen's list fill, the information pane, the full information
// window, the working-now marks and one of the six writers over it.
//
// Input: a flags byte, a writer byte, a 32-bit record number, then the file's bytes. Bit 0 of
// the flags seals every complete record with its check value, bits 1..7 seal records 1..7
// alone, so that the fuzzer gets past the check and into what shows and writes the fields.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "db/crc32.h"
#include "db/database.h"
#include "export/convert_menu.h"
#include "fuzz_support.h"
#include "platform/errors.h"
#include "tui/list_box.h"
#include "viewer/bbs_list.h"
#include "viewer/full_info.h"
#include "viewer/working_hours.h"

namespace {

std::vector<uint8_t> SealedImage(const uint8_t* file, size_t size, uint8_t flags) {
  std::vector<uint8_t> image(file, file + size);
  for (size_t i = 0; db::kHeaderSize + (i + 1) * db::kRecordSize <= image.size(); ++i) {
    const bool seal = (flags & 1) != 0 || (i < 7 && (flags >> (i + 1) & 1) != 0);
    if (!seal) continue;
    db::BbsRecord record;
    uint8_t* at = image.data() + db::kHeaderSize + i * db::kRecordSize;
    std::memcpy(&record, at, sizeof record);
    db::SealRecord(record);
    std::memcpy(at, &record, sizeof record);
  }
  return image;
}

// Runs one step of the program; the ends it may take (a run-time error, the damaged-record
// stop, a capacity stop) are what the program would report, so they end only the step.
template <typename Step>
bool Try(Step step) {
  try {
    step();
    return true;
  } catch (const platform::ProgramEnd&) {
    fuzzing::ResetMachine();
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzing::WorkFolder() + "RODO_ZEV.DAT";
  fuzzing::Bytes in(data, size);
  const uint8_t flags = in.Byte();
  const uint8_t writer = in.Byte();
  const auto extra = static_cast<int32_t>(in.Dword());
  const std::vector<uint8_t> image = SealedImage(in.Rest(), in.Left(), flags);
  fuzzing::WriteBytes(path, image.data(), image.size());

  fuzzing::ResetMachine();
  platform::HeadlessBackend backend;
  db::BbsDatabase database;
  if (!database.Open(path)) return 0;

  const int32_t count = database.RecordCount();
  for (int32_t n : {1, 2, count, count + 1, 0, -1, extra}) Try([&] { database.Select(n); });

  tui::ListBox list;
  if (!Try([&] { viewer::BuildBbsList(list, database); })) return 0;
  viewer::DrawInfoLabels();
  for (int16_t n = 1; n <= std::min<int16_t>(list.Count(), 8); ++n) {
    Try([&] {
      viewer::DrawInfoPane(database, n);
      backend.PushKey(0x011B);
      viewer::ShowFullInfo(database.CurrentRecord);
    });
  }
  Try([&] { viewer::MarkWorkingNow(database, list); });

  // A writer under its default name (Esc at the prompt) into the work folder.
  backend.PushKey(0x011B);
  const std::vector<const formats::Format*> menu = formats::MenuFormats();
  const size_t chosen = writer % (menu.size() + 1);  // 0: none
  if (chosen > 0) Try([&] { exporting::RunExport(*menu[chosen - 1], database); });
  fuzzing::ResetMachine();
  return 0;
}
