// The settings record (176 bytes, stored byte for byte as the start of the settings file)
// and the settings file beside the program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "dial/dial.h"
#include "platform/file.h"
#include "util/layout.h"

namespace app {

using dial::DialPolicyValue;
using dial::DialAlways;
using dial::DialWorkingOnly;
using dial::DialAsk;

struct ConfigRecord {
  uint8_t Reserved;
  util::CountedText<30> SenderName;
  util::CountedText<30> RecipientName;
  util::CountedText<20> SenderAddress;
  util::LeS16 ListCurrent;
  util::LeS16 ListTop;
  util::CountedText<40> DialPrefix;  // "|" stands for Enter
  util::CountedText<40> DialSuffix;
  uint8_t DialPolicy;
  util::Le16 InfoKey;
  util::Le16 DialKey;
  uint8_t ExtendKbdBuffer;  // any nonzero value is yes
};
static_assert(sizeof(ConfigRecord) == 176);
static_assert(offsetof(ConfigRecord, ListCurrent) == 84);
static_assert(offsetof(ConfigRecord, DialPrefix) == 88);
static_assert(offsetof(ConfigRecord, DialSuffix) == 129);
static_assert(offsetof(ConfigRecord, DialPolicy) == 170);
static_assert(offsetof(ConfigRecord, InfoKey) == 171);
static_assert(offsetof(ConfigRecord, DialKey) == 173);
static_assert(offsetof(ConfigRecord, ExtendKbdBuffer) == 175);

// What the dial path reads of the settings.
inline dial::DialSettings DialSettingsOf(const ConfigRecord& config) {
  return {config.DialPrefix.Get(), config.DialSuffix.Get(), config.DialPolicy, config.ExtendKbdBuffer != 0};
}

// The open settings file, kept open from start-up to shutdown; never truncated.
class ConfigFile {
 public:
  // Opens an existing file for reading and writing; 0 or the DOS error number.
  int Open(const std::string& path) { return file_.Open(path, platform::OpenMode::kReadWrite); }
  // Creates it empty (a failure raises the run-time error).
  void Create(const std::string& path) { file_.Create(path); }
  // Position 0, read 176 bytes (a shorter file is error 100).
  void LoadConfig(ConfigRecord& record);
  // Position 0, write the 176 bytes.
  void SaveConfig(const ConfigRecord& record);
  void Close() { file_.Close(); }
  bool IsOpen() const { return file_.IsOpen(); }

 private:
  platform::File file_;
};

}  // namespace app
