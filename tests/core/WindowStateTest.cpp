/*
 * Checks the window state kept in an INI file: what complete, partial and malformed keys load as,
 * and that a stored state loads back equal. A second test judges window positions against a list
 * of screen areas, using the window's width and the grip constants.
 */
#include "core/WindowState.h"

#include <climits>

#include <gtest/gtest.h>

namespace orv {
namespace {

// The text ends inside [Window], so callers pass bare key lines. The [Main] entry is there to show
// that storing leaves other sections alone.
IniFile Store(const std::string& window_section) {
  IniFile file;
  file.SetText("[Main]\r\nLanguage=enu\r\n[Window]\r\n" + window_section);
  return file;
}

TEST(WindowStateTest, KeysReadBackAndMissingOrBadOnesGiveTheOldBehaviour) {
  const struct {
    const char* what;
    std::string stored;
    // Left and Top count only as a pair: Left=10 alone gives no position, while PlaylistRow=0
    // beside it is still read. A row of -1 means none, and -7 is read as that.
    WindowState state;
  } cases[] = {
      {"all keys", "Left=-1200\r\nTop=40\r\nPlaylistRow=3\r\n", {WindowPoint{-1200, 40}, 3}},
      {"an older file", "", {std::nullopt, -1}},
      {"only one coordinate", "Left=10\r\nPlaylistRow=0\r\n", {std::nullopt, 0}},
      {"words", "Left=ten\r\nTop=20\r\nPlaylistRow=first\r\n", {std::nullopt, -1}},
      {"a row below none", "PlaylistRow=-7\r\n", {std::nullopt, -1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LoadWindowState(Store(c.stored)), c.state) << c.what;
  }

  const WindowState state{WindowPoint{-5, 7}, 12};
  // Begins with other coordinates and no PlaylistRow, so storing has to replace two keys and add a
  // third.
  IniFile file = Store("Left=1\r\nTop=2\r\n");
  StoreWindowState(state, file);
  EXPECT_EQ(LoadWindowState(file), state);
  EXPECT_EQ(file.Value("Main", "Language"), "enu");
}

TEST(WindowStateTest, APlaceCountsWhenTheTitleStripCanBeTakenOnSomeScreen) {
  // A screen of 1920 x 1080 with a panel at the top, and one to its left.
  const ScreenArea screens[] = {{0, 24, 1920, 1056}, {-1280, 0, 1280, 1024}};
  constexpr int kWidth = 473;
  const struct {
    const char* what;
    // The top left corner of the window. The rows at INT_MAX would overflow an int if the width of
    // 473 were simply added to them, so the check has to avoid that sum.
    WindowPoint position;
    bool on_screen;
  } cases[] = {
      {"in the middle", {700, 300}, true},
      {"on the left screen", {-900, 100}, true},
      {"across both screens", {-200, 300}, true},
      {"under the panel", {100, 10}, false},
      {"just below the panel", {100, 24}, true},
      {"far right, a grip's width left on the screen", {1920 - kGripWidth, 300}, true},
      {"far right, less than a grip's width", {1920 - kGripWidth + 1, 300}, false},
      {"title at the bottom edge", {100, 1080 - kGripHeight}, true},
      {"title below the bottom edge", {100, 1080 - kGripHeight + 1}, false},
      {"where a third screen was", {2500, 300}, false},
      {"far away", {-30000, -30000}, false},
      {"at the ends of the range", {INT_MAX, INT_MAX}, false},
      {"at the other end", {INT_MIN, INT_MIN}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PositionOnScreen(c.position, kWidth, screens), c.on_screen) << c.what;
  }
  // This position lies well inside the first screen above, so only the empty screen list makes it
  // fail.
  EXPECT_FALSE(PositionOnScreen({0, 100}, kWidth, {}));
  // A window narrower than a grip needs only its own width on the screen.
  EXPECT_TRUE(PositionOnScreen({1920 - 60, 300}, 60, screens));
}

}  // namespace
}  // namespace orv
