// Every command from a list of one record up to the most records a list file's header can count
// (65535): how its cost grows with the list, and at 65535 its time beside its limit.
//
// The commands: the viewer's start-up to its first frame and Tab (the working-now marks), every
// export of the list tool (the four phone books also with --merge into their own export, every
// entry replaced), the imports of the JSON, CSV and phone-book exports of the same list, and a
// nodelist's import. Every command runs in this process, as the other measurements run them, so
// a process's start is in none of the figures.
//
// The cost of a record ("Scale/COMMAND/SIZE"). Each command runs at 1, 1 000, 8 000, 32767 and
// 65535 records, the sizes of one command one after another, each run followed by its
// limit (below). A command has a part that does not depend on the list: the viewer draws its
// screen and reads its settings, an export creates its file beside the target, syncs it and
// renames it over the old one. At 1 000 records that part is as large as the records' own cost
// or larger, so the time divided by the records would charge it to them and fall with every
// size, linear or not. So the figure per record at N records is
//
//     (T(N) - T(1)) / (R(N) - R(1))
//
// with T(1) the same command on a list of one record, measured in the same run, and R the
// records the command works through (all of them, but 500 for Terminate's directories and 1000
// for Telemate's, which hold no more). The cost grows linearly when these figures agree at every
// size; scripts/perf.sh takes the greatest over the least of the four, for the command and for
// its limit. A slope between two neighbouring sizes would take the difference of two measured
// times at every point; this takes it against one small, well-measured time.
//
// These runs keep their files in memory (/dev/shm, where there is one). On a disk the sync of a
// large file is the disk's own affair and not linear: on the machine these figures were first
// taken on, the limit's write and sync of 48 MB took some 50 ms and of 96 MB some 400, which
// would hide what the program's own cost does; and a small file's sync (some 12 ms there) would
// drown the cost of 1 000 records.
//
// At the cap ("Cap/COMMAND"): the same commands at 65535 records with their files on the disk,
// as every other measurement has them, each run beside its limit (the two taking turns to go
// first, for the second meets the disk still busy with the first one's file), and their ratio.
// With a large file the disk's time is most of both: the command's writes go out while it
// converts, the limit's one write of the same bytes waits for the disk alone, and such a ratio
// falls below 1; the same run in memory (Scale/COMMAND/65535) gives the program's share.
// The limits are those of the same commands at 32767 (startup_bench, keys_bench, export_bench,
// phonebook_bench, import_bench, nodelist_bench):
//
//   start-up and Tab      every record read with a call of its own, checked with the fastest CRC-32
//   an export             the records it reads, read and checked as above (json and csv 128 records
//                         a call, as the list tool's own reader takes them), and one write of each
//                         file it makes, put in place as a user's file must be (beside, synced,
//                         renamed, the folder synced); a merge reads the old file once besides
//   an import             the file read through, 1 MiB a read, one write of the list it makes, put
//                         in place as above
//   a nodelist's import   the nodelist read with one call and its CRC-16 checked, one write as above
//
// The peak memory of the same commands at 65535 is taken by scripts/perf.sh from the real
// program run alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "check_limit.h"
#include "db/list_reader.h"
#include "formats/registry.h"
#include "nodelist_support.h"
#include "perf_support.h"
#include "platform/plain_file.h"
#include "platform/terminal_display.h"
#include "support/list_tool.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t kSizes[] = {1, 1000, 8000, perf::kFullList, perf::kCapList};
const char* const kPhonebooks[] = {"syncterm", "qodem", "minicom", "icyterm"};
// Up to this size a command runs once untimed before it is measured, so that what a first run
// alone pays (the program's first use of its tables, a file's first creation) is not taken for
// the fixed part of every run.
constexpr uint32_t kWarmUpTo = 1000;

enum class Kind { kStartup, kTab, kExport, kMerge, kImport, kNodelist };

