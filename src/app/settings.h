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
inline dial::DialSettings DialSettingsOf(const ConfigRecord& settings) {
  return {settings.DialPrefix.Get(), settings.DialSuffix.Get(), settings.DialPolicy,
          settings.ExtendKbdBuffer != 0};
}

// The open settings file, kept open from start-up to shutdown; never truncated. A save writes
// the new record with the bytes that followed the old one to a file beside it and renames that
// over it once whole, so the settings are always the old ones or the new ones; the file keeps
// its permissions and owner, and a link as the settings file stays a link to it. A file that
// can be read but not written is used as it is: what would be saved is kept for this run only,
// and NotSaved tells why.
class ConfigFile {
 public:
  // Opens an existing file for reading and writing, or for reading alone when only that is
  // allowed; 0 or the DOS error number.
  int Open(const std::string& path);
  // Creates it empty, in place (a failure raises the run-time error).
  void Create(const std::string& path) {
    path_ = path;
    file_.Create(path);
  }
  // A new settings file: its bytes go to a temporary file beside path (beside the file that a
  // link as path names), which the first save fills and CommitNew puts in place, so the file
  // never stands empty or cut short. A failure to create it raises the run-time error with
  // its errno value.
  void CreateNew(const std::string& path);
  void CommitNew() { file_.Commit(); }
  void DiscardNew() { file_.Discard(); }
  // The new file's temporary name; empty while it has none.
  const std::string& TemporaryPath() const { return file_.Path(); }
  // Position 0, read 176 bytes (a shorter file is error 100).
  void LoadConfig(ConfigRecord& record);
  // The 176 bytes at position 0, the rest of the file as it was.
  void SaveConfig(const ConfigRecord& record);
  void Close() { file_.Close(); }
  bool IsOpen() const { return file_.IsOpen(); }
  bool ReadOnly() const { return !why_read_only_.empty(); }
  // After a save that a read-only file could not take: the system's reason; else empty.
  const std::string& NotSaved() const { return not_saved_; }

 private:
  platform::File file_;
  std::string path_;  // as it was named
  std::string why_read_only_;
  std::string not_saved_;
  bool held_ = false;
  ConfigRecord held_record_{};  // what a read-only file would hold now
};

}  // namespace app
