// The cost of an export to each terminal program's dialing directory over a list of 32767
// BBSes, the whole command as a user runs it (the list read and checked, the entries made,
// the directory written beside OUT and renamed), beside its limit: reading and checking every
// record with the machine's fastest CRC-32, as many records a read call as the list tool's own
// reader takes (the one-call-a-record rule binds the viewer's access to the list, not the list
// tool), then one write of the same bytes, put in place as a user's file must be. With --merge into a directory that already holds the export (every
// entry replaced), the limit also reads that file once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "check_limit.h"
#include "db/list_format.h"
#include "db/list_generator.h"
#include "db/list_reader.h"
#include "perf_support.h"
#include "platform/plain_file.h"
#include "support/list_tool.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t kRecords = 32767;
const char* const kFormats[] = {"syncterm", "qodem", "minicom", "icyterm"};

struct Setup {
  testing_support::TempDir dir;
  std::string list = dir.File("RODO_ZEV.DAT");
  Setup() {
    std::string reason;
    if (!platform::WriteFileWhole(list, db::ListBytes(db::GenerateList(kRecords, 1, 2450144)), reason))
      std::fprintf(stderr, "cannot write the list: %s\n", reason.c_str());
  }
};

Setup& TheSetup() {
  static Setup setup;
  return setup;
}

// Names that stay alike once cut to leave room for a suffix: 'P' * 28 and two characters, each
// five times, 63375 records. SyncTERM's names made unique took quadratic time over them.
struct CraftedSetup {
  testing_support::TempDir dir;
  std::string list = dir.File("CRAFTED.DAT");
  CraftedSetup() {
    std::string chars;
    for (char c = '!'; c <= '~'; ++c)
      if (c != '[' && c != ']' && c != '|') chars += c;
    std::vector<db::BbsRecord> records;
    for (size_t i = 0; i < 63375; ++i) {
      const size_t pair = (i / 5) % (chars.size() * chars.size());
      const std::string name = std::string(28, 'P') + chars[pair / chars.size()] + chars[pair % chars.size()];
      records.push_back(testing_support::MakeRecord(name, "274-19-08"));
    }
    testing_support::WriteList(list, 2450144, records);
  }
};

CraftedSetup& TheCraftedSetup() {
  static CraftedSetup setup;
  return setup;
}

void Command(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  if (listtool::RunTool(args, out, err) != 0) {
    std::fprintf(stderr, "measurement failed: %s", err.str().c_str());
    std::exit(1);
  }
}

// Each iteration runs the command, then its limits, so that both meet the same load of the
// machine; the time kept is the command's.
void Phonebook(benchmark::State& state, const char* format, bool merge, bool crafted) {
  Setup& s = TheSetup();
  const std::string list = crafted ? TheCraftedSetup().list : s.list;
  const std::string out = s.dir.File(std::string(format) + (merge ? ".merged" : ".out"));
  Command({"export", format, list, out, "--force"});  // the bytes the limit writes
  const std::string bytes = testing_support::ReadFile(out);
  // The command, one write alone, and the limit: milliseconds over all iterations.
  double spent[3] = {0, 0, 0};
  for (auto _ : state) {
    perf::Clock::time_point at[4];
    at[0] = perf::Clock::now();
    Command({"export", format, list, out, merge ? "--merge" : "--force"});
    at[1] = perf::Clock::now();
    perf::WriteFileReplacing(s.dir.File("limit.out"), bytes);
    at[2] = perf::Clock::now();
    perf::ReadAndCheckRecords(list, UINT32_MAX, db::ListReader::kPiece);
    if (merge) {
      std::string existing, reason;
      platform::ReadWholeFile(out, existing, reason);
      benchmark::DoNotOptimize(existing.data());
    }
    perf::WriteFileReplacing(s.dir.File("limit.out"), bytes);
    at[3] = perf::Clock::now();
    for (int k = 0; k < 3; ++k) spent[k] += perf::Ms(at[k + 1] - at[k]);
    state.SetIterationTime(perf::Ms(at[1] - at[0]) / 1000);
  }
  const char* const names[3] = {"command_ms", "one_write_ms", "limit_ms"};
  for (int k = 0; k < 3; ++k) state.counters[names[k]] = spent[k] / static_cast<double>(state.iterations());
  state.counters["ratio"] = spent[0] / spent[2];
  state.counters["bytes"] = static_cast<double>(bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  for (const char* f : kFormats)
    for (bool merge : {false, true})
      benchmark::RegisterBenchmark((std::string("Phonebook/") + f + (merge ? "/merge" : "/export")).c_str(),
                                   Phonebook, f, merge, false)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->MinTime(1.0);
  benchmark::RegisterBenchmark("Phonebook/syncterm/crafted-names", Phonebook, "syncterm", false, true)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(1.0);
  benchmark::Initialize(&argc, argv);
  TheSetup();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
