// The cost of each export over a list of 32767 BBSes, beside two limits: writing the same
// bytes with one buffered write (put in place as the writers do: beside the target, synced,
// renamed over it), and that write after reading the records the writer reads,
// one read call each, and verifying them with the fastest CRC-32 of the machine (work that
// every export must do). At the end the ratios are printed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "check_limit.h"
#include "db/crc32.h"
#include "db/database.h"
#include "db/list_format.h"
#include "db/list_reader.h"
#include "export/convert_menu.h"
#include "perf_support.h"
#include "platform/headless.h"
#include "platform/plain_file.h"
#include "support/list_tool.h"
#include "support/test_support.h"
#include "tui/screen.h"

namespace {

constexpr int kRecords = 32767;

// A varied list: names, phones, hours and texts of many lengths, so that no row is a copy.
std::vector<db::BbsRecord> MakeList() {
  static const char* const phones[] = {"(095) 123-45-67", "8-095-765-4321", "(096) 212-34-56",
                                       "123-4567, 7654321", "12-34", "7 096 123 45 67"};
  static const uint16_t hours[][4] = {{0, 1440, 0, 1440}, {540, 1080, 540, 1080}, {540, 1080, 0, 1440},
                                      {1320, 360, 0, 0},  {600, 1200, 600, 960}};
  std::vector<db::BbsRecord> records;
  records.reserve(kRecords);
  for (int i = 1; i <= kRecords; ++i) {
    const std::string n = std::to_string(i);
    db::BbsRecord r = testing_support::MakeRecord(std::string(static_cast<size_t>(i % 17), 'Z') + " BBS " + n,
                                                  phones[i % 6]);
    const auto* h = hours[i % 5];
    r.WorkStart.Set(h[0]);
    r.WorkEnd.Set(h[1]);
    r.WorkStartWeekend.Set(h[2]);
    r.WorkEndWeekend.Set(h[3]);
    r.WorkTime.Set(i % 3 ? "09:00-18:00" : "");
    r.FreqTime.Set(i % 4 ? "10:00-16:00, " + n : "   ");
    r.Modem.Set("USR Courier V.Everything");
    r.MinSpeed.Set(i % 2 ? 2400 : 14400);
    r.MaxSpeed.Set(28800 + i);
    r.SysOpName.Set("Ivan Petrov " + n + (i % 2 ? "/Oleg Sidorov" : ""));
    r.SysOpPhone.Set("8-095-" + n);
    r.NetAddress.Set("2:5020/" + n + (i % 3 ? "@fidonet" : ""));
    r.Location.Set("Zalvor");
    r.BbsSoftware.Set("Maximus 3.01");
    r.Orientation.Set(std::string(static_cast<size_t>(i % 70), 'o'));
    r.ExtraInfo.Set(std::string(static_cast<size_t>(i % 161), 'x'));
    r.WorkDays = static_cast<uint8_t>(i % 128);
    r.HasRip = static_cast<uint8_t>(i % 2);
    db::SealRecord(r);
    records.push_back(r);
  }
  return records;
}

struct Format {
  const char* name;
  std::function<void(db::BbsDatabase)> write;
  std::string file;
  int records_read;  // how many records the writer selects
  std::vector<std::string> files;  // what it writes, file by file, taken from one run
};

struct World {
  platform::HeadlessBackend backend;
  testing_support::TempDir dir;
  db::BbsDatabase database;
  std::vector<Format> formats;

