// Shared pieces of the export tests: the headless machine with a fresh current folder, a list
// opened from records made on the spot, the keys that answer the file-name prompt, and the
// output read back as bytes and lines.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "db/crc32.h"
#include "db/database.h"
#include "platform/file.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "support/test_support.h"
#include "tui/screen.h"

namespace export_testing {

using testing_support::Cp;
using testing_support::ReadFile;
namespace keys = tui::keys;

// A record for the writers: MakeRecord's all-day BBS with further fields set, sealed again.
struct Rec {
  db::BbsRecord r;
  explicit Rec(const std::string& name, const std::string& phone = "(095) 123-45-67")
      : r(testing_support::MakeRecord(name, phone)) {}
  Rec& Hours(uint16_t start, uint16_t end, uint16_t wstart, uint16_t wend) {
    r.WorkStart.Set(start);
    r.WorkEnd.Set(end);
    r.WorkStartWeekend.Set(wstart);
    r.WorkEndWeekend.Set(wend);
    return *this;
  }
  template <typename F>
  Rec& With(F f) {
    f(r);
    return *this;
  }
  operator db::BbsRecord() const {
    db::BbsRecord sealed = r;
    db::SealRecord(sealed);
    return sealed;
  }
};

// The headless machine; the current folder is a fresh one, so default names land there.
class ExportTest : public ::testing::Test {
 protected:
  ExportTest() {
    char cwd[4096];
    old_cwd_ = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
    EXPECT_EQ(::chdir(dir_.Path().c_str()), 0);
    platform::TheMachine().Reset();
  }
  ~ExportTest() override {
    platform::TheMachine().Reset();
    EXPECT_EQ(::chdir(old_cwd_.c_str()), 0);
  }

  // Writes the records as a list in the folder and opens it.
  db::BbsDatabase& Open(const std::vector<db::BbsRecord>& records) {
    testing_support::WriteList(dir_.File("RODO_ZEV.DAT"), 2450143, records);
    EXPECT_TRUE(database_.Open(dir_.File("RODO_ZEV.DAT")));
    return database_;
  }
  // n records named "BBS 1" .. "BBS n".
  db::BbsDatabase& OpenNumbered(int n) {
    std::vector<db::BbsRecord> records;
    for (int i = 1; i <= n; ++i) records.push_back(testing_support::MakeRecord("BBS " + std::to_string(i)));
    return Open(records);
  }

  // Esc at the prompt: the default name.
  void AcceptDefault() { backend_.PushKey(keys::Esc); }
  // Clears the field, types the name (code page 866) and presses Enter.
  void TypeName(const std::string& cp866) {
    for (int i = 0; i < 40; ++i) backend_.PushKey(keys::Del);
    for (unsigned char c : cp866) backend_.PushKey(c);
    backend_.PushKey(keys::Enter);
  }

  std::string Bytes(const std::string& name) const { return ReadFile(dir_.File(name)); }
  // The names in the folder, sorted: no temporary file may stay behind.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The file's lines without their line ends; every line must end in CR LF.
  std::vector<std::string> Lines(const std::string& name) const {
    const std::string text = Bytes(name);
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find("\r\n", at);
      EXPECT_NE(end, std::string::npos) << "line without CR LF in " << name;
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }

  platform::HeadlessBackend backend_;
  testing_support::TempDir dir_;
  db::BbsDatabase database_;
  std::string old_cwd_;
};

// The whole video memory, characters and attributes.
inline std::string ScreenBytes() {
  return std::string(reinterpret_cast<const char*>(platform::Video().cells), platform::kScreenBytes);
}

// Little-endian numbers out of a byte string.
inline unsigned Word(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | static_cast<unsigned>(static_cast<uint8_t>(bytes[at + 1])) << 8;
}

// The positions (counted from 0) of the vertical strokes of a table line: bars and the
// crossing, branching and corner characters of code page 866.
inline std::vector<size_t> Strokes(const std::string& line) {
  static const std::string strokes = Cp("│┌┬┐├┼┤└┴┘");
  std::vector<size_t> at;
  for (size_t i = 0; i < line.size(); ++i)
    if (strokes.find(line[i]) != std::string::npos) at.push_back(i);
  return at;
}

}  // namespace export_testing
