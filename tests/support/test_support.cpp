/*
 * Converts test texts between UTF-8 and code page 866, builds sealed records, and moves files and
 * screen cells in and out as raw bytes. A list usually goes from MakeRecord to WriteList, which
 * stores the header and then each record's memory as it stands. Cp, WriteList and the TempDir
 * constructor throw on failure, so a broken set-up cannot pass for a result.
 */
#include "support/test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "db/crc32.h"
#include "platform/cp866.h"
#include "platform/video.h"

namespace testing_support {

std::string Cp(const std::string& utf8) {
  auto r = platform::Utf8ToCp866(utf8);
  if (!r) throw std::logic_error("not in code page 866: " + utf8);
  return *r;
}

std::string Utf8(const std::string& cp866) { return platform::ScreenTextToUtf8(cp866); }

TempDir::TempDir(const std::string& parent) {
  const std::filesystem::path base = parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent);
  std::string tmpl = (base / "zalvor-test-XXXXXX").string();
  // mkdtemp replaces the six X's inside the string itself, so the final name is known only after
  // the call.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl + "/";
}

TempDir::~TempDir() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

db::BbsRecord MakeRecord(const std::string& name, const std::string& phone) {
  db::BbsRecord r{};
  r.Name.Set(name);
  r.Phone.Set(phone);
  r.WorkDays = 0x7F;
  r.WorkStart.Set(0);
  r.WorkEnd.Set(1440);
  r.WorkStartWeekend.Set(0);
  r.WorkEndWeekend.Set(1440);
  // Sealing comes last: a field changed afterwards no longer matches the check value.
  db::SealRecord(r);
  return r;
}

void WriteList(const std::string& path, int32_t list_date,
               const std::vector<db::BbsRecord>& records, int record_count) {
  db::DbHeader h{};
  h.ListDate.Set(list_date);
  // A negative count means the true number of records; another value makes the header disagree
  // with the records that follow.
  h.RecordCount.Set(static_cast<uint16_t>(record_count < 0 ? records.size() : record_count));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(&h), sizeof h);
  for (const auto& r : records) out.write(reinterpret_cast<const char*>(&r), sizeof r);
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened reads as an empty string, without an error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string BuildDir() {
  if (const char* b = std::getenv("ZALVOR_BUILD")) return b;
  return std::filesystem::current_path().string();
}

std::vector<uint8_t> Snapshot() {
  const uint8_t* c = platform::Video().cells;
  return std::vector<uint8_t>(c, c + platform::kScreenBytes);
}

}  // namespace testing_support
