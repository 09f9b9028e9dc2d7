// A key in the list: the time from a key being handed to the program until its next frame is
// composed for the terminal (the moment the program waits for the following key), for Down,
// PgDn, End, a search letter and Tab, on lists of 30 and of 32767 entries. Every key re-reads
// and re-checks the highlighted record and redraws the list; the search is a scan from the
// first entry, and Tab reads and checks every record.
//
// The program runs once per measurement and the keys are pressed one after another on it;
// where a key can no longer act (Down on the last entry) an untimed key takes the list back.
// Tab is also set against reading and checking the whole file, the least that it must do.
#define PERF_DEFINE_HEAP_COUNTER
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "perf_support.h"
#include "platform/terminal_display.h"
#include "tui/list_box.h"

namespace {

using namespace tui::keys;

perf::ProgramFolder& Folder(uint32_t records) {
  static std::map<uint32_t, std::unique_ptr<perf::ProgramFolder>> folders;
  auto& f = folders[records];
  if (!f) f = std::make_unique<perf::ProgramFolder>(records);
  return *f;
}

// Letters as the search compares them: the folded first letter of each entry.
struct SearchLetters {
  uint8_t found_last = 0;  // the letter whose first entry stands furthest down the list
  int found_last_at = 0;
  uint8_t never = 0;       // a letter that starts no entry: the scan runs through all
};

SearchLetters PickLetters(const std::vector<std::string>& names) {
  std::map<uint8_t, int> first;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string s = tui::SkipToLetter(names[i]);
    if (!s.empty()) first.emplace(tui::FoldChar(static_cast<uint8_t>(s[0])), static_cast<int>(i) + 1);
  }
  SearchLetters l;
  for (const auto& [letter, at] : first)
    if (at > l.found_last_at) l = {letter, at, 0};
  std::vector<uint8_t> candidates;
  for (int c = 'A'; c <= 'Z'; ++c) candidates.push_back(static_cast<uint8_t>(c));
  for (int c = 0x80; c <= 0x9F; ++c) candidates.push_back(static_cast<uint8_t>(c));
  for (uint8_t c : candidates)
    if (!first.count(c)) {
      l.never = c;
      break;
    }
  if (l.never == 0 || l.found_last == 0) perf::Fail("no search letters for this list");
  return l;
}

// The next key to press, from where the list stands; `timed` false for a key that only takes
// the list back to where the measured key can act again.
struct Step {
  uint16_t key;
  bool timed;
};

enum class KeyKind { kDown, kPgDn, kEnd, kSearchFound, kSearchNone, kTab };

class Plan {
 public:
  Plan(KeyKind kind, int count, const SearchLetters& letters) : kind_(kind), count_(count), letters_(letters) {}

  Step Next() {
    const int page = 21;
    switch (kind_) {
      case KeyKind::kDown:
        if (current_ >= count_) return Go(Home, false, 1);
        return Go(Down, true, current_ + 1);
      case KeyKind::kPgDn:
        if (current_ >= count_) return Go(Home, false, 1);
        return Go(PgDn, true, std::min(current_ + page, count_));
      case KeyKind::kEnd:
        if (current_ == count_) return Go(Home, false, 1);
        return Go(End, true, count_);
      case KeyKind::kSearchFound:
        // The letter, then Del to empty the search text so that the next one searches anew.
        if (searched_) {
          searched_ = false;
          return {Del, false};
        }
        searched_ = true;
        return Go(letters_.found_last, true, letters_.found_last_at);
      case KeyKind::kSearchNone:
        // Nothing matches: the letter is dropped again, so every press scans the whole list.
        return {letters_.never, true};
      case KeyKind::kTab:
        return {Tab, true};
    }
    return {Esc, false};
  }

 private:
  Step Go(uint16_t key, bool timed, int current) {
    current_ = current;
    return {key, timed};
  }
  KeyKind kind_;
  int count_;
  SearchLetters letters_;
  int current_ = 1;
  bool searched_ = false;
};

void BM_Key(benchmark::State& state, KeyKind kind, uint32_t records) {
  perf::ProgramFolder& folder = Folder(records);
  const SearchLetters letters = PickLetters(folder.Names());
  Plan plan(kind, static_cast<int>(records), letters);
  platform::HeadlessBackend backend;
  platform::TerminalDisplay display;
  std::string frame;
  perf::ReadAndCheck limit;

  bool timed = false, finished = false;
  double keys_ms = 0;
  uint64_t frame_bytes = 0, bells_before = 0;
  perf::Clock::time_point start;
  backend.OnReadKey([&] {
    // The frame after the key, as the terminal is sent it, ends the key's time.
    frame.clear();
    display.Render(platform::Video(), frame);
    const auto now = perf::Clock::now();
    if (timed) {
      state.SetIterationTime(std::chrono::duration<double>(now - start).count());
      keys_ms += perf::Ms(now - start);
      frame_bytes += frame.size();
    }
    const Step step = plan.Next();
    if (step.timed && !state.KeepRunning()) {
      finished = true;
      return;  // no key left: the run ends here
    }
    timed = step.timed;
    backend.PushKey(step.key);
    start = perf::Clock::now();
  });
  bells_before = static_cast<uint64_t>(backend.Bells());
  if (perf::RunProgram(folder.ProgramPath()) != -1 || !finished) {
    state.SkipWithError("the program ended before the keys did");
    return;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["key_us"] = keys_ms * 1000.0 / n;
  state.counters["frame_bytes"] = static_cast<double>(frame_bytes) / n;
  state.counters["entries"] = records;
  if (kind == KeyKind::kSearchNone && static_cast<uint64_t>(backend.Bells()) - bells_before < static_cast<uint64_t>(state.iterations()))
    state.SkipWithError("the search letter matched an entry");
  if (kind == KeyKind::kTab) {
    // The least that Tab must do: read the file and check every record.
    double limit_ms = 0;
    const int rounds = 5;
    for (int i = 0; i < rounds; ++i) {
      const auto t0 = perf::Clock::now();
      limit.Run(folder.ListPath());
      limit_ms += perf::Ms(perf::Clock::now() - t0);
    }
    state.counters["limit_ms"] = limit_ms / rounds;
    state.counters["ratio"] = (keys_ms / n) / (limit_ms / rounds);
  }
}

const int kRegistered = [] {
  struct Named {
    const char* name;
    KeyKind kind;
  };
  const Named kinds[] = {{"Down", KeyKind::kDown},
                         {"PgDn", KeyKind::kPgDn},
                         {"End", KeyKind::kEnd},
                         {"SearchLetterFoundLast", KeyKind::kSearchFound},
                         {"SearchLetterNoMatch", KeyKind::kSearchNone},
                         {"Tab", KeyKind::kTab}};
  for (const Named& k : kinds) {
    for (uint32_t records : {perf::kSmallList, perf::kFullList}) {
      const std::string name = std::string("BM_Key/") + k.name + "/" + std::to_string(records);
      auto* b = benchmark::RegisterBenchmark(name.c_str(), BM_Key, k.kind, records);
      b->UseManualTime()->Unit(benchmark::kMicrosecond);
      if (k.kind == KeyKind::kTab && records == perf::kFullList) b->MinTime(2.0);
    }
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
