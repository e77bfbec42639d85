// Control of a player while it plays: what its window, the control strip and the desktop's
// media panels can ask of it, and the state they show.
#pragma once

#include <optional>
#include <string>

namespace orv {

enum class PlaybackStatus {
  kStopped,  // no player runs (or a start is still being prepared)
  kPlaying,
  kPaused,
};

// What the player reported last. Positions and lengths are in seconds.
struct PlaybackState {
  PlaybackStatus status = PlaybackStatus::kStopped;
  std::optional<double> position;  // unknown until the player has answered
  std::optional<double> length;    // unknown for a stream, or until the player has answered
  int volume = 100;                // 0..100
  bool muted = false;
  std::string media;  // what plays, as it was started (a path or an address)
  std::string title;  // what the user sees as its name (the file name of a path)
  bool operator==(const PlaybackState&) const = default;
};

// Commands to the running player. Each returns at once: a command is handed to the player
// without waiting for it, and one given while no player runs goes nowhere.
class PlayerCommands {
 public:
  virtual ~PlayerCommands() = default;
  virtual void SetPaused(bool paused) = 0;
  virtual void TogglePause() = 0;
  virtual void SeekBy(double seconds) = 0;  // relative to the position now
  virtual void SeekTo(double seconds) = 0;  // from the start of the medium
  virtual void SetVolume(int percent) = 0;  // 0..100
  virtual void SetMuted(bool muted) = 0;
};

// The playlist steps and the stop, as the main window carries them out; the desktop's media
// panels and the control strip both ask through this.
class PlaylistCommands {
 public:
  virtual ~PlaylistCommands() = default;
  virtual void Play() = 0;  // Start when nothing plays, else go on playing
  virtual void Stop() = 0;
  virtual void Next() = 0;
  virtual void Previous() = 0;
  virtual bool CanGoNext() const = 0;
  virtual bool CanGoPrevious() const = 0;
};

}  // namespace orv
