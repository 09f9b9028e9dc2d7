// Start-up, the main screen and shutdown, strictly in their order: the list is checked before
// anything is shown; the banner goes to the console of the normal screen; the full screen
// follows with the wizard when it is needed, the main screen and the browse; the end gives the
// user's screen back.
#include "app/startup.h"

#include <cstring>
#include <string>

#include "app/key_dispatch.h"
#include "app/nodelist_cache.h"
#include "app/options.h"
#include "app/paths.h"
#include "app/program_state.h"
#include "app/wizard.h"
#include "db/database.h"
#include "platform/backend.h"
#include "platform/cp866.h"
#include "platform/errors.h"
#include "platform/folders.h"
#include "platform/program.h"
#include "platform/video.h"
#include "tui/list_box.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "util/dates.h"
#include "util/text.h"
#include "viewer/bbs_list.h"

using namespace platform::literals;

namespace app {

namespace {

// The banner: the program's name in double quotes, a full stop and a space, the notice, and a
// carriage return: 67 characters, shown as one line.
const char kBanner[] = "\"Zalvor BBS Viewer/Converter\". Free software (c) 1996, no warranty\r";
static_assert(sizeof kBanner - 1 == 67);

void DrawKeyLine() {
  static const std::string text =
      " [F1] Информация, [F2] Конвертация, [F3] *Регистрация BBS, [F4] *Импорт "_cp;
  tui::WriteAt(tui::CentreOffset(text, platform::kScreenCols), platform::kScreenRows, 0x70, text);
}

void DrawTopLine(const db::BbsDatabase& database) {
  const util::DayNumber list_date = database.Header.ListDate.Get();
  // The age is a signed 32-bit count of days, written as it comes out (also 0 or negative).
  const auto age = static_cast<int32_t>(static_cast<int64_t>(util::TodayDayNumber()) - list_date);
  const std::string text = "Датиpован: "_cp + util::DayNumberText(list_date) + ", списку уже "_cp +
                           util::LongToStr(age) + " дней"_cp;
  tui::WriteAt(tui::CentreOffset(text, platform::kScreenCols), 1, 0x70, text);
}

// A settings folder or file that cannot be made: one line on the normal screen once the
// terminal is back, naming it and why, with the run-time error's number as the exit code.
[[noreturn]] void CannotMake(const char* what, std::string path, int system_error) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  throw platform::ProgramEnd(platform::DosErrorFromErrno(system_error, true),
                             std::string("zalvor: cannot make the settings ") + what + " " +
                                 platform::DisplayFileName(path) + ": " +
                                 platform::DisplayFileName(platform::SystemErrorText(system_error)),
                             false);
}

// Opens the settings file, or makes it with the wizard's answers; with "CONFIG" the wizard
// runs on an existing file too.
void OpenSettings(ProgramState& state, const ProgramPaths& paths, bool wizard_asked) {
  if (const int open_rc = state.SettingsFile.Open(paths.ConfigPath); open_rc != 0) {
    // Only a missing file is made anew: one that is there but cannot be opened (no access, a
    // FIFO or a device) ends as its open did, and is never replaced.
    if (platform::FileExists(paths.ConfigPath)) throw platform::RuntimeError(open_rc);
    if (const int why = platform::MakeFolders(paths.SettingsFolder, paths.SettingsFolderBase))
      CannotMake("folder", paths.SettingsFolder, why);
    // The new file is written beside its place and put there only when whole: an end of any
    // kind before that (a signal, a full disk at the save, the power going) leaves no empty
    // or cut settings file to stop every later start. It is made before the first question,
    // so that a place where it cannot be made is known before any answer is given.
    try {
      state.SettingsFile.CreateNew(paths.ConfigPath);
    } catch (const platform::RuntimeError& e) {
      if (e.SystemError() == 0) throw;
      CannotMake("file", paths.ConfigPath, e.SystemError());
    }
    platform::CurrentBackend().SetFileToRemoveOnSignal(state.SettingsFile.TemporaryPath());
    state.Settings.ListCurrent.Set(1);
    state.Settings.ListTop.Set(1);
    try {
      RunConfigWizard(state);
      state.SettingsFile.CommitNew();
    } catch (...) {
      state.SettingsFile.DiscardNew();
      platform::CurrentBackend().SetFileToRemoveOnSignal("");
      throw;
    }
    platform::CurrentBackend().SetFileToRemoveOnSignal("");
  } else if (wizard_asked) {
    RunConfigWizard(state);
  }
}

// The refusal: the line the program has always given, and where the list was looked for.
[[noreturn]] void RefuseList(const ProgramPaths& paths) {
  std::string places;
  for (const std::string& place : paths.ListPlaces) {
    places += places.empty() ? " (" : ", ";
    places += platform::DisplayFileName(place);
  }
  places += ")";
  util::FatalExit("Невозможно открыть файл базы данных!"_cp + places, true);
  throw platform::ProgramEnd(2, "", false);  // not reached: FatalExit stops
}

int RunProgram(const Options& options, std::optional<DialledBbs>* dialled) {
  ProgramPaths paths = FindProgramFiles(platform::ExecutablePath(), options.list,
                                        options.settings_file, SystemSurroundings());
  // A nodelist as the list: the list made of it, from the cache when it is there.
  std::optional<std::string> nodelist_list;
  if (!options.list.empty() && paths.ListFound)
    nodelist_list = NodelistAsList(options.list, options.nodelist, SystemSurroundings());
  if (nodelist_list)
    paths.DatabasePath = *nodelist_list;
  else if (options.nodelist_options && paths.ListFound)
    throw platform::ProgramEnd(2,
                               "zalvor: --utc-offset, --zone, --region and --net are for a "
                               "nodelist as the list (--list NODELIST)",
                               false);
  ProgramState state;
  if (!paths.ListFound || !state.Database.Open(paths.DatabasePath)) RefuseList(paths);
  if (!state.Database.CheckFileStamp()) util::FatalExit("Файл данных был изменен!"_cp, true);

  platform::Backend& backend = platform::CurrentBackend();
  tui::SetCursorShape(tui::CursorHidden);
  backend.ConsoleWrite(std::string(kBanner) + "\r\n", -1, false);
  backend.EnterFullScreen();
  // The user's screen is the first saved screen; the alternate screen gives the terminal's
  // own screen and cursor back at the end.
  tui::SaveScreen();
  tui::FillScreen(0xB1, 0x1F);

  std::memset(&state.Settings, 0, sizeof state.Settings);
  const bool wizard_asked = !options.args.empty() && options.args[0] == "CONFIG";
  OpenSettings(state, paths, wizard_asked);

  DrawKeyLine();
  state.SettingsFile.LoadConfig(state.Settings);
  DrawTopLine(state.Database);
  viewer::BuildBbsList(state.BbsList, state.Database);
  tui::DrawWindow(33, 2, 79, 24, " Информация "_cp, tui::SharedWindowStyle());
  viewer::DrawInfoLabels();
  state.BbsList.SetKeyCallback([&state](uint16_t key, int16_t current, int16_t top) {
    return ShellKeyHandler(state, key, current, top);
  });
  state.BbsList.SetDrawCallback(
      [&state](int16_t current) { viewer::DrawInfoPane(state.Database, current); });
  state.BbsList.Browse(state.Settings.ListCurrent.Get(), state.Settings.ListTop.Get());

  state.SettingsFile.Close();
  tui::RestoreScreen();
  tui::SetCursorShape(tui::CursorNormal);
  backend.LeaveFullScreen(false);
  // A read-only settings file: the run went on, and the user learns what was not kept.
  if (!state.SettingsFile.NotSaved().empty())
    backend.ConsoleWrite(
        "zalvor: settings not saved: " + platform::DisplayFileName(paths.ConfigPath) + ": " +
            platform::DisplayFileName(state.SettingsFile.NotSaved()) + "\r\n",
        -1, false);
  // The list component holds 32767 entries; a longer list is shown as far as that, and the
  // user learns of the rest once, at the end.
  if (const int count = state.Database.RecordCount(); count > tui::kMaxListItems)
    backend.ConsoleWrite("zalvor: the list holds " + std::to_string(count) + " BBSes; the viewer shows the first " +
                             std::to_string(tui::kMaxListItems) + " of them\r\n",
                         -1, false);
  if (dialled != nullptr) *dialled = state.Dialled;
  return 0;
}

}  // namespace

int Run(int argc, char** argv) { return Run(ParseOptions(argc, argv)); }

int Run(const Options& options, std::optional<DialledBbs>* dialled) {
  try {
    return RunProgram(options, dialled);
  } catch (const db::DamagedRecord&) {
    // Wherever a record failed its check (the start-up fill, the pane, the marks, an export),
    // the program stops the same way.
    StopOnDamagedRecord();
  }
}

}  // namespace app
