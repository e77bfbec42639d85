// What the desktop's media panels and media keys (MPRIS 2 on the session bus) see of the
// player, worked out from the state it reports, and how their requests become commands. The
// bus itself is platform/qt/MprisService's business.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "playback/PlayerControl.h"

namespace orv {

// The track id of "nothing is playing".
inline constexpr char kMprisNoTrack[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// The properties of the Player interface that change as the player plays (Position aside:
// the panels ask for it, they are never told of it).
struct MprisPlayerProperties {
  std::string playback_status = "Stopped";  // "Playing", "Paused" or "Stopped"
  // The metadata.
  std::string track_id = kMprisNoTrack;  // a D-Bus object path
  std::optional<std::int64_t> length_us;
  std::string title;
  std::string url;  // empty while nothing plays
  double volume = 1.0;
  bool can_go_next = false;
  bool can_go_previous = false;
  bool can_pause = false;
  bool can_seek = false;
  bool operator==(const MprisPlayerProperties&) const = default;
};

// The bus counts time in microseconds, the player in seconds.
std::int64_t ToMicroseconds(double seconds);
double ToSeconds(std::int64_t microseconds);
// The bus's volume runs from 0 to 1; a muted player is heard at 0.
double VolumeFraction(int percent, bool muted);
// A volume from the bus as a percentage, kept within 0..100; nothing for a value that is no
// number.
std::optional<int> VolumePercent(double fraction);
// The address of what plays, as the panels take it: a path becomes a file URI (percent-encoded
// as RFC 3986 says), an address stays as it is.
std::string MediaUrl(const std::string& media);

class MprisPlayer {
 public:
  // A jump of more than this many seconds against the time that passed is a seek; smaller
  // ones are the jitter of the reports.
  static constexpr double kSeekTolerance = 1.5;

  struct Changes {
    // The names of the properties whose values differ from those told before.
    std::vector<std::string> properties;
    // Set when the position jumped: where to, for the Seeked signal.
    std::optional<std::int64_t> seeked_us;
  };

  MprisPlayer(PlayerCommands& player, PlaylistCommands& playlist);

  // Takes the state the player reported at `now` (seconds on a steady clock) and says what
  // the panels must be told.
  Changes Update(const PlaybackState& state, double now);
  MprisPlayerProperties Properties() const;
  std::int64_t PositionUs() const;  // 0 while unknown
  const PlaybackState& State() const { return state_; }

  // The panels' requests; one that does not fit the state goes nowhere, as the interface
  // wants.
  void PlayPause();
  void Play();
  void Pause();
  void Stop();
  void Next();
  void Previous();
  void Seek(std::int64_t offset_us);
  void SetPosition(const std::string& track_id, std::int64_t position_us);
  void SetVolume(double fraction);

 private:
  bool PlayerRuns() const { return state_.status != PlaybackStatus::kStopped; }
  bool IsJump(const PlaybackState& state, double now) const;

  PlayerCommands& player_;
  PlaylistCommands& playlist_;
  PlaybackState state_;
  double state_time_ = 0;
  int track_number_ = 0;  // counts the media played, for their track ids
  MprisPlayerProperties told_;
};

}  // namespace orv
