/*
 * Feeds a database's records to a writer one by one.
 */
#include "formats/writer.h"

#include <algorithm>

namespace formats {

void WriteSelected(db::BbsDatabase database, ListWriter& writer, int room) {
  database.Rewind();
  const int all = database.RecordCount();
  const int count = room > 0 ? std::min(all, room) : all;
  writer.Begin({database.Header.ListDate.Get(), static_cast<uint32_t>(count)});
  for (int n = 1; n <= count; ++n) {
    database.Select(n);
    // Each call passes the address of the same CurrentRecord, so a writer must copy what it keeps.
    writer.Record({n, &database.CurrentRecord, true});
  }
  writer.End();
}

}  // namespace formats
