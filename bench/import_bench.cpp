// The cost of zalvor-db import json and csv over the exports of a list of 32767 BBSes, beside
// their limit: reading that file through and writing the list's bytes once, as a user's file is
// written (beside it, synced, renamed over the old one). Each iteration runs the command, then
// its limit, so that both meet the same load of the machine.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "check_limit.h"
#include "db/list_format.h"
#include "db/list_generator.h"
#include "perf_support.h"
#include "support/list_tool.h"
#include "support/test_support.h"
#include "util/dates.h"

namespace {

struct World {
  testing_support::TempDir dir;
  std::string list_bytes;

  World() {
    const db::ListImage list = db::GenerateList(perf::kFullList, 1996, util::DateToDayNumber(3, 1, 1996));
    list_bytes = db::ListBytes(list);
    perf::WriteFileReplacing(dir.File("RODO_ZEV.DAT"), list_bytes);
    for (const char* format : {"json", "csv"}) {
      std::ostringstream out, err;
      if (listtool::RunTool({"export", format, dir.File("RODO_ZEV.DAT"), dir.File(std::string("list.") + format)},
                            out, err) != 0)
        perf::Fail(err.str());
    }
  }
};

World& TheWorld() {
  static World world;
  return world;
}

void Import(benchmark::State& state, const char* format) {
  World& w = TheWorld();
  const std::string file = w.dir.File(std::string("list.") + format);
  const std::vector<std::string> args = {"import", format, file, w.dir.File("imported.dat"), "--force",
                                         "--date", "01/03/1996"};
  double command_ms = 0, limit_ms = 0;
  size_t bytes = 0;
  for (auto _ : state) {
    const auto t0 = perf::Clock::now();
    std::ostringstream out, err;
    if (listtool::RunTool(args, out, err) != 0) state.SkipWithError(err.str().c_str());
    const auto t1 = perf::Clock::now();
    bytes = perf::ReadThrough(file);
    perf::WriteFileReplacing(w.dir.File("limit.dat"), w.list_bytes);
    const auto t2 = perf::Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    command_ms += perf::Ms(t1 - t0);
    limit_ms += perf::Ms(t2 - t1);
  }
  if (testing_support::ReadFile(w.dir.File("imported.dat")) != w.list_bytes)
    state.SkipWithError("the imported list is not the exported one");
  const double n = static_cast<double>(state.iterations());
  state.counters["command_ms"] = command_ms / n;
  state.counters["limit_ms"] = limit_ms / n;
  state.counters["ratio"] = command_ms / limit_ms;
  state.counters["bytes"] = static_cast<double>(bytes);
}

}  // namespace

int main(int argc, char** argv) {
  for (const char* format : {"json", "csv"})
    benchmark::RegisterBenchmark((std::string("Import/") + format).c_str(), Import, format)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  benchmark::Initialize(&argc, argv);
  TheWorld();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
