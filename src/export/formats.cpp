#include "export/formats.h"

#include "platform/cp866.h"

using namespace platform::literals;

namespace exporting {

const std::vector<ExportFormat>& ExportFormats() {
  static const std::vector<ExportFormat> formats = {
      {"terminate30", "Terminate 3.0", "TERM30.FON",
       [](db::BbsDatabase d, const OutputName& out) { WriteTerminateDirectory(std::move(d), "3.00", out); }},
      {"terminate15", "Terminate 1.50", "TERM15.FON",
       [](db::BbsDatabase d, const OutputName& out) { WriteTerminateDirectory(std::move(d), "1.50", out); }},
      {"telemate", "Telemate 3.10, 4.00 and 4.11", "TELE_ZBD.FON", WriteTelemateDirectory, true},
      {"mblist", "Формат, схожий с MBList"_cp, "MBLIST", WriteMbListTable},
      {"boardlist", "Формат, схожий с BoardList"_cp, "BOARDLST.TXT", WriteBoardListTable},
      {"text", "Текстовый файл"_cp, "ZAL_BBS.TXT", WriteTextTable},
  };
  return formats;
}

}  // namespace exporting
