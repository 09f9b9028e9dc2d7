// A long random walk over the main screen: every command of the list (help, the conversion
// menu and each writer, the full information window, the dial key, the working-now marks,
// marking, moving, typing and Backspace) in random order, over the sample list and over a list
// of 32767 BBSes. After every key the main loop reads, the saved-screen stack is back at its
// depth, Current and Top are in range, the current record is the one under the cursor, and the
// memory in use does not grow from the 1000th key at the main loop on (the memory check needs
// malloc's own books, so the sanitizer build does without it).
//
// ZALVOR_WALK_KEYS sets the keys per list (a quick walk by default; scripts/long-walk.sh walks
// 100 000), ZALVOR_WALK_SEED the seed.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/key_dispatch.h"
#include "db/list_format.h"
#include "db/list_generator.h"
#include "db/list_reader.h"
#include "platform/headless.h"
#include "platform/keyboard_buffer.h"
#include "platform/machine.h"
#include "platform/plain_file.h"
#include "support/test_support.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "viewer/bbs_list.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZALVOR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZALVOR_UNDER_ASAN 1
#endif
#endif

namespace {

using namespace tui::keys;
using testing_support::TempDir;

long EnvNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

size_t LiveHeapBytes() {
#if defined(ZALVOR_UNDER_ASAN)
  return 0;  // the sanitizer's allocator keeps its own books; its leak check stands in
#else
  return mallinfo2().uordblks;
#endif
}

// The walk's keys in groups: each group starts at the main loop and, when it is done, leaves
// the program back there (help closed, the menu left, the information window closed).
class Walk {
 public:
  explicit Walk(uint32_t seed) : rng_(seed) {}

  void Generate(size_t count) {
    while (keys_.size() < count) Group();
  }
  const std::vector<uint16_t>& Keys() const { return keys_; }
  // Whether the key at this index is read by the main loop.
  bool AtMain(size_t index) const { return index < main_.size() && main_[index]; }
  size_t Exports() const { return exports_; }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  void Main(uint16_t k) {
    keys_.push_back(k);
    main_.push_back(true);
  }
  void Inner(uint16_t k) {
    keys_.push_back(k);
    main_.push_back(false);
  }
  uint16_t Letter() {
    static const uint16_t letters[] = {0x1E61, 0x3042, 0x2E63, 0x1F53, 0x1454, 0x3146,
                                       0x1265, 0x1F73, 0x21A0, 0x20A2, 0x15AD, 0x2E91,
                                       0x3192, 0x1C8F, 0x0231, 0x3920};
    return letters[Pick(16)];
  }

  void Group() {
    static const uint16_t moves[] = {Up, Down, PgUp, PgDn, Home, End, Left, Right};
    const int roll = Pick(1000);
    if (roll < 300) {
      Main(moves[Pick(8)]);
    } else if (roll < 470) {
      Main(Letter());  // search by typing
    } else if (roll < 540) {
      Main(Backspace);
    } else if (roll < 560) {
      Main(Del);
    } else if (roll < 640) {
      static const uint16_t marks[] = {Ins, KeypadPlus, KeypadMinus, KeypadStar};
      Main(marks[Pick(4)]);
    } else if (roll < 645) {
      Main(Tab);  // the working-now marks select every record
    } else if (roll < 700) {
      Main(Enter);  // the information hot key: the full information window takes one key
      Inner(Pick(2) ? Esc : Letter());
    } else if (roll < 740) {
      Main(CtrlEnter);  // the dial key, under a policy that never dials
    } else if (roll < 770) {
      Main(F1);  // help closes only on Enter or Esc
      for (int i = Pick(3); i > 0; --i) Inner(moves[Pick(8)]);
      Inner(Pick(2) ? Esc : Enter);
    } else if (roll < 800) {
      Main(F2);  // the conversion menu: moved in, marked, searched, left with Esc
      for (int i = Pick(4); i > 0; --i)
        Inner(Pick(3) ? moves[Pick(6)] : (Pick(2) ? Ins : Letter()));
      Inner(Esc);
    } else if (roll < 802) {
      Main(F2);  // a writer, under its default name (Esc at the prompt) in the current folder
      Inner(Home);
      for (int i = Pick(6); i > 0; --i) Inner(Down);
      Inner(Enter);
      Inner(Esc);
      ++exports_;
    } else {
      static const uint16_t others[] = {F3, F4, F5, 0x2C00, 0x1E01, 0x0F00, 0x4C00, 0x0000};
      Main(others[Pick(8)]);
    }
  }

  std::mt19937 rng_;
  std::vector<uint16_t> keys_;
  std::vector<bool> main_;
  size_t exports_ = 0;
};

class RandomWalkTest : public ::testing::Test {
 protected:
  RandomWalkTest() : sample_(testing_support::BuildDir() + "/RODO_ZEV.DAT") {
    char cwd[4096];
    old_cwd_ = ::getcwd(cwd, sizeof cwd) ? cwd : "/";
    EXPECT_EQ(::chdir(work_.Path().c_str()), 0);  // the exports land here
    platform::TheMachine().Reset();
  }
  ~RandomWalkTest() override {
    platform::TheMachine().Reset();
    EXPECT_EQ(::chdir(old_cwd_.c_str()), 0);
  }

