// The cost of `zalvor-db import nodelist` over a nodelist of 100 000 lines (63 333 nodes that
// are not Down, 31 667 Down lines, 4 999 comments), the whole command as a user runs it,
// beside its limit: the nodelist read in one read call and its CRC-16 checked, then one write
// of a list of as many records, put in place as a user's file must be (written beside,
// synced, renamed). The command's cost over that is the reading of the lines and their flags
// and the making and sealing of the records.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "check_limit.h"
#include "formats/crc16.h"
#include "formats/nodelist.h"
#include "perf_support.h"
#include "support/list_tool.h"
#include "support/test_support.h"

namespace {

constexpr uint32_t kLines = 100000;

// A nodelist of kLines lines, CR LF, with its CRC and its end mark: zones, regions and nets
// as real lists have them, and the kinds of flags real nodes carry.
std::string MakeNodelist() {
  static const char* const kFlags[] = {
      "CM,XA,V34,V42B,IBN,INA:bbs.example.org", "V32B,V42B,XX,U,TuB", "MO,LO,V22", "CM,IBN,ITN:2323,INA:h.example.net",
      "V34,V42B,X2C,XW,TND",                    "",                   "XA,V90C,V34,V42B,HST,H16,ZYX,ENC"};
  std::string body;
  body.reserve(kLines * 80);
  uint32_t node = 0, net = 5000;
  for (uint32_t i = 1; i < kLines; ++i) {
    if (i % 20 == 0) {
      body += ";S A comment line of the list, as real lists carry between their nets\r\n";
      continue;
    }
    std::string line;
    if (i == 1) line = "Zone,2,Europe,Moscow,Zone_Coordinator,7-095-111-2233,9600,CM,IBN";
    else if (i % 997 == 1) line = "Region," + std::to_string(10 + i % 80) + ",Region,Place,Coordinator,7-1-2,9600,CM";
    else if (i % 97 == 1) line = "Host," + std::to_string(++net % 32767 + 1) + ",Net,Place,Host,7-095-1-2,9600,CM";
    else {
      const char* keyword = i % 3 == 0 ? "Down" : i % 11 == 0 ? "Pvt" : i % 13 == 0 ? "Hold" : i % 17 == 0 ? "Hub" : "";
      node = node % 32767 + 1;
      line = std::string(keyword) + "," + std::to_string(node) + ",Node_Number_" + std::to_string(i) +
             ",Moscow,Sysop_Name_" + std::to_string(i % 1000) + "," +
             (i % 11 == 0 ? "-Unpublished-" : "7-095-" + std::to_string(100 + i % 900) + "-" + std::to_string(1000 + i % 9000)) +
             ",33600," + kFlags[i % 7];
    }
    body += line + "\r\n";
  }
  return ";A FidoNet Nodelist for Friday, May 2, 2014 -- Day number 122 : " +
         formats::nodelist::CrcText(formats::Crc16(body)) + "\r\n" + body + "\x1A";
}

struct Setup {
  testing_support::TempDir dir;
  std::string nodelist = dir.File("NODELIST.122");
  std::string text = MakeNodelist();
  Setup() { perf::WriteFileReplacing(nodelist, text); }
};

void Command(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  if (listtool::RunTool(args, out, err) != 0) perf::Fail("the import: " + err.str());
}

// The nodelist read with one call and its CRC checked.
uint16_t ReadAndCheckNodelist(const std::string& path, std::string& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) perf::Fail("cannot open " + path);
  const ssize_t n = ::read(fd, buffer.data(), buffer.size());
  ::close(fd);
  if (n <= 0) perf::Fail("cannot read " + path);
  const std::string_view text(buffer.data(), static_cast<size_t>(n));
  const size_t body = text.find('\n') + 1;
  const uint16_t crc = formats::Crc16(text.substr(body, text.size() - body - 1));
  if (formats::nodelist::CrcText(crc) != text.substr(body - 7, 5)) perf::Fail("the limit's CRC does not match");
  return crc;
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
    benchmark::DoNotOptimize(ReadAndCheckNodelist(s.nodelist, buffer));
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
