#include "export/convert_menu.h"

namespace exporting {

void WriteMbListTable(db::BbsDatabase database) { (void)database; }

}  // namespace exporting
