#include "viewer/full_info.h"

#include <string>

#include "platform/cp866.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "util/dates.h"
#include "util/text.h"
#include "viewer/screen_line.h"

using namespace platform::literals;

namespace viewer {

namespace {

constexpr uint8_t kLabelAttr = 0x1A;
constexpr uint8_t kValueAttr = 0x1F;
constexpr uint8_t kLeft = 4;
// The interior runs from column 3 to column 78; lines start at column 4.
constexpr size_t kLineRoom = 75;

// A heading between two downward arrows.
std::string Heading(const std::string& text) { return "\x19" + text + "\x19"; }

// A label line cut so that no more than room characters show (the "~" takes no cell).
std::string_view CutShown(std::string_view text, size_t room) {
  const size_t tilde = text.find('~');
  return text.substr(0, tilde != std::string_view::npos && tilde <= room ? room + 1 : room);
}

void LabelLine(uint8_t col, uint8_t row, std::string_view text) {
  WriteLabelValue(col, row, kLabelAttr, kValueAttr, text);
}
void LabelLine(uint8_t col, uint8_t row, const ScreenLine& line) { LabelLine(col, row, line.View()); }

// A row of the two-column time block: weekdays in 39 cells, the weekend in 36.
void TimeRow(uint8_t row, uint8_t attr, std::string_view weekdays, std::string_view weekend) {
  ScreenLine line;
  line << weekdays;
  line.PadTo(39) << weekend;
  tui::WriteAt(kLeft, row, attr, line.PadTo(75).View());
}

// Restores the screen when the window closes; an end that passes through only drops it.
class SavedScreenGuard {
 public:
  SavedScreenGuard() { tui::SaveScreen(); }
  ~SavedScreenGuard() {
    if (held_) tui::DropSavedScreen();
  }
  SavedScreenGuard(const SavedScreenGuard&) = delete;
  SavedScreenGuard& operator=(const SavedScreenGuard&) = delete;
  void Restore() {
    tui::RestoreScreen();
    held_ = false;
  }

 private:
  bool held_ = true;
};

}  // namespace

void WriteLabelValue(uint8_t x, uint8_t y, uint8_t label_attr, uint8_t value_attr, std::string_view text) {
  const size_t tilde = text.find('~');
  std::string_view label, value = text;
  if (tilde != std::string_view::npos) {
    label = text.substr(0, tilde);
    value = text.substr(tilde + 1);
  }
  tui::WriteAt(x, y, label_attr, label);
  tui::SetTextAttr(value_attr);
  tui::ConsoleWrite(value);
}

void ShowFullInfo(const db::BbsRecord& r) {
  static const std::string kTitle = " Полная информация о BBS "_cp;
  static const std::string kValidUntil = "Действительно до: ~"_cp;
  static const std::string kNamePhone = "BBS, Телефон: ~"_cp;
  static const std::string kWorkDays = "Рабочие дни: ~"_cp;
  static const std::string kOrientation = "Ориентация: ~"_cp;
  static const std::string kWorkHeading = Heading(" Рабочее вpемя "_cp);
  static const std::string kWorkWeekendHeading = Heading(" Рабочее вpемя в выходные "_cp);
  static const std::string kFreqHeading = Heading(" Время FREQ "_cp);
  static const std::string kFreqWeekendHeading = Heading(" Вpемя FREQ в выходные "_cp);
  static const std::string kMailHeading = Heading(" Почтовые часы "_cp);
  static const std::string kMailWeekendHeading = Heading(" Почтовые часы в выходные "_cp);
  static const std::string kAddress = "Адpес BBS: ~"_cp;
  static const std::string kModem = "Модем, теpминал: ~"_cp;
  static const std::string kAccess = "Доступ в сети: ~"_cp;
  static const std::string kSoftware = "BBS & Почтовое ПО: ~"_cp;
  static const std::string kPublic = "Публичная BBS: ~"_cp;
  static const std::string kExtraHeading = Heading(" Дополнительная инфоpмация "_cp);

  SavedScreenGuard saved;
  tui::DrawWindow(2, 1, 79, 25, kTitle, tui::SharedWindowStyle());

  LabelLine(52, 2, ScreenLine() << kValidUntil << r.ValidUntil.View());
  LabelLine(kLeft, 3, ScreenLine() << kNamePhone << r.Name.View() << ", " << r.Phone.View());
  ScreenLine days;
  days << kWorkDays;
  AppendWeekdays(days, r.WorkDays);
  LabelLine(kLeft, 4, days);
  LabelLine(kLeft, 5, (ScreenLine() << kOrientation << r.Orientation.View()).PadTo(kOrientation.size() + 63));
  TimeRow(6, kLabelAttr, kWorkHeading, kWorkWeekendHeading);
  TimeRow(7, kValueAttr, r.WorkTime.View(), r.WorkTimeWeekend.View());
  TimeRow(8, kLabelAttr, kFreqHeading, kFreqWeekendHeading);
  TimeRow(9, kValueAttr, r.FreqTime.View(), r.FreqTimeWeekend.View());
  TimeRow(10, kLabelAttr, kMailHeading, kMailWeekendHeading);
  TimeRow(11, kValueAttr, r.MailTime.View(), r.MailTimeWeekend.View());
  // Filled or cut to 76 with the "~" in it: the rest of the row is always cleared.
  LabelLine(kLeft, 13,
            (ScreenLine() << "SysOp: ~" << r.SysOpName.View() << ", " << r.SysOpPhone.View() << ", "
                          << r.SysOpCallTime.View())
                .PadTo(76));
  LabelLine(kLeft, 14, ScreenLine() << kAddress << r.NetAddress.View() << " / " << r.Location.View());
  // Long modem and terminal texts with long speeds would run past the frame: cut at it.
  ScreenLine modem;
  modem << kModem << r.Modem.View() << ", " << r.MinSpeed.Get() << "-" << r.MaxSpeed.Get() << ", "
        << r.Terminal.View();
  LabelLine(kLeft, 16, CutShown(modem.View(), kLineRoom));
  LabelLine(kLeft, 17, ScreenLine() << kAccess << r.OnlineAccess.View());
  LabelLine(kLeft, 18, ScreenLine() << kSoftware << r.BbsSoftware.View() << " & " << r.MailSoftware.View());
  LabelLine(kLeft, 20, ScreenLine() << "RIP: ~" << util::YesNoText(r.HasRip != 0));
  LabelLine(15, 20, ScreenLine() << "IEMSI: ~" << util::YesNoText(r.HasIemsi != 0));
  LabelLine(28, 20, ScreenLine() << kPublic << util::YesNoText(r.IsPublic != 0));
  tui::WriteAt(kLeft, 22, kLabelAttr, kExtraHeading);
  const std::string_view extra = r.ExtraInfo.View();
  tui::WritePadded(kLeft, 23, kValueAttr, PieceOf(extra, 1, 75), 75);
  tui::WritePadded(kLeft, 24, kValueAttr, PieceOf(extra, 76, 75), 75);

  tui::ReadKeyCode();  // any key closes the window and goes no further
  saved.Restore();
}

}  // namespace viewer
