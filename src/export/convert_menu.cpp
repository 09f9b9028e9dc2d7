// The conversion menu: a small list of the six target formats. The chosen writer converts the
// whole list on its own copy of the database; the marks of the BBS list play no part.
#include "export/convert_menu.h"

#include <stdexcept>
#include <vector>

#include "platform/cp866.h"
#include "tui/input_dialog.h"
#include "tui/list_box.h"
#include "tui/screen.h"
#include "util/text.h"

using namespace platform::literals;

namespace exporting {

namespace {

// Gives the saved screen back when the menu is left by a stop of the program (a writer's
// failure): the frame stays as it is, with the menu window on it.
struct SavedScreenGuard {
  bool held = true;
  ~SavedScreenGuard() {
    if (held) tui::DropSavedScreen();
  }
};

const formats::Format& Format(const char* name) {
  if (const formats::Format* f = formats::FindFormat(name)) return *f;
  throw std::logic_error(std::string("no export format ") + name);
}

}  // namespace

std::string AskOutputFile(const std::string& default_name) {
  tui::InputDialog dialog;
  dialog.Init(40, default_name, " Конвертация... "_cp);
  dialog.AddLine("");
  dialog.AddLine("Введите имя выходного файла:"_cp);
  dialog.AddLine("");
  // After Esc the dialog gives the default name back: Esc does not cancel the export.
  std::string name = util::TrimSpaces(dialog.Run());
  dialog.Done();
  return name;
}

void RunExport(const formats::Format& format, const db::BbsDatabase& database) {
  const std::string name = AskOutputFile(format.default_name);
  const auto writer = format.writer(formats::OutputName::FromCp866(name), formats::FormatOptions{});
  formats::WriteSelected(database, *writer, format.room);
}

void WriteTerminateDirectory(db::BbsDatabase database, const char* version) {
  RunExport(Format(std::string_view(version) == "1.50" ? "terminate15" : "terminate30"), database);
}
void WriteTelemateDirectory(db::BbsDatabase database) { RunExport(Format("telemate"), database); }
void WriteMbListTable(db::BbsDatabase database) { RunExport(Format("mblist"), database); }
void WriteBoardListTable(db::BbsDatabase database) { RunExport(Format("boardlist"), database); }
void WriteTextTable(db::BbsDatabase database) { RunExport(Format("text"), database); }

void ConvertMenu(const db::BbsDatabase& database) {
  tui::SaveScreen();
  SavedScreenGuard guard;
  tui::ListBox menu;
  menu.Init(25, 9, 55, 17, " Пpеобpазование в ... "_cp);  // Latin "p"s
  const std::vector<const formats::Format*> entries = formats::MenuFormats();
  for (const formats::Format* f : entries) menu.Add(f->menu_label);
  // The menu window stays on the screen while the writer runs; Esc writes nothing.
  const int chosen = menu.Browse(1, 1);
  if (chosen >= 1 && chosen <= static_cast<int>(entries.size()))
    RunExport(*entries[static_cast<size_t>(chosen - 1)], database);
  menu.Done();
  guard.held = false;
  tui::RestoreScreen();
}

}  // namespace exporting
