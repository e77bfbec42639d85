// What orv.ini keeps of the main window besides the options: where it stood and which
// playlist row was current, so that the next start shows them as they were left.
//
//   [Window]
//   Left=120
//   Top=80
//   PlaylistRow=3
//
// Older files have no such section: the window system then places the window and no row is
// current, as before; older versions leave the section alone.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/IniFile.h"

namespace orv {

inline constexpr std::string_view kWindowSection = "Window";

struct WindowPoint {
  int x = 0;
  int y = 0;
  bool operator==(const WindowPoint&) const = default;
};

struct ScreenArea {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct WindowState {
  std::optional<WindowPoint> position;  // the outer top left corner; nullopt: the system's
  int playlist_row = -1;                // -1: none
  bool operator==(const WindowState&) const = default;
};

// A position needs both its keys; a row that is no number, or below 0, is none.
WindowState LoadWindowState(const IniFile& settings);
void StoreWindowState(const WindowState& state, IniFile& settings);

// The height of a window's title strip that must lie on a screen for the window to be moved
// by it, and how much of its width.
inline constexpr int kGripHeight = 20;
inline constexpr int kGripWidth = 100;

// Whether a window of `width` placed at `position` can be seen and taken by its title: a
// part of its top strip (kGripWidth wide, or the whole width of a narrower window, and
// kGripHeight high) lies on one of `screens` (their usable areas). A position stored on a
// screen that is gone, or beyond a screen since made smaller, is not.
bool PositionOnScreen(WindowPoint position, int width, std::span<const ScreenArea> screens);

}  // namespace orv
