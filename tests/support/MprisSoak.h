// The commands of the soak of the media panels' service: the i-th request a panel sends, and
// the command the player must receive for it, so the client and the test agree on the order.
#pragma once

#include <cstdint>
#include <string>

namespace orv::testing {

inline constexpr int kSoakCommands = 1000;

struct SoakCommand {
  enum Kind { kPlayPause, kSeek, kVolume } kind;
  std::int64_t seek_us = 0;  // kSeek
  double volume = 0;         // kVolume
  std::string expected;      // the player's command, as FakePlayerCommands writes it
};

inline SoakCommand SoakCommandAt(int i) {
  switch (i % 3) {
    case 0:
      return {SoakCommand::kPlayPause, 0, 0, "TogglePause"};
    case 1: {
      const int seconds = i % 7 - 3;
      return {SoakCommand::kSeek, seconds * 1'000'000LL, 0, "SeekBy " + std::to_string(seconds)};
    }
    default:
      return {SoakCommand::kVolume, 0, (i % 101) / 100.0, "SetVolume " + std::to_string(i % 101)};
  }
}

}  // namespace orv::testing
