// The fields of a record in the list's order, known when the program is built: what each is
// and where it stands in a record, for writers that write each field by code of its own (so
// that the processor learns each text's lengths on its own). The list's fields are checked
// against these once, by the writer that uses them.
#pragma once
#include <cstddef>
#include <iterator>
#include <vector>

#include "db/list_format.h"
#include "db/record.h"

namespace formats {

struct Spot {
  db::FieldKind kind;
  size_t offset, capacity;
};
#define ZALVOR_SPOT_TEXT(f) \
  Spot { db::FieldKind::kText, offsetof(db::BbsRecord, f), decltype(db::BbsRecord::f)::kCapacity }
#define ZALVOR_SPOT_VALUE(f, kind) \
  Spot { db::FieldKind::kind, offsetof(db::BbsRecord, f), 0 }
inline constexpr Spot kSpots[] = {
    ZALVOR_SPOT_TEXT(Name),          ZALVOR_SPOT_TEXT(Phone),           ZALVOR_SPOT_TEXT(WorkTime),
    ZALVOR_SPOT_TEXT(FreqTime),      ZALVOR_SPOT_TEXT(MailTime),        ZALVOR_SPOT_TEXT(WorkTimeWeekend),
    ZALVOR_SPOT_TEXT(FreqTimeWeekend), ZALVOR_SPOT_TEXT(MailTimeWeekend), ZALVOR_SPOT_TEXT(Modem),
    ZALVOR_SPOT_TEXT(SysOpName),     ZALVOR_SPOT_TEXT(SysOpPhone),      ZALVOR_SPOT_TEXT(SysOpCallTime),
    ZALVOR_SPOT_TEXT(NetAddress),    ZALVOR_SPOT_TEXT(BbsSoftware),     ZALVOR_SPOT_TEXT(Terminal),
    ZALVOR_SPOT_TEXT(Location),      ZALVOR_SPOT_TEXT(MailSoftware),    ZALVOR_SPOT_TEXT(OnlineAccess),
    ZALVOR_SPOT_TEXT(Orientation),   ZALVOR_SPOT_TEXT(ExtraInfo),       ZALVOR_SPOT_TEXT(ValidUntil),
    ZALVOR_SPOT_VALUE(WorkDays, kDays), ZALVOR_SPOT_VALUE(MinSpeed, kSpeed), ZALVOR_SPOT_VALUE(MaxSpeed, kSpeed),
    ZALVOR_SPOT_VALUE(WorkStart, kMinutes), ZALVOR_SPOT_VALUE(WorkEnd, kMinutes),
    ZALVOR_SPOT_VALUE(WorkStartWeekend, kMinutes), ZALVOR_SPOT_VALUE(WorkEndWeekend, kMinutes),
    ZALVOR_SPOT_VALUE(HasRip, kFlag), ZALVOR_SPOT_VALUE(IsPublic, kFlag), ZALVOR_SPOT_VALUE(HasIemsi, kFlag),
};
#undef ZALVOR_SPOT_TEXT
#undef ZALVOR_SPOT_VALUE
inline constexpr size_t kSpotCount = std::size(kSpots);

// Whether the list's fields are these, in their order.
inline bool FieldsAreTheSpots() {
  const std::vector<db::FieldInfo>& fields = db::Fields();
  if (fields.size() != kSpotCount) return false;
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].kind != kSpots[i].kind || fields[i].offset != kSpots[i].offset ||
        fields[i].capacity != kSpots[i].capacity)
      return false;
  return true;
}

}  // namespace formats