struct Command {
  std::string name;    // as the benchmark names it
  Kind kind;
  std::string format;  // of an export, a merge or an import
  uint32_t room = 0;   // the records an export reads at most (0: all)
  uint32_t per_read = 1;  // records a read call of its limit takes
};

std::vector<Command> Commands() {
  std::vector<Command> c = {{"startup", Kind::kStartup, ""}, {"tab", Kind::kTab, ""}};
  for (const formats::Format* f : formats::Formats()) {
    // The viewer's formats read one record a call, as its access to the list must; the others
    // through the list tool's own reader, many records a call, and so does their limit.
    const uint32_t per_read = f->pass == formats::ListPass::kSelected ? 1 : db::ListReader::kPiece;
    c.push_back({std::string("export-") + f->name, Kind::kExport, f->name, static_cast<uint32_t>(f->room), per_read});
  }
  for (const char* f : kPhonebooks) c.push_back({std::string("merge-") + f, Kind::kMerge, f});
  for (const char* f : {"json", "csv", "syncterm", "qodem", "minicom", "icyterm"})
    c.push_back({std::string("import-") + f, Kind::kImport, f});
  c.push_back({"import-nodelist", Kind::kNodelist, ""});
  return c;
}

void Tool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  if (listtool::RunTool(args, out, err) != 0) perf::Fail("zalvor-db " + args[0] + " " + args[1] + ": " + err.str());
}

// A nodelist of `records` records (a third of its nodes are Down, and a line in 20 is a comment).
std::string NodelistOf(uint32_t records, uint32_t* made = nullptr) {
  return perf::MakeNodelist(4 * records + 100, records, made);
}

// The folder of the runs in memory: /dev/shm where it can be written, else the disk.
const std::string& MemoryFolder() {
  static const std::string folder = ::access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "";
  return folder;
}

// A list of `size` records in a program folder, with what its commands read besides: the
// exports of the formats that are imported, and a nodelist of as many records.
struct World {
  World(uint32_t size, const std::string& parent) : folder(size, 1996, parent) {
    for (const char* f : {"json", "csv", "syncterm", "qodem", "minicom", "icyterm"})
      Tool({"export", f, folder.ListPath(), File(std::string("list.") + f), "--force"});
    nodelist_text = NodelistOf(size, &nodelist_records);
    perf::WriteFileReplacing(File("NODELIST.122"), nodelist_text);
  }
  std::string File(const std::string& name) const { return folder.Directory() + name; }

  perf::ProgramFolder folder;
  std::string nodelist_text;
  uint32_t nodelist_records = 0;
};

// The world of a size in memory, or at the cap on the disk.
World& TheWorld(uint32_t size, bool disk) {
  static std::map<std::pair<uint32_t, bool>, std::unique_ptr<World>> worlds;
  auto& w = worlds[{size, disk}];
  if (!w) w = std::make_unique<World>(size, disk ? "" : MemoryFolder());
  return *w;
}

// A tool command with its limit: the arguments, and what the limit reads and writes.
struct ToolRun {
  std::vector<std::string> args;
  uint32_t records = 0;  // the records the command works through
  std::vector<std::pair<std::string, std::string>> writes;  // the limit's files: name and bytes
  std::function<void()> reads;                              // the limit's reading
};

