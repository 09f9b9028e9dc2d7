// Pieces shared by the measurements: a program folder with a generated list and its settings,
// the whole program run on the headless machine, a clock, the work that bounds the start-up
// (reading every record with a call of its own and checking it with the fastest CRC), and the
// heap's use.
//
// Each measurement reports its figure beside its limit, both taken in the same run, as the
// counters "<figure>_ms", "limit_ms" and "ratio"; scripts/perf.sh prints them.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/startup.h"
#include "check_limit.h"
#include "db/crc32.h"
#include "db/list_format.h"
#include "db/list_generator.h"
#include "db/list_reader.h"
#include "db/record.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/headless.h"
#include "platform/keyboard_buffer.h"
#include "platform/plain_file.h"
#include "platform/program.h"
#include "platform/video.h"
#include "support/test_support.h"
#include "tui/list_box.h"
#include "tui/screen.h"
#include "util/dates.h"

namespace perf {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
inline double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

[[noreturn]] inline void Fail(const std::string& what) {
  std::fprintf(stderr, "measurement failed: %s\n", what.c_str());
  std::exit(1);
}

// The size of the list that the viewer's list holds at most, a small one, and the most records a
// list file's header can count (the viewer reads and checks them all and lists the first 32767).
inline constexpr uint32_t kFullList = 32767;
inline constexpr uint32_t kSmallList = 30;
inline constexpr uint32_t kCapList = 65535;

// The settings that the wizard stores when every default is accepted, list position 1.
inline std::string DefaultSettings() {
  app::ConfigRecord c{};
  std::memset(&c, 0, sizeof c);
  c.SenderName.Set("John Doe");
  c.RecipientName.Set("SysOp");
  c.SenderAddress.Set("-1:-1/-1.-1");
  c.ListCurrent.Set(1);
  c.ListTop.Set(1);
  c.DialPrefix.Set("ATDP");
  c.DialSuffix.Set("|");
  c.DialPolicy = app::DialAsk;
  c.InfoKey.Set(tui::keys::Enter);
  c.DialKey.Set(tui::keys::CtrlEnter);
  c.ExtendKbdBuffer = 1;
  return std::string(reinterpret_cast<const char*>(&c), sizeof c);
}

// Writes into `directory` (ending in "/") a generated list of `records` entries and the
// default settings of a program named "zalvor", and returns the list.
inline db::ListImage WriteProgramFiles(const std::string& directory, uint32_t records,
                                       uint64_t seed = 1996) {
  db::ListImage list = db::GenerateList(records, seed, util::DateToDayNumber(3, 1, 1996));
  std::string error;
  if (!platform::WriteFileWhole(directory + "RODO_ZEV.DAT", db::ListBytes(list), error))
    Fail(error);
  testing_support::WriteFile(directory + "zalvor.CFG", DefaultSettings());
  return list;
}

// A folder with the program's name in it, a generated list of `records` entries and the
// default settings: the program started "from" there finds both beside itself.
class ProgramFolder {
 public:
  // In the system's temporary folder, or under `parent` when given.
  explicit ProgramFolder(uint32_t records, uint64_t seed = 1996, const std::string& parent = "")
      : dir_(parent), records_(records) {
    const db::ListImage list = WriteProgramFiles(dir_.Path(), records, seed);
    for (const db::BbsRecord& r : list.records) {
      if (names_.size() == static_cast<size_t>(tui::kMaxListItems)) break;
      names_.push_back(r.Name.Get());
      name_bytes_ += r.Name.Get().size();
    }
  }
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  std::string Directory() const { return dir_.Path(); }
  std::string ProgramPath() const { return dir_.File("zalvor"); }
  std::string ListPath() const { return dir_.File("RODO_ZEV.DAT"); }
  uint32_t Records() const { return records_; }
  // The names the viewer's list holds, in its order (code page 866), and their characters in
  // all: every record's name, or the first 32767 of a longer list.
  const std::vector<std::string>& Names() const { return names_; }
  size_t NameBytes() const { return name_bytes_; }

 private:
  testing_support::TempDir dir_;
  uint32_t records_;
  std::vector<std::string> names_;
  size_t name_bytes_ = 0;
};

// Runs the whole program, started from `program_path`, on the installed headless machine
// until it ends or until the key script runs out (the back end then raises KeysExhausted,
// which ends the run here). Returns the exit code, or -1 when the script ran out. Leaves the
// machine clean for the next run.
inline int RunProgram(const std::string& program_path) {
  platform::SetExecutablePathForTests(program_path);
  platform::Keyboard().Clear();
  std::string arg0 = program_path;
  char* argv[] = {arg0.data(), nullptr};
  int code = -1;
  try {
    code = app::Run(1, argv);
  } catch (const platform::KeysExhausted&) {
    code = -1;
  } catch (const platform::ProgramEnd& end) {
    code = end.ExitCode();
  }
  while (tui::ScreenStackDepth() > 0) tui::DropSavedScreen();
  platform::Keyboard().Clear();
  return code;
}

// The work that bounds the start-up and Tab: the list read with one call per record and
// every record checked with the fastest CRC-32 of the machine (check_limit.h).
class ReadAndCheck {
 public:
  uint32_t Run(const std::string& path) { return ReadAndCheckRecords(path); }
};

// The heap as the measured code uses it: every operator new is counted, with the bytes in use
// and their peak. Counting is always on; a measurement takes the difference of two readings.
struct HeapUse {
  uint64_t allocations = 0;
  int64_t bytes_in_use = 0;
  int64_t peak_bytes = 0;
};
HeapUse& Heap();
inline void ResetHeapPeak() { Heap().peak_bytes = Heap().bytes_in_use; }

// The resident set of this process now and at its peak, in bytes, from /proc/self/status.
inline int64_t StatusBytes(const char* field) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  int64_t kb = -1;
  const size_t len = std::strlen(field);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, field, len) == 0 && line[len] == ':') {
      kb = std::strtoll(line + len + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return kb < 0 ? -1 : kb * 1024;
}

}  // namespace perf

// The counting operator new and delete. This part is compiled once per program: the bench
// source that includes this header defines PERF_DEFINE_HEAP_COUNTER before it.
#ifdef PERF_DEFINE_HEAP_COUNTER
#include <malloc.h>

#include <new>

namespace perf {
HeapUse& Heap() {
  static HeapUse use;
  return use;
}
}  // namespace perf

namespace {
void* CountedAlloc(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (!p) throw std::bad_alloc();
  perf::HeapUse& h = perf::Heap();
  ++h.allocations;
  h.bytes_in_use += static_cast<int64_t>(malloc_usable_size(p));
  if (h.bytes_in_use > h.peak_bytes) h.peak_bytes = h.bytes_in_use;
  return p;
}
void CountedFree(void* p) {
  if (!p) return;
  perf::Heap().bytes_in_use -= static_cast<int64_t>(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

void* operator new(size_t size) { return CountedAlloc(size); }
void* operator new[](size_t size) { return CountedAlloc(size); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }
#endif
