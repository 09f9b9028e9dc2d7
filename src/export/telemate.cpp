/*
 * Takes the database by value and returns without reading it.
 */
#include "export/convert_menu.h"

namespace exporting {

void WriteTelemateDirectory(db::BbsDatabase database) { (void)database; }

}  // namespace exporting
