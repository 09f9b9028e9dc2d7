// The headless back end: the same video memory, a scripted queue of key codes, a fixed clock
// and no terminal. Unit tests run the real UI code on it.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>

#include "platform/backend.h"

namespace platform {

// Thrown by ReadKey when the script has no key left: a test that waits for more keys than it
// gave ends here instead of hanging.
struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("headless back end: no scripted key left") {}
};

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend();
  ~HeadlessBackend() override;

  void PushKey(uint16_t key) { keys_.push_back(key); }
  void PushKeys(std::initializer_list<uint16_t> keys) { keys_.insert(keys_.end(), keys); }
  size_t KeysLeft() const { return keys_.size(); }
  void SetTime(const LocalTime& t) { now_ = t; }
  // Called before every key is handed out (a test can look at the screen there).
  void OnReadKey(std::function<void()> hook) { on_read_ = std::move(hook); }

  const std::string& ConsoleText() const { return console_; }  // code page 866
  int Bells() const { return bells_; }
  int KeysRead() const { return keys_read_; }

  uint16_t ReadKey() override;
  void Flush() override {}
  void Bell() override { ++bells_; }
  LocalTime Now() override { return now_; }
  void ConsoleWrite(std::string_view cp866, int, bool) override { console_.append(cp866); }
  void EnterFullScreen() override { full_screen_ = true; }
  void LeaveFullScreen(bool) override { full_screen_ = false; }
  bool FullScreen() const override { return full_screen_; }
  void SetFileToRemoveOnSignal(const std::string& path) override { remove_on_signal_ = path; }
  const std::string& FileToRemoveOnSignal() const { return remove_on_signal_; }

  // Screen reading for tests: a row's text (columns from..to, counted from 1) as UTF-8 glyphs,
  // and a cell's attribute.
  static std::string RowText(int row, int from = 1, int to = 80);
  static uint8_t AttrAt(int col, int row);
  // Resets video memory to spaces in 0x07 and the cursor.
  static void ClearVideo();

 private:
  std::deque<uint16_t> keys_;
  LocalTime now_{1996, 3, 13, 3, 12, 0, 0};
  std::function<void()> on_read_;
  std::string console_;
  int bells_ = 0;
  int keys_read_ = 0;
  bool full_screen_ = false;
  std::string remove_on_signal_;
  Backend* previous_ = nullptr;
};

}  // namespace platform
