// The cost of `zalvor-db import nodelist` over a nodelist of 100 000 lines (63 333 nodes that
// are not Down, 31 667 Down lines, 4 999 comments), the whole command as a user runs it,
// beside its limit: the nodelist read in one read call and its CRC-16 checked, then one write
// of a list of as many records, put in place as a user's file must be (written beside,
// synced, renamed). The command's cost over that is the reading of the lines and their flags
// and the making and sealing of the records.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "check_limit.h"
#include "nodelist_support.h"
#include "perf_support.h"
#include "support/list_tool.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t kLines = 100000;

struct Setup {
  testing_support::TempDir dir;
  std::string nodelist = dir.File("NODELIST.122");
  std::string text = perf::MakeNodelist(kLines);
  Setup() { perf::WriteFileReplacing(nodelist, text); }
};

void Command(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  if (listtool::RunTool(args, out, err) != 0) perf::Fail("the import: " + err.str());
}

void Import(benchmark::State& state) {
  static Setup s;
  const std::string out = s.dir.File("NODELIST.DAT");
  const std::vector<std::string> args = {"import", "nodelist", s.nodelist, out, "--force", "--utc-offset", "+03:00"};
  Command(args);
  const std::string bytes = testing_support::ReadFile(out);  // a list of as many records
  std::string buffer(s.text.size() + 1, '\0');
  double command = 0, limit = 0;
  for (auto _ : state) {
    const perf::Clock::time_point t0 = perf::Clock::now();
    Command(args);
    const perf::Clock::time_point t1 = perf::Clock::now();
    benchmark::DoNotOptimize(perf::ReadAndCheckNodelist(s.nodelist, buffer));
    perf::WriteFileReplacing(s.dir.File("limit.DAT"), bytes);
    const perf::Clock::time_point t2 = perf::Clock::now();
    command += perf::Ms(t1 - t0);
    limit += perf::Ms(t2 - t1);
    state.SetIterationTime(perf::Ms(t1 - t0) / 1000);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["command_ms"] = command / n;
  state.counters["limit_ms"] = limit / n;
  state.counters["ratio"] = command / limit;
  state.counters["lines"] = kLines;
  state.counters["records"] = static_cast<double>((bytes.size() - 88) / 817);
  state.counters["nodelist_bytes"] = static_cast<double>(s.text.size());
}

}  // namespace

BENCHMARK(Import)->Name("NodelistImport")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
