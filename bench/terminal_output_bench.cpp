// What the terminal is sent per key on a walk through the full list (Down 100 times, PgDn 10
// times, a search of three letters, F1 and Esc, Enter and a key), set against two bounds:
//
//   the minimum for the cells that changed: their glyphs in UTF-8, and one colour change per
//   change of attribute along what is sent (only the colours that change); before each run of
//   changed cells in a row the cheapest of an absolute move, a relative move (from where the
//   last run ended) or, between two runs of one row, the unchanged cells between them sent
//   again with the colours they need; and the cursor shown, moved or hidden where that changed;
//   a full repaint of the same frame.
//
// The terminal's frame differ runs over the video memory each time the program waits for a
// key, exactly as the terminal back end runs it. The goal is within 1.25 times the minimum.
// The time is the differ's own, per frame.
#define PERF_DEFINE_HEAP_COUNTER
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>

#include "perf_support.h"
#include "platform/cp866.h"
#include "platform/terminal_display.h"
#include "tui/list_box.h"

namespace {

using namespace tui::keys;
using platform::kScreenCols;
using platform::kScreenRows;

int Digits(int n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

// "ESC [ n X", the count left out where it is 1.
size_t Csi(int n) { return 3 + (n == 1 ? 0 : static_cast<size_t>(Digits(n))); }

// The cheapest update, frame by frame, of a terminal that shows the last frame.
class MinimumBytes {
 public:
  MinimumBytes() {
    for (int b = 0; b < 256; ++b) glyph_[b] = platform::GlyphUtf8(static_cast<uint8_t>(b)).size();
  }

  // The frame that the terminal shows to begin with, painted whole.
  void Start(const platform::VideoState& v) {
    std::copy(std::begin(v.cells), std::end(v.cells), shown_.begin());
    attr_ = v.cells[platform::kScreenBytes - 1];
    row_ = kScreenRows - 1;
    col_ = kScreenCols - 1;
    pending_ = true;
    cursor_shown_ = false;
    style_ = -1;
    Cursor(v);
  }

  // The bytes that bring the terminal from the last frame to this one.
  size_t Frame(const platform::VideoState& v) {
    size_t bytes = 0;
    for (int r = 0; r < kScreenRows; ++r) {
      int c = 0;
      bool after_run = false;  // the cursor stands just past a run of this row
      while (c < kScreenCols) {
        if (!Changed(v, r, c)) {
          ++c;
          continue;
        }
        const uint8_t first = v.cells[static_cast<size_t>((r * kScreenCols + c) * 2) + 1];
        const size_t move = Move(r, c) + (first != attr_ ? Sgr(attr_, first) : 0);
        bool resent = false;
        if (after_run && !pending_ && r == row_) {
          // Or the unchanged cells between the two runs sent again, with their colours.
          size_t again = 0;
          int attr = attr_;
          for (int g = col_; g < c; ++g) {
            const size_t at = static_cast<size_t>((r * kScreenCols + g) * 2);
            if (shown_[at + 1] != attr) again += Sgr(attr, shown_[at + 1]);
            attr = shown_[at + 1];
            again += glyph_[shown_[at]];
          }
          if (first != attr) again += Sgr(attr, first);
          if (again < move) {
            bytes += again - (first != attr ? Sgr(attr, first) : 0);
            attr_ = attr;
            resent = true;
          }
        }
        if (!resent) bytes += Move(r, c);
        for (; c < kScreenCols && Changed(v, r, c); ++c) {
          const size_t at = static_cast<size_t>((r * kScreenCols + c) * 2);
          const uint8_t attr = v.cells[at + 1];
          if (attr != attr_) bytes += Sgr(attr_, attr);
          attr_ = attr;
          bytes += glyph_[v.cells[at]];
          shown_[at] = v.cells[at];
          shown_[at + 1] = attr;
        }
        row_ = r;
        col_ = c < kScreenCols ? c : kScreenCols - 1;
        pending_ = c >= kScreenCols;
        after_run = true;
      }
    }
    return bytes + Cursor(v);
  }

 private:
  bool Changed(const platform::VideoState& v, int r, int c) const {
    const size_t at = static_cast<size_t>((r * kScreenCols + c) * 2);
    return v.cells[at] != shown_[at] || v.cells[at + 1] != shown_[at + 1];
  }

  // The shortest of: the absolute move; a move up or down (line feeds, or CSI A/B) and
  // right or left (CSI C, backspaces, or CSI D) from where the cursor stands; a carriage
  // return, then up or down and right. Only the absolute move and the carriage return are
  // sure from just past the last column.
  size_t Move(int r, int c) const {
    if (!pending_ && r == row_ && c == col_) return 0;
    size_t best = 3 + (r > 0 || c > 0 ? static_cast<size_t>(Digits(r + 1)) : 0) +
                  (c > 0 ? 1 + static_cast<size_t>(Digits(c + 1)) : 0);
    const int down = r - row_;
    const size_t vertical = down > 0 ? std::min(static_cast<size_t>(down), Csi(down)) : down < 0 ? Csi(-down) : 0;
    auto horizontal = [](int d) { return d > 0 ? Csi(d) : d < 0 ? std::min(static_cast<size_t>(-d), Csi(-d)) : 0; };
    if (!pending_) best = std::min(best, vertical + horizontal(c - col_));
    best = std::min(best, 1 + vertical + horizontal(c));
    return best;
  }

  // Only the colours that change: foreground, background, blink.
  static size_t Sgr(int from, int to) {
    const bool blink = (to & 0x80) != 0;
    if (from < 0) return 2 + 2 + 3 + 3 + (blink ? 2 : 0);  // ESC [ 0 ; fg ; bg [; 5] m
    size_t parts = 0, length = 0;
    if ((from & 0x0F) != (to & 0x0F)) ++parts, length += 2;
    if ((from & 0x70) != (to & 0x70)) ++parts, length += 2;
    if (((from & 0x80) != 0) != blink) ++parts, length += blink ? 1 : 2;
    return parts == 0 ? 0 : 3 + length + (parts - 1);
  }

  size_t Cursor(const platform::VideoState& v) {
    const bool visible = platform::CursorVisible(v.cursor_shape);
    size_t bytes = 0;
    if (visible) {
      bytes += Move(v.cursor_row - 1, v.cursor_col - 1);
      row_ = v.cursor_row - 1;
      col_ = v.cursor_col - 1;
      pending_ = false;
      const int style = platform::TerminalDisplay::CursorStyle(v.cursor_shape);
      if (style != style_) bytes += 5;  // ESC [ n SP q
      style_ = style;
      if (!cursor_shown_) bytes += 6;   // ESC [ ? 25 h
    } else if (cursor_shown_) {
      bytes += 6;
    }
    cursor_shown_ = visible;
    return bytes;
  }

  std::array<size_t, 256> glyph_{};
  std::array<uint8_t, platform::kScreenBytes> shown_{};
  int attr_ = -1;
  int row_ = 0, col_ = 0;
  bool pending_ = false;
  bool cursor_shown_ = false;
  int style_ = -1;
};

struct WalkKey {
  uint16_t key;
  int group;  // index into kGroups
};
const char* const kGroups[] = {"down", "pgdn", "search", "windows"};

// Three letters that start an entry well down the list, as typed.
std::vector<uint16_t> SearchKeys(const std::vector<std::string>& names) {
  auto is_letter = [](uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x80 && c <= 0xAF) || (c >= 0xE0 && c <= 0xF1);
  };
  for (size_t i = names.size() / 3; i < names.size(); ++i) {
    const std::string s = tui::SkipToLetter(names[i]);
    if (s.size() >= 3 && is_letter(static_cast<uint8_t>(s[0])) && is_letter(static_cast<uint8_t>(s[1])) &&
        is_letter(static_cast<uint8_t>(s[2])))
      return {static_cast<uint8_t>(s[0]), static_cast<uint8_t>(s[1]), static_cast<uint8_t>(s[2])};
  }
  perf::Fail("no entry to search for");
}

std::vector<WalkKey> Walk(const std::vector<std::string>& names) {
  std::vector<WalkKey> walk;
  for (int i = 0; i < 100; ++i) walk.push_back({Down, 0});
  for (int i = 0; i < 10; ++i) walk.push_back({PgDn, 1});
  for (uint16_t k : SearchKeys(names)) walk.push_back({k, 2});
  // Help and its Esc; the full information (Enter, the information key) and a key to close it.
  for (uint16_t k : {F1, Esc, Enter, static_cast<uint16_t>(0x3920)}) walk.push_back({k, 3});
  return walk;
}

void BM_TerminalOutputWalk(benchmark::State& state) {
  static perf::ProgramFolder folder(perf::kFullList);
  const std::vector<WalkKey> walk = Walk(folder.Names());
  platform::HeadlessBackend backend;

  size_t total_bytes = 0, total_minimum = 0, total_full = 0, first_frame = 0, keys = 0;
  size_t group_bytes[4] = {}, group_minimum[4] = {};
  double worst_ratio = 0;
  size_t unchanged_frame_bytes = 0;
  for (auto _ : state) {
    platform::TerminalDisplay display, full;
    MinimumBytes minimum;
    std::string out;
    size_t next = 0;
    double render_s = 0;
    total_bytes = total_minimum = total_full = keys = unchanged_frame_bytes = 0;
    std::fill(std::begin(group_bytes), std::end(group_bytes), 0);
    std::fill(std::begin(group_minimum), std::end(group_minimum), 0);
    worst_ratio = 0;
    backend.OnReadKey([&] {
      const platform::VideoState& v = platform::Video();
      out.clear();
      const auto t0 = perf::Clock::now();
      display.Render(v, out);
      render_s += std::chrono::duration<double>(perf::Clock::now() - t0).count();
      if (next == 0) {
        first_frame = out.size();
        minimum.Start(v);
      } else {
        const size_t least = minimum.Frame(v);
        std::string whole;
        full.Invalidate();
        full.Render(v, whole);
        const int g = walk[next - 1].group;
        total_bytes += out.size();
        total_minimum += least;
        total_full += whole.size();
        group_bytes[g] += out.size();
        group_minimum[g] += least;
        ++keys;
        if (least > 0) worst_ratio = std::max(worst_ratio, static_cast<double>(out.size()) / static_cast<double>(least));
        else unchanged_frame_bytes += out.size();
      }
      if (next < walk.size()) backend.PushKey(walk[next].key);
      ++next;
    });
    if (perf::RunProgram(folder.ProgramPath()) != -1 || next != walk.size() + 1) {
      state.SkipWithError("the walk did not run to its end");
      return;
    }
    state.SetIterationTime(render_s);
  }
  const double k = static_cast<double>(keys);
  state.counters["keys"] = k;
  state.counters["bytes_per_key"] = static_cast<double>(total_bytes) / k;
  state.counters["minimum_per_key"] = static_cast<double>(total_minimum) / k;
  state.counters["full_repaint_per_key"] = static_cast<double>(total_full) / k;
  state.counters["ratio"] = static_cast<double>(total_bytes) / static_cast<double>(total_minimum);
  state.counters["of_full_repaint"] = static_cast<double>(total_bytes) / static_cast<double>(total_full);
  state.counters["worst_key_ratio"] = worst_ratio;
  state.counters["unchanged_frame_bytes"] = static_cast<double>(unchanged_frame_bytes);
  state.counters["first_frame_bytes"] = static_cast<double>(first_frame);
  for (int g = 0; g < 4; ++g)
    state.counters[std::string("ratio_") + kGroups[g]] =
        static_cast<double>(group_bytes[g]) / static_cast<double>(std::max<size_t>(group_minimum[g], 1));
}
BENCHMARK(BM_TerminalOutputWalk)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
