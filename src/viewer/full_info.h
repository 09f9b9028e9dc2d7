// The full information window: everything the list holds on one BBS.
#pragma once
#include <cstdint>
#include <string_view>

#include "db/record.h"

namespace viewer {

// Draws the window for the record, waits for one key (consumed) and closes it.
void ShowFullInfo(const db::BbsRecord& record);
// Writes the text before its first "~" in label_attr and the rest in value_attr, from (x, y).
void WriteLabelValue(uint8_t x, uint8_t y, uint8_t label_attr, uint8_t value_attr, std::string_view text);

}  // namespace viewer
