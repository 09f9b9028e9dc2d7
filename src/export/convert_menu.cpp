#include "export/convert_menu.h"

namespace exporting {

void ConvertMenu(const db::BbsDatabase& database) { (void)database; }

}  // namespace exporting
