// The help window (F1): the credits and the list of hot keys.
#include <string>

#include "app/help.h"
#include "platform/cp866.h"
#include "tui/message_box.h"

using namespace platform::literals;

namespace app {

void ShowHelp() {
  // Each line is centred on the screen by its full length, so the trailing spaces stay.
  static const std::string kLines[] = {
      "",
      "Автор и составитель: Zalvor List Team"_cp,
      "Адреса в FidoNet: 2:5020/9999 и 2:5020/9999.10"_cp,
      "",
      "Список \"горячих\" клавиш Zalvor BBS DataBase"_cp,
      "",
      "F1 информация      F3 регистрация новой BBS   "_cp,
      "F2 конвертация     F4 импорт из других баз BBS"_cp,
      "",
      "INS пометить запись            [+] пометить все записи  "_cp,
      "TAB показать работающие BBS    [-] снять пометку со всех"_cp,
      "ESC выход из программы         [*] инверсия             "_cp,
      "",
      "Любая другая клавиша русского или английского алфавита"_cp,
      "приведет к поиску соответствующей BBS"_cp,
      "DEL                              обнулить строку поиска"_cp,
      "BACK SPACE            удалить последний введеный символ"_cp,
      "",
      "@\x10 OK \x11",
      "",
  };
  tui::MessageBox box;
  box.Init(" Информация "_cp);
  for (const std::string& line : kLines) box.AddLine(line);
  box.Show(true);
  box.Done();
}

}  // namespace app
