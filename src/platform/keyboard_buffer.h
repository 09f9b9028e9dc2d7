// The keyboard buffer that the next program reads: the dial command is left here as keystrokes
// and written to standard output when the program ends. It always has room: no keystroke is
// lost, and a request to enlarge the ring is accepted and remembered.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class KeyboardBuffer {
 public:
  void StoreKey(uint8_t ch, uint8_t scan = 0) { keys_.push_back(static_cast<uint16_t>(scan << 8 | ch)); }
  void Enlarge() { enlarged_ = true; }
  bool Enlarged() const { return enlarged_; }
  const std::vector<uint16_t>& Keys() const { return keys_; }
  // The characters of the stored keystrokes, byte for byte.
  std::string Characters() const {
    std::string s;
    for (uint16_t k : keys_) s += static_cast<char>(k & 0xFF);
    return s;
  }
  void Clear() { keys_.clear(); enlarged_ = false; }

 private:
  std::vector<uint16_t> keys_;
  bool enlarged_ = false;
};

KeyboardBuffer& Keyboard();

}  // namespace platform
