// Memory: the peak resident size of the program on the list of 32767 records, up to its first
// complete frame, against the size of the list's names (what the list must keep: every other
// field is read from the file when it is needed). The same at the most records a list file can
// count, 65535: the program reads and checks every one of them and lists the first 32767, so
// the names it must keep are those 32767, and nothing more may grow with the file.
//
// The program runs in a fresh process of its own (this program started again with --child),
// so that nothing of the measurement, such as the generated list, is counted. The same run on
// a list of one record gives what the program needs whatever its list; the difference is what
// the list costs. The heap's peak is counted beside it.
#define PERF_DEFINE_HEAP_COUNTER
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <algorithm>
#include <cinttypes>
#include <map>
#include <memory>
#include <vector>

#include "perf_support.h"

namespace {

struct ChildFigures {
  int64_t peak_rss = -1;      // VmHWM at the first frame
  int64_t heap_peak = -1;     // heap bytes in use at their peak
  int64_t heap_in_use = -1;   // at the first frame
  uint64_t allocations = 0;
};

// In the child: the program up to its first key, then the figures on standard output.
int ChildMain(const std::string& program_path) {
  platform::HeadlessBackend backend;
  ChildFigures f;
  backend.OnReadKey([&] {
    f.peak_rss = perf::StatusBytes("VmHWM");
    f.heap_peak = perf::Heap().peak_bytes;
    f.heap_in_use = perf::Heap().bytes_in_use;
    f.allocations = perf::Heap().allocations;
  });
  if (perf::RunProgram(program_path) != -1) return 1;
  std::printf("%" PRId64 " %" PRId64 " %" PRId64 " %" PRIu64 "\n", f.peak_rss, f.heap_peak, f.heap_in_use,
              f.allocations);
  return 0;
}

ChildFigures RunChild(const std::string& program_path) {
  int fds[2];
  if (::pipe(fds) != 0) perf::Fail("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) perf::Fail("fork");
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execl("/proc/self/exe", "memory_bench", "--child", program_path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ChildFigures f;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(text.c_str(), "%" SCNd64 " %" SCNd64 " %" SCNd64 " %" SCNu64, &f.peak_rss, &f.heap_peak,
                  &f.heap_in_use, &f.allocations) != 4)
    perf::Fail("the measured program did not report");
  return f;
}

// The program on a list of `records` against the same program on a list of one record, which
// is what the program needs whatever its list (its fixed part).
void PeakResident(benchmark::State& state, uint32_t records) {
  static std::map<uint32_t, std::unique_ptr<perf::ProgramFolder>> folders;
  auto& full = folders[records];
  if (!full) full = std::make_unique<perf::ProgramFolder>(records);
  static perf::ProgramFolder one(1);
  // Five runs of each, one after the other: the resident size of a run moves by some 100 KB
  // from run to run (a quarter of the names), so each figure is the run of the median size.
  ChildFigures big, small;
  for (auto _ : state) {
    std::vector<ChildFigures> bigs, smalls;
    for (int i = 0; i < 5; ++i) {
      bigs.push_back(RunChild(full->ProgramPath()));
      smalls.push_back(RunChild(one.ProgramPath()));
    }
    const auto median = [](std::vector<ChildFigures>& runs) {
      std::sort(runs.begin(), runs.end(), [](const ChildFigures& a, const ChildFigures& b) { return a.peak_rss < b.peak_rss; });
      return runs[runs.size() / 2];
    };
    big = median(bigs);
    small = median(smalls);
  }
  const double names = static_cast<double>(full->NameBytes());
  const double list_rss = static_cast<double>(big.peak_rss - small.peak_rss);
  const double list_heap = static_cast<double>(big.heap_peak - small.heap_peak);
  state.counters["entries"] = full->Records();
  state.counters["listed"] = static_cast<double>(full->Names().size());
  state.counters["names_bytes"] = names;
  state.counters["peak_rss_bytes"] = static_cast<double>(big.peak_rss);
  state.counters["peak_rss_one_record_bytes"] = static_cast<double>(small.peak_rss);
  state.counters["list_rss_bytes"] = list_rss;
  state.counters["ratio"] = list_rss / names;
  state.counters["list_heap_peak_bytes"] = list_heap;
  state.counters["heap_ratio"] = list_heap / names;
  state.counters["list_heap_at_first_frame_bytes"] = static_cast<double>(big.heap_in_use - small.heap_in_use);
  state.counters["allocations_per_entry"] =
      static_cast<double>(big.allocations - small.allocations) / static_cast<double>(full->Records());
}
void BM_PeakResident(benchmark::State& state) { PeakResident(state, perf::kFullList); }
void BM_CapPeakResident(benchmark::State& state) { PeakResident(state, perf::kCapList); }
BENCHMARK(BM_PeakResident)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapPeakResident)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // --child PROGRAM: the measured run, started by the measurement itself (and by the script,
  // under strace, to count the program's system calls).
  if (argc == 3 && std::string(argv[1]) == "--child") return ChildMain(argv[2]);
  // --make-folder DIR COUNT: a program folder for such a run: the list and the settings.
  if (argc == 4 && std::string(argv[1]) == "--make-folder") {
    std::string dir = argv[2];
    if (dir.empty() || dir.back() != '/') dir += '/';
    perf::WriteProgramFiles(dir, static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
