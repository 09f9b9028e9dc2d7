#include "viewer/bbs_list.h"

#include <array>
#include <string>

#include "platform/cp866.h"
#include "tui/screen.h"
#include "util/dates.h"
#include "util/text.h"
#include "viewer/screen_line.h"

using namespace platform::literals;

namespace viewer {

namespace {

constexpr uint8_t kLabelAttr = 0x1A;
constexpr uint8_t kValueAttr = 0x1F;
constexpr int kLabelCol = 35;

// Where each value of the pane stands, top to bottom.
struct ValueArea {
  uint8_t row, col, width;
};
constexpr std::array<ValueArea, 16> kValueAreas = {{
    {3, 40, 30},   // Name
    {4, 44, 20},   // Phone
    {5, 48, 20},   // working days
    {7, 35, 37},   // WorkTime
    {9, 35, 37},   // WorkTimeWeekend
    {11, 35, 37},  // FreqTime
    {13, 35, 38},  // modem and speeds
    {14, 41, 38},  // SysOpName
    {15, 52, 25},  // SysOpPhone
    {16, 42, 37},  // NetAddress
    {17, 52, 25},  // Location
    {18, 53, 8},   // ValidUntil
    {19, 47, 32},  // Orientation
    {21, 35, 43},  // ExtraInfo, characters 1-43
    {22, 35, 43},  // characters 44-86
    {23, 35, 43},  // characters 87-129
}};

using PaneValues = std::array<std::string_view, kValueAreas.size()>;

// The record's values, in place but for the two put together into the lines given.
PaneValues ValuesOf(const db::BbsRecord& r, ScreenLine& days, ScreenLine& modem) {
  AppendWeekdays(days, r.WorkDays);
  modem << r.Modem.View() << ", " << r.MinSpeed.Get() << "-" << r.MaxSpeed.Get();
  const std::string_view extra = r.ExtraInfo.View();
  return {
      r.Name.View(),
      r.Phone.View(),
      days.View(),
      r.WorkTime.View(),
      r.WorkTimeWeekend.View(),
      r.FreqTime.View(),
      modem.View(),
      r.SysOpName.View(),
      r.SysOpPhone.View(),
      r.NetAddress.View(),
      r.Location.View(),
      r.ValidUntil.View(),
      r.Orientation.View(),
      PieceOf(extra, 1, 43),
      PieceOf(extra, 44, 43),
      PieceOf(extra, 87, 43),
  };
}

void WriteValues(const PaneValues& values) {
  for (size_t i = 0; i < kValueAreas.size(); ++i) {
    const ValueArea& a = kValueAreas[i];
    tui::WritePadded(a.col, a.row, kValueAttr, values[i], a.width);
  }
}

}  // namespace

void BuildBbsList(tui::ListBox& list, db::BbsDatabase& database) {
  list.Init(2, 2, 31, 24, " Залворские BBS v.20 "_cp);
  database.Rewind();
  const int n = database.RecordCount();
  list.Reserve(n);
  for (int i = 1; i <= n; ++i) {
    database.Select(i);  // every record is verified once here
    // The list holds as many entries as its positions can count; records beyond them are
    // still verified here and still exported, only not listed.
    if (i <= tui::kMaxListItems) list.Add(database.CurrentRecord.Name.View());
  }
}

void DrawInfoLabels() {
  struct Label {
    int row;
    std::string text;
  };
  static const Label labels[] = {
      {3, "BBS: "},
      {4, "Телефон: "_cp},
      {5, "Работает по: "_cp},
      {6, "Рабочее время \x19"_cp},
      {8, "В выходные \x19"_cp},
      {10, "Время для FREQ \x19"_cp},
      {12, "Модем \x19"_cp},
      {14, "SysOp:"},
      {15, "Телефон SysOp'а:"_cp},
      {16, "Адрес:"_cp},
      {17, "Местонахождение:"_cp},
      {18, "Действительно до:"_cp},
      {19, "Ориентация:"_cp},
      {20, "Дополнительные сведения \x19"_cp},
  };
  for (const Label& l : labels) tui::WriteAt(kLabelCol, l.row, kLabelAttr, l.text);
}

void DrawInfoPane(db::BbsDatabase& database, int16_t current) {
  if (current < 1) {
    // No entry to describe (an empty list): every value area blank, nothing selected.
    WriteValues({});
    return;
  }
  database.Select(current);  // read and verified again on every redraw
  ScreenLine days, modem;
  WriteValues(ValuesOf(database.CurrentRecord, days, modem));
}

}  // namespace viewer
