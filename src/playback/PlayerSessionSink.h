// What a player session (PlayerSession.h) tells its window.
#pragma once

#include <string>
#include <vector>

#include "playback/PlayerControl.h"

namespace orv {

// What a session reports. Lines come on the player's reader thread; everything else on the
// window's thread.
class PlayerSessionSink {
 public:
  virtual ~PlayerSessionSink() = default;
  // The player is about to start.
  virtual void OnPlayerStarting() = 0;
  // The player runs with the arguments of `command_text`.
  virtual void OnPlayerStarted(const std::string& command_text) = 0;
  // The start could not start its player; `message` says why.
  virtual void OnStartFailed(const std::string& message) = 0;
  // A stop called the start off before its player ran.
  virtual void OnStartCalledOff() = 0;
  virtual void OnPlayerLines(std::vector<std::string> lines) = 0;
  virtual void OnPlayerExited(int exit_code) = 0;
  // What the running player reported of its state: status, position, length, volume. Comes
  // on the window's thread, at least four times a second while a player plays, and once
  // with kStopped after its exit.
  virtual void OnPlaybackState(const PlaybackState& /*state*/) {}
};

}  // namespace orv