// The command's run and its limit; `outputs` the files the command writes.
ToolRun MakeToolRun(const Command& c, World& w, std::vector<std::string>& outputs) {
  const uint32_t size = w.folder.Records();
  const std::string list = w.folder.ListPath();
  ToolRun run;
  switch (c.kind) {
    case Kind::kExport: {
      const std::string out = w.File("out." + c.format);
      run.args = {"export", c.format, list, out, "--force"};
      run.records = c.room ? std::min(size, c.room) : size;
      outputs = {out};
      const formats::Format* f = formats::FindFormat(c.format);
      if (f->companions)
        for (const std::string& companion : f->companions(out)) outputs.push_back(companion);
      const uint32_t records = run.records, per_read = c.per_read;
      run.reads = [list, records, per_read] { perf::ReadAndCheckRecords(list, records, per_read); };
      break;
    }
    case Kind::kMerge: {
      const std::string out = w.File("merged." + c.format);
      Tool({"export", c.format, list, out, "--force"});
      run.args = {"export", c.format, list, out, "--merge"};
      run.records = size;
      outputs = {out};
      run.reads = [list, out] {
        perf::ReadAndCheckRecords(list, UINT32_MAX, db::ListReader::kPiece);
        std::string existing, reason;
        platform::ReadWholeFile(out, existing, reason);
        benchmark::DoNotOptimize(existing.data());
      };
      break;
    }
    case Kind::kImport: {
      const std::string in = w.File("list." + c.format), out = w.File("imported.dat");
      run.args = {"import", c.format, in, out, "--force", "--date", "01/03/1996"};
      run.records = size;
      outputs = {out};
      run.reads = [in] { benchmark::DoNotOptimize(perf::ReadThrough(in)); };
      break;
    }
    case Kind::kNodelist: {
      const std::string in = w.File("NODELIST.122"), out = w.File("NODELIST.DAT");
      run.args = {"import", "nodelist", in, out, "--force", "--utc-offset", "+03:00"};
      run.records = w.nodelist_records;
      outputs = {out};
      const size_t room = w.nodelist_text.size() + 1;
      run.reads = [in, room] {
        std::string buffer(room, '\0');
        benchmark::DoNotOptimize(perf::ReadAndCheckNodelist(in, buffer));
      };
      break;
    }
    default: perf::Fail("not a tool command");
  }
  return run;
}

// The bytes the limit writes: those of the command's first run, taken after it.
void TakeWrites(ToolRun& run, const World& w, const std::vector<std::string>& outputs) {
  for (size_t i = 0; i < outputs.size(); ++i)
    run.writes.emplace_back(w.File("limit" + std::to_string(i) + ".out"), testing_support::ReadFile(outputs[i]));
}

// The runs of one measurement: the command and its limit, again and again until the command has
// taken kBudgetMs in all (at least once, at most kMostRuns times). Each figure is the median of
// its runs, so that a run slowed by the machine's other work weighs no more than any other.
class Runs {
 public:
  static constexpr double kBudgetMs = 50;
  static constexpr size_t kMostRuns = 25;

  // `at_least` runs are made whatever their time.
  explicit Runs(size_t at_least = 1) : at_least_(at_least) {}
  bool More() const {
    return command_.size() < at_least_ || (total_ms_ < kBudgetMs && command_.size() < kMostRuns);
  }
  size_t Count() const { return command_.size(); }
  void Add(double command_ms, double limit_ms) {
    command_.push_back(command_ms);
    limit_.push_back(limit_ms);
    total_ms_ += command_ms;
  }
  double TotalMs() const { return total_ms_; }
  void Report(benchmark::State& state, uint32_t size, uint32_t records) {
    state.counters["size"] = size;
    state.counters["records"] = records;
    state.counters["runs"] = static_cast<double>(command_.size());
    state.counters["command_ms"] = Median(command_);
    state.counters["limit_ms"] = Median(limit_);
    state.counters["ratio"] = Median(command_) / Median(limit_);
  }

 private:
  static double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  size_t at_least_;
  std::vector<double> command_, limit_;
  double total_ms_ = 0;
};

// The files a command and its limit wrote, taken away again so that the folder in memory holds
// no more than the lists and the files the imports read.
void RemoveOutputs(const ToolRun& run, const std::vector<std::string>& outputs) {
  for (const auto& [name, bytes] : run.writes) std::remove(name.c_str());
  for (const std::string& out : outputs) std::remove(out.c_str());
}