  // The main screen as start-up builds it, over the list at path, browsed with the walk.
  void WalkOver(const std::string& list_path, long quick_keys) {
    const auto keys = static_cast<size_t>(EnvNumber("ZALVOR_WALK_KEYS", quick_keys));
    const auto seed = static_cast<uint32_t>(EnvNumber("ZALVOR_WALK_SEED", 1996));
    Walk walk(seed);
    walk.Generate(keys);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(walk.Keys().size()) +
                 " keys");

    app::ProgramState state;
    ASSERT_TRUE(state.Database.Open(list_path));
    testing_support::WriteFile(work_.File("zalvor.CFG"), std::string(176, '\0'));
    ASSERT_EQ(state.SettingsFile.Open(work_.File("zalvor.CFG")), 0);
    state.SettingsFile.LoadConfig(state.Settings);
    state.Settings.ListCurrent.Set(1);
    state.Settings.ListTop.Set(1);
    state.Settings.DialPrefix.Set("ATDP");
    state.Settings.DialSuffix.Set("|");
    state.Settings.DialPolicy = 0;  // the dial key does nothing
    state.Settings.InfoKey.Set(Enter);
    state.Settings.DialKey.Set(CtrlEnter);

    tui::FillScreen(0xB1, 0x1F);
    viewer::BuildBbsList(state.BbsList, state.Database);
    tui::DrawWindow(33, 2, 79, 24, "", tui::SharedWindowStyle());
    viewer::DrawInfoLabels();
    const int depth = tui::ScreenStackDepth();
    const int16_t count = state.BbsList.Count();
    const int rows = state.BbsList.Y2 - state.BbsList.Y1 - 1;

    for (uint16_t k : walk.Keys()) backend_.PushKey(k);
    backend_.PushKey(Esc);
    // The memory in use is taken once the first kSettleKeys keys at the main loop have let
    // its buffers settle, and compared with it at every main-loop key after them.
    constexpr size_t kSettleKeys = 1000;
    const bool heap_known = LiveHeapBytes() > 0;
    size_t main_keys = 0, failures = 0, heap_settled = 0, heap_peak_after = 0, heap_checked = 0;
    state.BbsList.SetKeyCallback([&](uint16_t key, int16_t current, int16_t top) {
      const size_t index = static_cast<size_t>(backend_.KeysRead()) - 1;
      const bool ok = (index >= walk.Keys().size() || walk.AtMain(index)) &&
                      tui::ScreenStackDepth() == depth && current >= 1 && current <= count &&
                      top >= 1 && top <= current && current - top < rows &&
                      state.Database.CurrentNumber == current;
      if (!ok && failures++ < 5)
        ADD_FAILURE() << "key " << index << " (" << std::hex << key << std::dec << "): depth "
                      << tui::ScreenStackDepth() << ", current " << current << ", top " << top
                      << ", record " << state.Database.CurrentNumber;
      ++main_keys;
      if (heap_known && main_keys == kSettleKeys) heap_settled = LiveHeapBytes();
      if (heap_known && main_keys > kSettleKeys) {
        heap_peak_after = std::max(heap_peak_after, LiveHeapBytes());
        ++heap_checked;
      }
      return app::ShellKeyHandler(state, key, current, top);
    });
    state.BbsList.SetDrawCallback(
        [&](int16_t current) { viewer::DrawInfoPane(state.Database, current); });
    state.BbsList.Browse(1, 1);

    EXPECT_EQ(backend_.KeysLeft(), 0u) << "the walk ended before its last key";
    EXPECT_EQ(tui::ScreenStackDepth(), depth);
    EXPECT_TRUE(platform::Keyboard().Characters().empty());
    EXPECT_GT(walk.Exports(), 0u);
    if (heap_known) {
      // Flat: a few buffers may settle in the first keys, but nothing grows with the walk.
      EXPECT_GT(heap_checked, 0u) << "the walk is too short for the memory check";
      EXPECT_LT(heap_peak_after, heap_settled + 512 * 1024)
          << "in use after " << kSettleKeys << " main-loop keys: " << heap_settled
          << ", peak over the next " << heap_checked << ": " << heap_peak_after;
    }
    RecordProperty("keys", static_cast<int>(walk.Keys().size()));
    std::printf("walk: %zu keys (%zu at the main loop, %zu exports) over %d BBSes; ",
                walk.Keys().size(), main_keys, walk.Exports(), count);
    if (heap_known)
      std::printf(
          "heap in use %zu after main-loop key %zu, at most %zu over main-loop keys %zu to %zu\n",
          heap_settled, kSettleKeys, heap_peak_after, kSettleKeys + 1, kSettleKeys + heap_checked);
    else
      std::printf("memory not checked (the sanitizer's allocator)\n");
    state.SettingsFile.Close();
  }

  std::string sample_;  // taken before the current folder changes
  platform::HeadlessBackend backend_;
  TempDir work_;
  std::string old_cwd_;
};

TEST_F(RandomWalkTest, SampleList) { WalkOver(sample_, 12000); }

TEST_F(RandomWalkTest, ListOf32767) {
  std::string error;
  const std::string path = work_.File("big.dat");
  ASSERT_TRUE(
      platform::WriteFileWhole(path, db::ListBytes(db::GenerateList(32767, 42, 2450144)), error))
      << error;
  WalkOver(path, 5000);
}

}  // namespace