  World() {
    if (::chdir(dir.Path().c_str()) != 0) std::perror("chdir");
    testing_support::WriteList(dir.File("RODO_ZEV.DAT"), 2450143, MakeList());
    if (!database.Open(dir.File("RODO_ZEV.DAT"))) std::fprintf(stderr, "cannot open the list\n");
    formats = {
        {"Terminate30", [](db::BbsDatabase d) { exporting::WriteTerminateDirectory(d, "3.00"); }, "TERM30.FON", 500, {}},
        {"Terminate15", [](db::BbsDatabase d) { exporting::WriteTerminateDirectory(d, "1.50"); }, "TERM15.FON", 500, {}},
        {"Telemate", [](db::BbsDatabase d) { exporting::WriteTelemateDirectory(d); }, "TELE_ZBD.FON", 1000, {}},
        {"MbList", [](db::BbsDatabase d) { exporting::WriteMbListTable(d); }, "MBLIST", kRecords, {}},
        {"BoardList", [](db::BbsDatabase d) { exporting::WriteBoardListTable(d); }, "BOARDLST.TXT", kRecords, {}},
        {"TextTable", [](db::BbsDatabase d) { exporting::WriteTextTable(d); }, "ZAL_BBS.TXT", kRecords, {}},
    };
    for (Format& f : formats) {
      Run(f);
      f.files = {testing_support::ReadFile(dir.File(f.file))};
      // The Telemate export also writes its memo file.
      if (f.file == "TELE_ZBD.FON") f.files.push_back(testing_support::ReadFile(dir.File("TELE_ZBD.MEM")));
    }
  }
  void Run(Format& f) {
    backend.PushKey(tui::keys::Esc);  // the prompt: the default name
    f.write(database);
  }
};

World& TheWorld() {
  static World world;
  return world;
}

// The list tool's export of the same list: every format of the command, its output file
// replaced at each run, beside reading and checking the records it reads and one buffered
// write of each file it writes, made as a user's file must be (beside it, fsync, rename).
struct Command {
  const char* format;
  int records_read;
  uint32_t per_read;  // records a read call of its limit takes: as many as the command's own reader
  std::string bytes;                                      // all it writes
  std::vector<std::pair<std::string, std::string>> files;  // each file: its name and bytes
};

std::vector<Command>& Commands() {
  static std::vector<Command> commands = [] {
    // The six formats go through the viewer's writers, which read the list one record a call
    // as its access layer must; json and csv read it through the list tool's own reader, many
    // records a call, and so does their limit.
    const uint32_t own = db::ListReader::kPiece;
    std::vector<Command> c = {{"terminate30", 500, 1, {}, {}}, {"terminate15", 500, 1, {}, {}},
                              {"telemate", 1000, 1, {}, {}},   {"mblist", kRecords, 1, {}, {}},
                              {"boardlist", kRecords, 1, {}, {}}, {"text", kRecords, 1, {}, {}},
                              {"json", kRecords, own, {}, {}},  {"csv", kRecords, own, {}, {}}};
    World& w = TheWorld();
    for (Command& command : c) {
      const std::string out = w.dir.File(std::string("command.") + command.format);
      std::ostringstream o, e;
      if (listtool::RunTool({"export", command.format, w.dir.File("RODO_ZEV.DAT"), out, "--force"}, o, e) != 0)
        std::fprintf(stderr, "export %s: %s", command.format, e.str().c_str());
      command.files = {{"limit.out", testing_support::ReadFile(out)}};
      if (std::string(command.format) == "telemate")
        command.files.emplace_back("limit.MEM", testing_support::ReadFile(w.dir.File("command.MEM")));
      for (const auto& file : command.files) command.bytes += file.second;
    }
    return c;
  }();
  return commands;
}

// As Export below: each iteration runs the command, then its limit, under the same load.
void CommandExport(benchmark::State& state, size_t index) {
  World& w = TheWorld();
  const Command& c = Commands()[index];
  const std::string list = w.dir.File("RODO_ZEV.DAT");
  const std::vector<std::string> args = {"export", c.format, list, w.dir.File(std::string("command.") + c.format),
                                         "--force"};
  double command_ms = 0, limit_ms = 0;
  for (auto _ : state) {
    const auto t0 = perf::Clock::now();
    std::ostringstream out, err;
    if (listtool::RunTool(args, out, err) != 0) state.SkipWithError(err.str().c_str());
    const auto t1 = perf::Clock::now();
    perf::ReadAndCheckRecords(list, static_cast<uint32_t>(c.records_read), c.per_read);
    // A user's file as the rules write one: beside it, fsync, renamed over the old one.
    for (const auto& [name, bytes] : c.files) perf::WriteFileReplacing(name, bytes);
    const auto t2 = perf::Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    command_ms += perf::Ms(t1 - t0);
    limit_ms += perf::Ms(t2 - t1);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["command_ms"] = command_ms / n;
  state.counters["limit_ms"] = limit_ms / n;
  state.counters["ratio"] = command_ms / limit_ms;
  state.counters["bytes"] = static_cast<double>(c.bytes.size());
}

// One write of each finished file, put in place as every export's file is: written beside the
// target, made durable, then renamed over it (a user's file is never left half written).
void WriteOnce(const std::vector<std::string>& files) {
  for (size_t i = 0; i < files.size(); ++i) perf::WriteFileReplacing("limit" + std::to_string(i) + ".out", files[i]);
}

// Each iteration runs the writer, then its two limits, so that all three meet the same load
// of the machine; the time kept is the writer's.
void Export(benchmark::State& state, size_t index) {
  World& w = TheWorld();
  Format& f = w.formats[index];
  const std::string list = w.dir.File("RODO_ZEV.DAT");
  double writer_ms = 0, one_write_ms = 0, limit_ms = 0;
  for (auto _ : state) {
    const auto t0 = perf::Clock::now();
    w.Run(f);
    const auto t1 = perf::Clock::now();
    WriteOnce(f.files);
    const auto t2 = perf::Clock::now();
    perf::ReadAndCheckRecords(list, static_cast<uint32_t>(f.records_read));
    WriteOnce(f.files);
    const auto t3 = perf::Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    writer_ms += perf::Ms(t1 - t0);
    one_write_ms += perf::Ms(t2 - t1);
    limit_ms += perf::Ms(t3 - t2);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["writer_ms"] = writer_ms / n;
  state.counters["one_write_ms"] = one_write_ms / n;
  state.counters["limit_ms"] = limit_ms / n;
  state.counters["ratio"] = writer_ms / limit_ms;
  state.counters["of_one_write"] = writer_ms / one_write_ms;
  size_t bytes = 0;
  for (const std::string& file : f.files) bytes += file.size();
  state.counters["bytes"] = static_cast<double>(bytes);
}

// Prints the ratios of every format at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    for (const Run& r : reports)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) lines.push_back(r);
    ConsoleReporter::ReportRuns(reports);
  }
  std::vector<Run> lines;
};

}  // namespace

