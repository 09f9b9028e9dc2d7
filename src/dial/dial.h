// The dial path: the modem dial command left as keystrokes in the keyboard buffer.
#pragma once
#include <cstdint>
#include <string>

#include "db/record.h"

namespace dial {

// When a BBS that is not working now is dialled (any other value never dials).
enum DialPolicyValue : uint8_t { DialAlways = 1, DialWorkingOnly = 2, DialAsk = 3 };

// The few settings the dial path reads.
struct DialSettings {
  std::string prefix;  // code page 866; "|" stands for Enter
  std::string suffix;
  uint8_t policy = DialAsk;  // a DialPolicyValue as the settings file holds it
  bool extend_keyboard_buffer = false;
};

// Applies the dial policy to the current record and, when it may dial, leaves
// the prefix + the phone's digits + the suffix ("|" as carriage return) in the keyboard
// buffer. True when a command was stored.
bool DialCurrentBbs(const db::BbsRecord& current, const DialSettings& settings);
// The command as designed, before "|" is turned into carriage returns (cut to 255).
std::string DialCommand(const db::BbsRecord& current, const DialSettings& settings);
void StoreKey(char ch);
void StuffKeys(const std::string& text);

}  // namespace dial
