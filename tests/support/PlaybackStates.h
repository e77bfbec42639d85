// The state a playing player reports, as tests feed it to whoever follows the playback.
#pragma once

#include <optional>
#include <string>

#include "playback/PlayerControl.h"

namespace orv::testing {

inline PlaybackState PlayingAt(const std::string& media, double position,
                               std::optional<double> length = 600) {
  PlaybackState state;
  state.status = PlaybackStatus::kPlaying;
  state.media = media;
  state.position = position;
  state.length = length;
  return state;
}

}  // namespace orv::testing
