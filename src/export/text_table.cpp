/*
 * Receives its own database copy and returns, producing no output.
 */
#include "export/convert_menu.h"

namespace exporting {

void WriteTextTable(db::BbsDatabase database) { (void)database; }

}  // namespace exporting
