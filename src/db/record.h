// The list file's layout: an 88-byte header, then 817-byte records numbered from 1. Numbers
// are little-endian; a text of capacity N is a length byte and N character bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/layout.h"

namespace db {

using util::CountedText;
using util::Le16;
using util::Le32;
using util::LeS16;
using util::LeS32;

struct DbHeader {
  uint8_t unread_0[58];
  LeS32 ListDate;  // a day number
  uint8_t unread_62[20];
  Le16 RecordCount;
  uint8_t unread_84[4];
};
static_assert(sizeof(DbHeader) == 88);
static_assert(offsetof(DbHeader, ListDate) == 58);
static_assert(offsetof(DbHeader, RecordCount) == 82);

struct BbsRecord {
  CountedText<30> Name;
  CountedText<20> Phone;
  CountedText<37> WorkTime;
  CountedText<37> FreqTime;
  CountedText<37> MailTime;
  CountedText<37> WorkTimeWeekend;
  CountedText<37> FreqTimeWeekend;
  CountedText<37> MailTimeWeekend;
  CountedText<25> Modem;
  CountedText<40> SysOpName;
  CountedText<14> SysOpPhone;
  CountedText<24> SysOpCallTime;
  CountedText<40> NetAddress;
  CountedText<20> BbsSoftware;
  CountedText<20> Terminal;
  CountedText<20> Location;
  CountedText<20> MailSoftware;
  CountedText<30> OnlineAccess;
  CountedText<70> Orientation;
  CountedText<160> ExtraInfo;
  CountedText<9> ValidUntil;
  uint8_t WorkDays;  // bit 0 Monday .. bit 6 Sunday
  LeS32 MinSpeed;
  LeS32 MaxSpeed;
  Le16 WorkStart;  // minutes after midnight, Monday to Friday
  Le16 WorkEnd;
  Le16 WorkStartWeekend;  // Saturday and Sunday
  Le16 WorkEndWeekend;
  uint8_t unread_802[8];
  uint8_t HasRip;  // 0 no, anything else yes
  uint8_t IsPublic;
  uint8_t HasIemsi;
  Le32 CheckValue;  // CRC-32 of bytes 0..812 plus kCheckAddend
};
static_assert(sizeof(BbsRecord) == 817);
static_assert(offsetof(BbsRecord, Phone) == 31);
static_assert(offsetof(BbsRecord, WorkTime) == 52);
static_assert(offsetof(BbsRecord, Modem) == 280);
static_assert(offsetof(BbsRecord, SysOpName) == 306);
static_assert(offsetof(BbsRecord, SysOpPhone) == 347);
static_assert(offsetof(BbsRecord, SysOpCallTime) == 362);
static_assert(offsetof(BbsRecord, NetAddress) == 387);
static_assert(offsetof(BbsRecord, BbsSoftware) == 428);
static_assert(offsetof(BbsRecord, OnlineAccess) == 512);
static_assert(offsetof(BbsRecord, Orientation) == 543);
static_assert(offsetof(BbsRecord, ExtraInfo) == 614);
static_assert(offsetof(BbsRecord, ValidUntil) == 775);
static_assert(offsetof(BbsRecord, WorkDays) == 785);
static_assert(offsetof(BbsRecord, MinSpeed) == 786);
static_assert(offsetof(BbsRecord, WorkStart) == 794);
static_assert(offsetof(BbsRecord, WorkEndWeekend) == 800);
static_assert(offsetof(BbsRecord, HasRip) == 810);
static_assert(offsetof(BbsRecord, HasIemsi) == 812);
static_assert(offsetof(BbsRecord, CheckValue) == 813);

inline constexpr int64_t kHeaderSize = 88;
inline constexpr int64_t kRecordSize = 817;
inline constexpr size_t kCheckedBytes = 813;

}  // namespace db
