// The cost of an export to each terminal program's dialing directory over a list of 32767
// BBSes, the whole command as a user runs it (the list read and checked, the entries made,
// the directory written beside OUT and renamed), beside its limit: reading and checking every
// record with the machine's fastest CRC-32, as many records a read call as the list tool's own
// reader takes (the one-call-a-record rule binds the viewer's access to the list, not the list
// tool), then one write of the same bytes, put in place as a user's file must be.
//
// --merge into a directory of the user's own: 32767 entries of other names than the list's (an
// export of another list, each name marked as the user's) with a few comments, to which the
// list's 32767 entries are added; and into a directory that already holds the export, every
// entry replaced. Its limit reads and checks the records as above, reads the user's file once,
// and makes one write of the merged bytes, put in place as above. What the command does beyond
// that is making the entries, reading the user's file as its format (for IcyTerm, TOML parsed
// by toml++), and checking the merged bytes by the format's rules as they are written, which
// the merge must do before the file takes the user's place; for IcyTerm that is toml++ again.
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

std::string Command(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  if (listtool::RunTool(args, out, err) != 0) {
    std::fprintf(stderr, "measurement failed: %s", err.str().c_str());
    std::exit(1);
  }
  return err.str();
}

// A format's comment line and the start of its every entry, where it has comments.
struct Comments {
  const char* format;
  const char* line;
  const char* entry;
};
constexpr Comments kComments[] = {
    {"syncterm", "; my own\n", "["}, {"qodem", "# my own\n", "[entry]"}, {"icyterm", "# my own\n", "[[addresses]]"}};

// The user's own directories, in dir as own.FORMAT: an export of 32767 other BBSes, each name
// given "My " in front (so that none is one of the generated list's), a comment before the
// first entry, one after it and one at the end.
void MakeOwnDirectories(const std::string& dir) {
  db::ListImage others = db::GenerateList(kRecords, 2, 2450144);
  for (db::BbsRecord& r : others.records) {
    r.Name.Set("My " + std::string(r.Name.View()));
    db::SealRecord(r);
  }
  const std::string list = dir + "/OWN.DAT";
  std::string reason;
  if (!platform::WriteFileWhole(list, db::ListBytes(others), reason)) perf::Fail("cannot write the list: " + reason);
  for (const char* format : kFormats) {
    const std::string path = dir + "/own." + format;
    Command({"export", format, list, path, "--force"});
    std::string bytes = testing_support::ReadFile(path);
    for (const Comments& c : kComments)
      if (c.format == std::string(format)) {
        const size_t first = bytes.find(c.entry), second = bytes.find(c.entry, first + 1);
        bytes.insert(second, c.line);
        bytes.insert(first, c.line);
        bytes += c.line;
      }
    testing_support::WriteFile(path, bytes);
  }
  std::remove(list.c_str());
}

enum class Into { kNothing, kOwn, kItself };  // an export, a merge into the user's own, over itself

// Each iteration runs the command, then its limits, so that both meet the same load of the
// machine; the time kept is the command's. A merge starts each time from the same user's file,
// put back before the command.
void Phonebook(benchmark::State& state, const char* format, Into into, bool crafted) {
  Setup& s = TheSetup();
  const std::string list = crafted ? TheCraftedSetup().list : s.list;
  const std::string out = s.dir.File(std::string(format) + ".out");
  std::string user;  // the user's file a merge starts from
  if (into == Into::kOwn) {
    static const bool made = (MakeOwnDirectories(s.dir.Path()), true);
    (void)made;
    user = testing_support::ReadFile(s.dir.File(std::string("own.") + format));
  } else if (into == Into::kItself) {
    Command({"export", format, list, out, "--force"});
    user = testing_support::ReadFile(out);
  }
  const std::string user_file = s.dir.File("user");
  testing_support::WriteFile(user_file, user);
  if (into != Into::kNothing) testing_support::WriteFile(out, user);
  const std::string said = Command({"export", format, list, out, into == Into::kNothing ? "--force" : "--merge"});
  if (into == Into::kOwn && said.find(" 0 replaced") == std::string::npos)
    perf::Fail("the user's own entries are not all kept: " + said);
  const std::string bytes = testing_support::ReadFile(out);  // the bytes the limit writes
  // The command, one write alone, and the limit: milliseconds over all iterations.
  double spent[3] = {0, 0, 0};
  for (auto _ : state) {
    if (into != Into::kNothing) {
      state.PauseTiming();
      testing_support::WriteFile(out, user);
      state.ResumeTiming();
    }
    perf::Clock::time_point at[4];
    at[0] = perf::Clock::now();
    Command({"export", format, list, out, into == Into::kNothing ? "--force" : "--merge"});
    at[1] = perf::Clock::now();
    perf::WriteFileReplacing(s.dir.File("limit.out"), bytes);
    at[2] = perf::Clock::now();
    perf::ReadAndCheckRecords(list, UINT32_MAX, db::ListReader::kPiece);
    if (into != Into::kNothing) {
      std::string existing, reason;
      platform::ReadWholeFile(user_file, existing, reason);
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
  state.counters["user_bytes"] = static_cast<double>(user.size());
}

}  // namespace

int main(int argc, char** argv) {
  // --make-own DIR: the user's own directories of the merges, for a measurement of its own.
  if (argc == 3 && std::string(argv[1]) == "--make-own") {
    MakeOwnDirectories(argv[2]);
    return 0;
  }
  const std::pair<Into, const char*> kinds[] = {
      {Into::kNothing, "export"}, {Into::kOwn, "merge"}, {Into::kItself, "merge-over-itself"}};
  for (const char* f : kFormats)
    for (const auto& [into, kind] : kinds)
      benchmark::RegisterBenchmark((std::string("Phonebook/") + f + "/" + kind).c_str(), Phonebook, f, into, false)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->MinTime(1.0);
  benchmark::RegisterBenchmark("Phonebook/syncterm/crafted-names", Phonebook, "syncterm", Into::kNothing, true)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(1.0);
  benchmark::Initialize(&argc, argv);
  TheSetup();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
