// The settings file from arbitrary bytes, and everything that reads it: the dial command, and
// a whole run of the program on the headless machine, whose list starts at the stored
// position and whose hot keys, dial policy and dial texts come from the file.
//
// Input: the settings file's bytes (none at all: there is no settings file, so the wizard
// runs), and after the first 176 the keys to type, two bytes each (at most 64; the conversion
// menu is left out, since a typed file name could point anywhere). The list beside the
// program is a generated one of 40 BBSes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/startup.h"
#include "db/list_generator.h"
#include "dial/dial.h"
#include "fuzz_support.h"
#include "platform/errors.h"
#include "platform/program.h"

namespace {

const db::ListImage& List() {
  static const db::ListImage list = db::GenerateList(40, 7, 2450144);
  return list;
}

void PrepareFolder() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::string bytes = db::ListBytes(List());
  fuzzing::WriteBytes(fuzzing::WorkFolder() + "RODO_ZEV.DAT",
                      reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  platform::SetExecutablePathForTests(fuzzing::WorkFolder() + "zalvor");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PrepareFolder();
  const std::string settings = fuzzing::WorkFolder() + "zalvor.CFG";
  ::unlink(settings.c_str());
  if (size > 0) fuzzing::WriteBytes(settings, data, size);
  fuzzing::ResetMachine();

  // The settings record as the file gives it, and the dial command built from it.
  if (size >= sizeof(app::ConfigRecord)) {
    app::ConfigFile file;
    if (file.Open(settings) != 0) std::abort();
    app::ConfigRecord record;
    file.LoadConfig(record);
    file.Close();
    const auto& records = List().records;
    const size_t pick = static_cast<uint16_t>(record.ListCurrent.Get()) % records.size();
    if (dial::DialCommand(records[pick], app::DialSettingsOf(record)).size() > 255) std::abort();
  }

  platform::HeadlessBackend backend;
  for (size_t i = sizeof(app::ConfigRecord); i + 1 < size && backend.KeysLeft() < 64; i += 2) {
    const auto key = static_cast<uint16_t>(data[i] | data[i + 1] << 8);
    if (key != 0x3C00) backend.PushKey(key);  // F2: see above
  }
  backend.PushKey(0x011B);

  std::string program = fuzzing::WorkFolder() + "zalvor";
  char* argv[] = {program.data(), nullptr};
  try {
    if (app::Run(1, argv) != 0) std::abort();
    // An orderly end gives every saved screen back and leaves the full screen.
    if (tui::ScreenStackDepth() != 0 || backend.FullScreen()) std::abort();
    // What the keyboard buffer holds is one dial command at most.
    if (platform::Keyboard().Characters().size() > 255) std::abort();
  } catch (const platform::ProgramEnd&) {
  } catch (const platform::KeysExhausted&) {
  }
  fuzzing::ResetMachine();
  return 0;
}
