// What the fuzz targets share: a private working folder that every run writes into, and a
// clean machine state before each input (keyboard buffer, saved screens, video memory).
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/file.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/keyboard_buffer.h"
#include "tui/screen.h"

namespace fuzzing {

// A folder of our own under the system's temporary folder, made the current directory, so
// that an export under its default name lands there. Made once per fuzzing process; since
// the current directory changes, the fuzzer is to be given absolute paths (scripts/fuzz.sh does).
inline const std::string& WorkFolder() {
  static const std::string folder = [] {
    // In memory where the system offers it (every input writes its files anew), unless
    // TMPDIR names a place.
    const char* base = getenv("TMPDIR");
    if (!base || !*base) base = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/zalvor-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) {
      std::perror("zalvor fuzz: work folder");
      std::abort();
    }
    static std::string made;
    made = pattern;
    // Removed when the fuzzer ends normally (a time limit, a run count); a failing input
    // leaves it for a look.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(made, ec);
    });
    return pattern + "/";
  }();
  return folder;
}

inline void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

// The state one input may leave behind, cleared before the next one.
inline void ResetMachine() { platform::TheMachine().Reset(); }

// Reads little-endian words from the input, then zeros.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Left() const { return size_ - pos_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t Word() {
    uint16_t lo = Byte();
    return static_cast<uint16_t>(lo | Byte() << 8);
  }
  uint32_t Dword() {
    uint32_t lo = Word();
    return lo | static_cast<uint32_t>(Word()) << 16;
  }
  const uint8_t* Rest() const { return data_ + pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace fuzzing
