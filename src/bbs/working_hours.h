// Whether a BBS is working at a given minute, from its working days and its working hours in
// minutes after midnight, and when that next changes.
#pragma once
#include <optional>

#include "db/record.h"
#include "platform/backend.h"

namespace bbs {

// Judged from the record's working days and hours and the local clock, read at each call.
bool IsWorkingNow(const db::BbsRecord& record);
// The same, judged at the moment `now` (its weekday, hour and minute).
bool IsWorkingAt(const db::BbsRecord& record, const platform::LocalTime& now);
// How many minutes after the minute `now` the answer of IsWorkingAt is first another one (1
// when the next minute already differs); none when it is the same at every minute of the
// week (a BBS that always works, or never does).
std::optional<int> MinutesToNextChange(const db::BbsRecord& record, const platform::LocalTime& now);

}  // namespace bbs
