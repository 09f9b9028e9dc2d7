// Start-up with a full list of 32767 records: from the program's start to its first complete
// frame (the moment it first waits for a key, with that frame composed for the terminal),
// against the work that bounds it: reading the same file with one call per record and checking
// every record's CRC-32 with the fastest CRC of the machine (libdeflate's or zlib's, timed in
// the same run), and nothing else. The goal is within 1.3 times that limit.
//
// Two parts of the start-up are measured on their own against the same limit, to show where
// the time goes: selecting every record (seek, read, check) and building the list of names.
#define PERF_DEFINE_HEAP_COUNTER
#include <benchmark/benchmark.h>

#include <algorithm>

#include "db/crc32.h"
#include "db/database.h"
#include "perf_support.h"
#include "platform/terminal_display.h"
#include "tui/list_box.h"
#include "viewer/bbs_list.h"

namespace {

perf::ProgramFolder& FullFolder() {
  static perf::ProgramFolder folder(perf::kFullList);
  return folder;
}

// Sets the figures of a run: the time of the measured work and of its limit per iteration,
// and their ratio.
void Report(benchmark::State& state, const char* figure, double figure_ms, double limit_ms) {
  const double n = static_cast<double>(state.iterations());
  state.counters[figure] = figure_ms / n;
  state.counters["limit_ms"] = limit_ms / n;
  state.counters["ratio"] = figure_ms / limit_ms;
}

// The program's own check value (db::RecordCheckValue) over records, in GB/s.
double ProgramCrcGbPerS() {
  std::vector<db::BbsRecord> records(8192);
  for (size_t i = 0; i < records.size(); ++i) std::memset(&records[i], static_cast<int>(i), sizeof records[i]);
  uint32_t sink = 0;
  double best = 1e30;
  for (int round = 0; round < 7; ++round) {
    const auto t0 = perf::Clock::now();
    for (const db::BbsRecord& r : records) sink += db::RecordCheckValue(r);
    best = std::min(best, std::chrono::duration<double>(perf::Clock::now() - t0).count());
  }
  benchmark::DoNotOptimize(sink);
  return static_cast<double>(records.size() * db::kCheckedBytes) / best / 1e9;
}

void BM_StartupToFirstFrame(benchmark::State& state) {
  perf::ProgramFolder& folder = FullFolder();
  platform::HeadlessBackend backend;
  perf::ReadAndCheck limit;
  platform::TerminalDisplay display;
  std::string frame;
  perf::Clock::time_point first_frame;
  backend.OnReadKey([&] {
    // The first frame as the terminal is sent it: every cell.
    frame.clear();
    display.Invalidate();
    display.Render(platform::Video(), frame);
    first_frame = perf::Clock::now();
  });

  double program_ms = 0, limit_ms = 0;
  uint64_t allocations = 0, reads = 0, seeks = 0;
  for (auto _ : state) {
    const auto t0 = perf::Clock::now();
    if (limit.Run(folder.ListPath()) != folder.Records()) perf::Fail("limit read the wrong count");
    const auto t1 = perf::Clock::now();

    platform::ClearFileFaults();  // also restarts the counts of file operations
    const uint64_t allocations_before = perf::Heap().allocations;
    const auto t2 = perf::Clock::now();
    if (perf::RunProgram(folder.ProgramPath()) != -1) perf::Fail("the program ended before its first key");
    allocations += perf::Heap().allocations - allocations_before;
    reads += static_cast<uint64_t>(platform::FileOperationCount(platform::FileOp::kRead));
    seeks += static_cast<uint64_t>(platform::FileOperationCount(platform::FileOp::kSeek));

    state.SetIterationTime(std::chrono::duration<double>(first_frame - t2).count());
    program_ms += perf::Ms(first_frame - t2);
    limit_ms += perf::Ms(t1 - t0);
  }
  Report(state, "startup_ms", program_ms, limit_ms);
  const double per_record = static_cast<double>(state.iterations()) * folder.Records();
  state.counters["allocations_per_record"] = static_cast<double>(allocations) / per_record;
  state.counters["file_reads_per_record"] = static_cast<double>(reads) / per_record;
  state.counters["file_seeks_per_record"] = static_cast<double>(seeks) / per_record;
  state.counters["frame_bytes"] = static_cast<double>(frame.size());
  // The CRCs the limit chose from, and the program's own, in GB/s on one record's bytes.
  for (const perf::CrcCandidate& c : perf::CrcCandidates()) state.counters[std::string("crc_gbps_") + c.name] = c.gb_per_s;
  state.counters["crc_gbps_bytewise"] = perf::BytewiseCrcGbPerS();
  state.counters["crc_gbps_program"] = ProgramCrcGbPerS();
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Select 1 .. RecordCount on the open list: what the list's fill costs before any name is
// kept.
void BM_SelectEveryRecord(benchmark::State& state) {
  perf::ProgramFolder& folder = FullFolder();
  platform::HeadlessBackend backend;
  perf::ReadAndCheck limit;
  db::BbsDatabase database;
  if (!database.Open(folder.ListPath())) perf::Fail("cannot open the list");
  double select_ms = 0, limit_ms = 0;
  for (auto _ : state) {
    const auto t0 = perf::Clock::now();
    limit.Run(folder.ListPath());
    const auto t1 = perf::Clock::now();
    database.Rewind();
    const int n = database.RecordCount();
    for (int i = 1; i <= n; ++i) database.Select(i);
    benchmark::DoNotOptimize(database.CurrentRecord);
    const auto t2 = perf::Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    select_ms += perf::Ms(t2 - t1);
    limit_ms += perf::Ms(t1 - t0);
  }
  Report(state, "select_all_ms", select_ms, limit_ms);
}
BENCHMARK(BM_SelectEveryRecord)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// What one call to the system per record costs on this machine: the file read in calls of
// one record each, against the same bytes read in large blocks, neither of them checked.
// This is the part of a Select that lies outside the program.
void BM_ReadRecordByRecord(benchmark::State& state) {
  perf::ProgramFolder& folder = FullFolder();
  std::vector<char> whole(static_cast<size_t>(db::kHeaderSize) + size_t{folder.Records()} * db::kRecordSize);
  char record[db::kRecordSize];
  double by_record_ms = 0, blocks_ms = 0;
  for (auto _ : state) {
    const auto t0 = perf::Clock::now();
    int fd = ::open(folder.ListPath().c_str(), O_RDONLY | O_CLOEXEC);
    for (size_t done = 0; done < whole.size();) {
      const ssize_t n = ::read(fd, whole.data() + done, std::min<size_t>(whole.size() - done, 1 << 20));
      if (n <= 0) perf::Fail("short read");
      done += static_cast<size_t>(n);
    }
    ::close(fd);
    const auto t1 = perf::Clock::now();
    fd = ::open(folder.ListPath().c_str(), O_RDONLY | O_CLOEXEC);
    if (::read(fd, record, db::kHeaderSize) != db::kHeaderSize) perf::Fail("short read");
    for (uint32_t i = 0; i < folder.Records(); ++i)
      if (::read(fd, record, sizeof record) != static_cast<ssize_t>(sizeof record)) perf::Fail("short read");
    ::close(fd);
    const auto t2 = perf::Clock::now();
    benchmark::DoNotOptimize(record);
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    by_record_ms += perf::Ms(t2 - t1);
    blocks_ms += perf::Ms(t1 - t0);
  }
  Report(state, "record_reads_ms", by_record_ms, blocks_ms);
  state.counters["us_per_call"] = by_record_ms * 1000.0 / (static_cast<double>(state.iterations()) * folder.Records());
}
BENCHMARK(BM_ReadRecordByRecord)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The list's fill as the start-up runs it: every record selected and its name added.
void BM_BuildBbsList(benchmark::State& state) {
  perf::ProgramFolder& folder = FullFolder();
  platform::HeadlessBackend backend;
  perf::ReadAndCheck limit;
  db::BbsDatabase database;
  if (!database.Open(folder.ListPath())) perf::Fail("cannot open the list");
  double build_ms = 0, limit_ms = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    const auto t0 = perf::Clock::now();
    limit.Run(folder.ListPath());
    const auto t1 = perf::Clock::now();
    const uint64_t allocations_before = perf::Heap().allocations;
    tui::ListBox list;
    viewer::BuildBbsList(list, database);
    const auto t2 = perf::Clock::now();
    allocations += perf::Heap().allocations - allocations_before;
    if (list.Count() != static_cast<int>(folder.Records())) perf::Fail("the list lost entries");
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    build_ms += perf::Ms(t2 - t1);
    limit_ms += perf::Ms(t1 - t0);
  }
  Report(state, "build_list_ms", build_ms, limit_ms);
  state.counters["allocations_per_record"] =
      static_cast<double>(allocations) / (static_cast<double>(state.iterations()) * folder.Records());
}
BENCHMARK(BM_BuildBbsList)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
