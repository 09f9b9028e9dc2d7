/*
 * Keeps one table that pairs each export format's key and default file name with its writer, and
 * derives a record's dial digits from its formatted phone.
 */
#include "export/formats.h"

#include "bbs/phone.h"
#include "platform/cp866.h"

using namespace platform::literals;

namespace exporting {

const std::vector<ExportFormat>& ExportFormats() {
  // Built once, on the first call. The Terminate lambdas capture nothing, so they convert to the
  // plain write pointer; entries without a last number keep room at 0.
  static const std::vector<ExportFormat> formats = {
      {"terminate30", "Terminate 3.0", "TERM30.FON",
       [](db::BbsDatabase d, const OutputName& out) { WriteTerminateDirectory(std::move(d), "3.00", out); }, 500},
      {"terminate15", "Terminate 1.50", "TERM15.FON",
       [](db::BbsDatabase d, const OutputName& out) { WriteTerminateDirectory(std::move(d), "1.50", out); }, 500},
      {"telemate", "Telemate 3.10, 4.00 and 4.11", "TELE_ZBD.FON", WriteTelemateDirectory, 1000},
      {"mblist", "Формат, схожий с MBList"_cp, "MBLIST", WriteMbListTable},
      {"boardlist", "Формат, схожий с BoardList"_cp, "BOARDLST.TXT", WriteBoardListTable},
      {"text", "Текстовый файл"_cp, "ZAL_BBS.TXT", WriteTextTable},
  };
  return formats;
}

std::string FormattedPhone(const db::BbsRecord& record) { return bbs::FormatPhone(record.Phone.View()); }

std::string DialDigits(const db::BbsRecord& record) { return bbs::DigitsOnly(FormattedPhone(record)); }

}  // namespace exporting
