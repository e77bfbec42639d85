// What starting and stopping a player takes: the settings of a start, and the player that the
// playback decisions (PlaybackControl) drive. PlayerSession is that player; tests drive a
// stand-in.
#pragma once

#include <optional>
#include <string>

#include "core/Options.h"
#include "playback/CommandLine.h"

namespace orv {

// What a start needs besides the media.
struct PlayerStartSettings {
  Options options;
  CommandLineContext context;
  // Where playback begins, in seconds from the start of the medium: a file played before
  // picks up where it was left. Unset: from the start.
  std::optional<double> start_at;
};

// A player that starts one medium at a time and reports through a PlayerSessionSink.
class PlayerDriver {
 public:
  virtual ~PlayerDriver() = default;
  // Begins playing `media` (with `second`, its subtitle or DVD device). Returns the message
  // of a start refused at once, else "": then exactly one of OnStartFailed,
  // OnStartCalledOff and OnPlayerStarted follows, and after a started player its exit.
  virtual std::string Start(const std::string& media, const std::string& second,
                            PlayerStartSettings settings) = 0;
  // Stops the player, or calls the start under way off.
  virtual void Stop() = 0;
};

}  // namespace orv
