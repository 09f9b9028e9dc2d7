// Shared pieces of the program's tests: the headless machine with a program folder, the program
// run to its end, the expected settings image and screen snapshots taken as keys are read.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/headless.h"
#include "platform/keyboard_buffer.h"
#include "platform/machine.h"
#include "platform/program.h"
#include "platform/video.h"
#include "support/test_support.h"
#include "tui/screen.h"

namespace app_testing {

using namespace tui::keys;

// The key codes of a typed text: each character with scan code 0, which the editor accepts.
inline std::vector<uint16_t> Typed(const std::string& cp866) {
  std::vector<uint16_t> k;
  for (unsigned char c : cp866) k.push_back(c);
  return k;
}

// A settings image built byte by byte at the file's offsets, independent of the record type.
class SettingsImage {
 public:
  SettingsImage() : bytes_(176, '\0') {}
  SettingsImage& Text(size_t offset, const std::string& s) {
    bytes_[offset] = static_cast<char>(s.size());
    bytes_.replace(offset + 1, s.size(), s);
    return *this;
  }
  SettingsImage& Word(size_t offset, uint16_t v) {
    bytes_[offset] = static_cast<char>(v & 0xFF);
    bytes_[offset + 1] = static_cast<char>(v >> 8);
    return *this;
  }
  SettingsImage& Byte(size_t offset, uint8_t v) {
    bytes_[offset] = static_cast<char>(v);
    return *this;
  }
  const std::string& Bytes() const { return bytes_; }

  // What the wizard stores when every default is accepted.
  static SettingsImage Defaults() {
    SettingsImage s;
    s.Text(1, "John Doe").Text(32, "SysOp").Text(63, "-1:-1/-1.-1");
    s.Word(84, 1).Word(86, 1).Text(88, "ATDP").Text(129, "|");
    s.Byte(170, 3).Word(171, Enter).Word(173, CtrlEnter).Byte(175, 1);
    return s;
  }

 private:
  std::string bytes_;
};

// A copy of video memory: cells read back as code page 866 text and attributes.
struct Frame {
  std::string cells;
  static Frame Take() {
    return {std::string(reinterpret_cast<const char*>(platform::Video().cells),
                        platform::kScreenBytes)};
  }
  // length characters from (col, row), counted from 1.
  std::string Text(int col, int row, int length) const {
    std::string s;
    for (int c = col; c < col + length; ++c)
      s += cells[static_cast<size_t>(((row - 1) * 80 + c - 1) * 2)];
    return s;
  }
  uint8_t Attr(int col, int row) const {
    return static_cast<uint8_t>(cells[static_cast<size_t>(((row - 1) * 80 + col - 1) * 2 + 1)]);
  }
};

// The headless machine with a fresh program folder: the program is <folder>/zalvor.
class MachineTest : public ::testing::Test {
 protected:
  MachineTest() {
    platform::SetExecutablePathForTests(dir_.File("zalvor"));
    platform::TheMachine().Reset();
  }
  ~MachineTest() override {
    platform::SetExecutablePathForTests("");
    platform::TheMachine().Reset();
  }

  std::string ListPath() const { return dir_.File("RODO_ZEV.DAT"); }
  std::string SettingsPath() const { return dir_.File("zalvor.CFG"); }
  void WriteSettings(const SettingsImage& s) {
    testing_support::WriteFile(SettingsPath(), s.Bytes());
  }
  std::string Settings() const { return testing_support::ReadFile(SettingsPath()); }

  void Keys(std::initializer_list<uint16_t> keys) { backend_.PushKeys(keys); }
  void Keys(const std::vector<uint16_t>& keys) {
    for (uint16_t k : keys) backend_.PushKey(k);
  }

  // Runs the program to its end: the exit code of an orderly end or of the end it raised.
  int RunProgram(std::vector<std::string> args = {}) {
    std::vector<std::string> storage = {dir_.File("zalvor")};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    try {
      return app::Run(static_cast<int>(storage.size()), argv.data());
    } catch (const platform::ProgramEnd& end) {
      end_text_ = end.ConsoleText();
      return end.ExitCode();
    }
  }

  // The whole screen as 25 rows of glyphs, taken each time a key is about to be read.
  void SnapshotEveryKey() {
    backend_.OnReadKey([this] { snapshots_.push_back(Screen()); });
  }
  static std::vector<std::string> Screen() {
    std::vector<std::string> rows;
    for (int r = 1; r <= 25; ++r) rows.push_back(platform::HeadlessBackend::RowText(r));
    return rows;
  }
  // Whether a snapshot holds the text (UTF-8) in one of its rows.
  static bool Shows(const std::vector<std::string>& screen, const std::string& utf8) {
    for (const std::string& row : screen)
      if (row.find(utf8) != std::string::npos) return true;
    return false;
  }

  platform::HeadlessBackend backend_;
  testing_support::TempDir dir_;
  std::vector<std::vector<std::string>> snapshots_;
  std::string end_text_;
};

}  // namespace app_testing