void MeasureTool(benchmark::State& state, const Command& c, uint32_t size, bool disk) {
  World& w = TheWorld(size, disk);
  std::vector<std::string> outputs;
  ToolRun run = MakeToolRun(c, w, outputs);
  if (size <= kWarmUpTo) Tool(run.args);
  // On the disk, whichever of the command and its limit comes second meets the disk still busy
  // with the first one's large file (its sync has returned, but the machine beneath has not
  // caught up): so there the two take turns to go first, in two runs at least.
  Runs runs(disk ? 2 : 1);
  const auto limit = [&run] {
    const auto t0 = perf::Clock::now();
    run.reads();
    for (const auto& [name, bytes] : run.writes) perf::WriteFileReplacing(name, bytes);
    return perf::Ms(perf::Clock::now() - t0);
  };
  for (auto _ : state) {
    while (runs.More()) {
      const bool limit_first = disk && runs.Count() % 2 == 1;  // never the first: it gives the bytes
      const double limit_before = limit_first ? limit() : 0;
      const auto t0 = perf::Clock::now();
      Tool(run.args);
      const double command = perf::Ms(perf::Clock::now() - t0);
      if (run.writes.empty()) TakeWrites(run, w, outputs);
      runs.Add(command, limit_first ? limit_before : limit());
    }
    state.SetIterationTime(runs.TotalMs() / 1000);
  }
  runs.Report(state, size, run.records);
  RemoveOutputs(run, outputs);
}

// The viewer from its start to its first frame, composed for the terminal whole.
void MeasureStartup(benchmark::State& state, uint32_t size, bool disk) {
  World& w = TheWorld(size, disk);
  platform::HeadlessBackend backend;
  platform::TerminalDisplay display;
  std::string frame;
  perf::Clock::time_point first_frame;
  backend.OnReadKey([&] {
    frame.clear();
    display.Invalidate();
    display.Render(platform::Video(), frame);
    first_frame = perf::Clock::now();
  });
  if (size <= kWarmUpTo) perf::RunProgram(w.folder.ProgramPath());
  Runs runs;
  for (auto _ : state) {
    while (runs.More()) {
      const auto t0 = perf::Clock::now();
      if (perf::RunProgram(w.folder.ProgramPath()) != -1) perf::Fail("the program ended before its first key");
      const auto t1 = perf::Clock::now();
      if (perf::ReadAndCheckRecords(w.folder.ListPath()) != size) perf::Fail("the limit read the wrong count");
      runs.Add(perf::Ms(first_frame - t0), perf::Ms(perf::Clock::now() - t1));
    }
    state.SetIterationTime(runs.TotalMs() / 1000);
  }
  runs.Report(state, size, size);
}

// Tab pressed again and again in the running viewer, each press from the key to its frame
// composed for the terminal, and each followed by its limit.
void MeasureTab(benchmark::State& state, uint32_t size, bool disk) {
  World& w = TheWorld(size, disk);
  platform::HeadlessBackend backend;
  platform::TerminalDisplay display;
  std::string frame;
  Runs runs;
  bool started = false;
  perf::Clock::time_point start;
  backend.OnReadKey([&] {
    frame.clear();
    display.Render(platform::Video(), frame);
    const auto now = perf::Clock::now();
    if (started) {
      perf::ReadAndCheckRecords(w.folder.ListPath());
      runs.Add(perf::Ms(now - start), perf::Ms(perf::Clock::now() - now));
    }
    if (!runs.More()) return;  // no key left: the run ends here
    started = true;
    backend.PushKey(tui::keys::Tab);
    start = perf::Clock::now();
  });
  for (auto _ : state) {
    if (perf::RunProgram(w.folder.ProgramPath()) != -1 || runs.More()) {
      state.SkipWithError("the program ended before the keys did");
      return;
    }
    state.SetIterationTime(runs.TotalMs() / 1000);
  }
  runs.Report(state, size, size);
}

void Measure(benchmark::State& state, const Command& c, uint32_t size, bool disk) {
  switch (c.kind) {
    case Kind::kStartup: return MeasureStartup(state, size, disk);
    case Kind::kTab: return MeasureTab(state, size, disk);
    default: return MeasureTool(state, c, size, disk);
  }
}

