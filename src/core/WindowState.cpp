/*
 * Reads and writes the window's place and playlist row in the INI store, and judges whether a
 * place can still be used. Loading takes a stored position as it is, whatever the screens. It
 * therefore has to pass PositionOnScreen before a window is put there.
 */
#include "core/WindowState.h"

#include <algorithm>

#include "util/Text.h"

namespace orv {

WindowState LoadWindowState(const IniFile& settings) {
  WindowState state;
  const auto number = [&](std::string_view key) -> std::optional<int> {
    const std::optional<std::string> text = settings.Value(kWindowSection, key);
    return text ? ParseInteger(*text) : std::nullopt;
  };
  const std::optional<int> left = number("Left");
  const std::optional<int> top = number("Top");
  if (left && top) state.position = WindowPoint{*left, *top};
  state.playlist_row = std::max(-1, number("PlaylistRow").value_or(-1));
  return state;
}

void StoreWindowState(const WindowState& state, IniFile& settings) {
  // Without a position the two keys are left alone, so one stored earlier stays.
  if (state.position) {
    settings.WriteInteger(kWindowSection, "Left", state.position->x);
    settings.WriteInteger(kWindowSection, "Top", state.position->y);
  }
  settings.WriteInteger(kWindowSection, "PlaylistRow", state.playlist_row);
}

bool PositionOnScreen(WindowPoint position, int width, std::span<const ScreenArea> screens) {
  // In 64 bits: a hand-edited position may lie near the ends of the int range.
  const long long grip_width = std::clamp(width, 1, kGripWidth);
  for (const ScreenArea& screen : screens) {
    const long long left = std::max<long long>(position.x, screen.left);
    const long long right = std::min<long long>(static_cast<long long>(position.x) + width,
                                                static_cast<long long>(screen.left) + screen.width);
    const long long top = std::max<long long>(position.y, screen.top);
    const long long bottom =
        std::min<long long>(static_cast<long long>(position.y) + kGripHeight,
                            static_cast<long long>(screen.top) + screen.height);
    // Both tests must hold on one screen; parts on two are not added up. On a 1920 by 1080 screen
    // at 0, 0, a window 800 wide at x 1850 shows 70 of the 100 needed and fails; at y -1 the strip
    // shows 19 of 20 and fails too.
    if (right - left >= grip_width && bottom - top >= kGripHeight) return true;
  }
  return false;
}

}  // namespace orv