int main(int argc, char** argv) {
  const char* names[] = {"Terminate30", "Terminate15", "Telemate", "MbList", "BoardList", "TextTable"};
  for (size_t i = 0; i < std::size(names); ++i)
    benchmark::RegisterBenchmark((std::string("Export/") + names[i]).c_str(), Export, i)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  static const char* const commands[] = {"terminate30", "terminate15", "telemate", "mblist",
                                         "boardlist",   "text",        "json",     "csv"};
  for (size_t i = 0; i < std::size(commands); ++i)
    benchmark::RegisterBenchmark((std::string("Command/") + commands[i]).c_str(), CommandExport, i)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  benchmark::Initialize(&argc, argv);
  TheWorld();
  Commands();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-12s %10s %12s %22s\n", "format", "bytes", "vs one write", "vs reads + one write");
  for (const auto& r : reporter.lines) {
    const std::string name = r.run_name.function_name;
    if (name.rfind("Export/", 0) != 0) continue;
    std::printf("%-12s %10.0f %11.2fx %21.2fx\n", name.substr(7).c_str(), r.counters.at("bytes").value,
                r.counters.at("of_one_write").value, r.counters.at("ratio").value);
  }
  std::printf("\n%-12s %10s %22s\n", "command", "bytes", "vs reads + one write");
  for (const auto& r : reporter.lines) {
    const std::string name = r.run_name.function_name;
    if (name.rfind("Command/", 0) != 0) continue;
    std::printf("%-12s %10.0f %21.2fx\n", name.substr(8).c_str(), r.counters.at("bytes").value,
                r.counters.at("ratio").value);
  }
  benchmark::Shutdown();
  return 0;
}
