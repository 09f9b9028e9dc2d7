#include "export/convert_menu.h"

namespace exporting {

void WriteBoardListTable(db::BbsDatabase database) { (void)database; }

}  // namespace exporting
