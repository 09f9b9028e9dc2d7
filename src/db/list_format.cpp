/*
 * Describes the record's fields in one constant table, finds a field by name and turns a list in
 * memory into file bytes. The table takes its numbers from BbsRecord itself, and FindField
 * searches a folded copy of its names. Pointers handed out point into the table and stay valid
 * while the program runs.
 */
#include "db/list_format.h"

#include "platform/cp866.h"

namespace db {

namespace {

// The name is the member's own spelling, so renaming a member of BbsRecord also renames the field
// for FindField.
#define ZDB_TEXT(f) \
  FieldInfo{#f, FieldKind::kText, offsetof(BbsRecord, f), decltype(BbsRecord::f)::kCapacity, sizeof(BbsRecord::f)}
#define ZDB_FIELD(f, kind) FieldInfo{#f, kind, offsetof(BbsRecord, f), 0, sizeof(BbsRecord::f)}

const std::vector<FieldInfo> kFields = {
    ZDB_TEXT(Name),
    ZDB_TEXT(Phone),
    ZDB_TEXT(WorkTime),
    ZDB_TEXT(FreqTime),
    ZDB_TEXT(MailTime),
    ZDB_TEXT(WorkTimeWeekend),
    ZDB_TEXT(FreqTimeWeekend),
    ZDB_TEXT(MailTimeWeekend),
    ZDB_TEXT(Modem),
    ZDB_TEXT(SysOpName),
    ZDB_TEXT(SysOpPhone),
    ZDB_TEXT(SysOpCallTime),
    ZDB_TEXT(NetAddress),
    ZDB_TEXT(BbsSoftware),
    ZDB_TEXT(Terminal),
    ZDB_TEXT(Location),
    ZDB_TEXT(MailSoftware),
    ZDB_TEXT(OnlineAccess),
    ZDB_TEXT(Orientation),
    ZDB_TEXT(ExtraInfo),
    ZDB_TEXT(ValidUntil),
    ZDB_FIELD(WorkDays, FieldKind::kDays),
    ZDB_FIELD(MinSpeed, FieldKind::kSpeed),
    ZDB_FIELD(MaxSpeed, FieldKind::kSpeed),
    ZDB_FIELD(WorkStart, FieldKind::kMinutes),
    ZDB_FIELD(WorkEnd, FieldKind::kMinutes),
    ZDB_FIELD(WorkStartWeekend, FieldKind::kMinutes),
    ZDB_FIELD(WorkEndWeekend, FieldKind::kMinutes),
    ZDB_FIELD(HasRip, FieldKind::kFlag),
    ZDB_FIELD(IsPublic, FieldKind::kFlag),
    ZDB_FIELD(HasIemsi, FieldKind::kFlag),
};

#undef ZDB_TEXT
#undef ZDB_FIELD

// Code page 866 letters to lower case (Latin and Cyrillic), for matching names.
std::string FoldCase(std::string s) {
  // The cast to uint8_t keeps Cyrillic bytes, 0x80 and up, from turning negative where char is
  // signed.
  for (char& ch : s) ch = static_cast<char>(platform::Cp866Lower(static_cast<uint8_t>(ch)));
  return s;
}

}  // namespace

const std::vector<FieldInfo>& Fields() { return kFields; }

const FieldInfo* FindField(std::string_view name) {
  // The field names folded once, in the order of the table.
  static const std::vector<std::string> kFolded = [] {
    std::vector<std::string> names;
    for (const auto& f : kFields) names.push_back(FoldCase(f.name));
    return names;
  }();
  const std::string folded = FoldCase(std::string(name));
  // Both tables share one index, so kFolded must keep the order of kFields.
  for (size_t i = 0; i < kFields.size(); ++i)
    if (kFolded[i] == folded) return &kFields[i];
  return nullptr;
}

// Works on a copy of the header, so the caller's count stays as it was. Records are copied byte
// for byte and not sealed here; their check values must already be right.
std::string ListBytes(const ListImage& list) {
  DbHeader header = list.header;
  header.RecordCount.Set(static_cast<uint16_t>(list.records.size()));
  std::string bytes;
  bytes.reserve(ListSize(list.records.size()));
  bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
  for (const auto& r : list.records) bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  return bytes;
}

}  // namespace db
