// The dial path: the modem dial command left as keystrokes in the keyboard buffer.
#pragma once
#include <cstdint>
#include <string>

#include "app/config.h"
#include "db/record.h"

namespace dial {

// Applies the dial policy to the current record and, when it may dial, leaves
// DialPrefix + the phone's digits + DialSuffix ("|" as carriage return) in the keyboard
// buffer. True when a command was stored.
bool DialCurrentBbs(const db::BbsRecord& current, const app::ConfigRecord& config);
// The command as designed, before "|" is turned into carriage returns (cut to 255).
std::string DialCommand(const db::BbsRecord& current, const app::ConfigRecord& config);
void StoreKey(char ch);
void StuffKeys(const std::string& text);

}  // namespace dial
