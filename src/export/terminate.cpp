/*
 * Accepts a database copy and a version text, using neither.
 */
#include "export/convert_menu.h"

namespace exporting {

void WriteTerminateDirectory(db::BbsDatabase database, const char* version) { (void)database; (void)version; }

}  // namespace exporting