// Keeps every run, for the table of costs per record at the end.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& r : reports)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) runs.push_back(r);
    ConsoleReporter::ReportRuns(reports);
  }
  std::vector<Run> runs;
};

// The cost per record at each size, as the comment at the top defines it, of each command and
// of its limit, with the greatest of them over the least; then the ratios at the cap.
void PrintPerRecord(const std::vector<benchmark::BenchmarkReporter::Run>& runs) {
  struct Point {
    double command_ms, limit_ms, records;
  };
  std::map<std::string, std::map<uint32_t, Point>> by_command;
  std::vector<std::string> order;
  std::vector<std::pair<std::string, double>> cap;
  for (const auto& r : runs) {
    const std::string name = r.run_name.function_name;  // Scale/COMMAND/SIZE or Cap/COMMAND
    if (name.rfind("Cap/", 0) == 0) {
      cap.emplace_back(name.substr(4), r.counters.at("ratio").value);
      continue;
    }
    const size_t slash = name.rfind('/');
    const std::string command = name.substr(6, slash - 6);
    if (!by_command.count(command)) order.push_back(command);
    by_command[command][static_cast<uint32_t>(r.counters.at("size").value)] = {
        r.counters.at("command_ms").value, r.counters.at("limit_ms").value, r.counters.at("records").value};
  }
  std::printf("\n%-24s %9s %9s %9s %9s %9s %8s\n", "per record, µs", "fixed ms", "1000", "8000", "32767", "65535",
              "spread");
  for (const std::string& command : order) {
    const auto& sizes = by_command[command];
    if (!sizes.count(1)) continue;
    for (bool limit : {false, true}) {
      const auto ms = [limit](const Point& p) { return limit ? p.limit_ms : p.command_ms; };
      const Point& one = sizes.at(1);
      std::printf("%-24s %9.3f", (limit ? "  its limit" : command).c_str(), ms(one));
      double low = 1e30, high = 0;
      for (uint32_t size : kSizes) {
        if (size == 1) continue;
        const auto at = sizes.find(size);
        if (at == sizes.end() || at->second.records <= one.records) {
          std::printf(" %9s", "-");
          continue;
        }
        const double us = (ms(at->second) - ms(one)) * 1000.0 / (at->second.records - one.records);
        low = std::min(low, us);
        high = std::max(high, us);
        std::printf(" %9.3f", us);
      }
      if (high > 0) std::printf(" %7.2fx%s", high / low, !limit && high / low > 1.3 ? "  over 1.3" : "");
      std::printf("\n");
    }
  }
  std::printf("\n%-24s %9s\n", "at 65535, on the disk", "ratio");
  for (const auto& [command, ratio] : cap) std::printf("%-24s %9.2f\n", command.c_str(), ratio);
}

}  // namespace

int main(int argc, char** argv) {
  // --make-nodelist FILE RECORDS: the nodelist of as many records that these runs import, for
  // scripts/perf.sh's measurement of its import's memory.
  if (argc == 4 && std::string(argv[1]) == "--make-nodelist") {
    const auto records = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    perf::WriteFileReplacing(argv[2], NodelistOf(records));
    return 0;
  }
  static const std::vector<Command> commands = Commands();
  // One iteration each, which runs the command as often as Runs asks: no trial run is made and
  // thrown away.
  for (const Command& c : commands) {
    for (uint32_t size : kSizes)
      benchmark::RegisterBenchmark(("Scale/" + c.name + "/" + std::to_string(size)).c_str(), Measure, c, size, false)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
    benchmark::RegisterBenchmark(("Cap/" + c.name).c_str(), Measure, c, perf::kCapList, true)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  perf::FastestCrc();  // timed once, before any limit
  if (MemoryFolder().empty()) std::fprintf(stderr, "no /dev/shm: the costs per record are taken on the disk\n");
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  PrintPerRecord(collector.runs);
  benchmark::Shutdown();
  return 0;
}
