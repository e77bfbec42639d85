/*
 * Translates between the player's reported state and the desktop's media interface, in both
 * directions. Update stores each report and compares a fresh Properties snapshot with told_, the
 * last one announced, so only differences are named. Requests are checked against the same stored
 * state and passed on as player or playlist commands. They leave state_ alone, so their effect
 * shows once the player reports it through Update.
 */
#include "playback/MprisPlayer.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace orv {
namespace {

const char* StatusName(PlaybackStatus status) {
  switch (status) {
    case PlaybackStatus::kPlaying:
      return "Playing";
    case PlaybackStatus::kPaused:
      return "Paused";
    case PlaybackStatus::kStopped:
      break;
  }
  return "Stopped";
}

// "scheme://...", the scheme as RFC 3986 writes one.
bool HasScheme(const std::string& text) {
  const size_t at = text.find("://");
  if (at == std::string::npos || at == 0) return false;
  return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

}  // namespace

std::int64_t ToMicroseconds(double seconds) {
  if (!std::isfinite(seconds)) return 0;
  // The clamp keeps the product within 1e18, which fits 64 bits; rounding a larger value would
  // have no defined result.
  return std::llround(std::clamp(seconds, -1e12, 1e12) * 1e6);
}

double ToSeconds(std::int64_t microseconds) { return static_cast<double>(microseconds) / 1e6; }

double VolumeFraction(int percent, bool muted) {
  return muted ? 0.0 : std::clamp(percent, 0, 100) / 100.0;
}

std::optional<int> VolumePercent(double fraction) {
  // NaN has to go first, since clamp would let it through to lround. Infinities are clamped to 0
  // or 100, and 0.567 becomes 57.
  if (std::isnan(fraction)) return std::nullopt;
  return static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 100));
}

std::string MediaUrl(const std::string& media) {
  if (HasScheme(media)) return media;
  // A file URI needs an absolute path, so a relative one gives an empty address.
  if (media.empty() || media[0] != '/') return "";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (const char c : media) {
    // A plain char may be negative, which isalnum does not accept and which would index kHex out
    // of range. The UTF-8 bytes C3 A9 become "%C3%A9", a space "%20".
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      url += c;
    } else {
      url += '%';
      url += kHex[byte >> 4];
      url += kHex[byte & 15];
    }
  }
  return url;
}

// told_ is declared last, so the members that Properties reads are already set up when it runs
// here. This first snapshot is what the first Update is compared with.
MprisPlayer::MprisPlayer(PlayerCommands& player, PlaylistCommands& playlist)
    : player_(player), playlist_(playlist), told_(Properties()) {}

MprisPlayer::Changes MprisPlayer::Update(const PlaybackState& state, double now) {
  Changes changes;
  // IsJump compares with the previous report, so it must run before state_ and state_time_ are
  // replaced. It is true only when the new position is known, which allows the dereference.
  if (IsJump(state, now)) changes.seeked_us = ToMicroseconds(*state.position);
  // Repeated reports of one medium keep its track id; the same medium coming back after an empty
  // one gets a new id.
  if (state.media != state_.media && !state.media.empty()) ++track_number_;
  state_ = state;
  state_time_ = now;

  const MprisPlayerProperties properties = Properties();
  const auto note = [&](bool differs, const char* name) {
    if (differs) changes.properties.emplace_back(name);
  };
  note(properties.playback_status != told_.playback_status, "PlaybackStatus");
  // The bus carries these four values as one property, so a change in one of them announces the
  // whole metadata.
  note(properties.track_id != told_.track_id || properties.length_us != told_.length_us ||
           properties.title != told_.title || properties.url != told_.url,
       "Metadata");
  note(properties.volume != told_.volume, "Volume");
  note(properties.can_go_next != told_.can_go_next, "CanGoNext");
  note(properties.can_go_previous != told_.can_go_previous, "CanGoPrevious");
  note(properties.can_pause != told_.can_pause, "CanPause");
  note(properties.can_seek != told_.can_seek, "CanSeek");
  told_ = properties;
  return changes;
}

bool MprisPlayer::IsJump(const PlaybackState& state, double now) const {
  // A new medium starts where it starts, and an unknown position jumps nowhere.
  if (state.media != state_.media || !state.position || !state_.position) return false;
  if (state.status == PlaybackStatus::kStopped || !PlayerRuns()) return false;
  // Between two reports the player went on for at most the time that passed (less when it
  // paused in between).
  const double passed = std::max(0.0, now - state_time_);
  // With position 10 stored and one second passed, 8.5 to 12.5 counts as normal play; 13 or 8 is a
  // jump.
  return *state.position < *state_.position - kSeekTolerance ||
         *state.position > *state_.position + passed + kSeekTolerance;
}

MprisPlayerProperties MprisPlayer::Properties() const {
  MprisPlayerProperties properties;
  properties.playback_status = StatusName(state_.status);
  // Without a medium the metadata keeps its defaults, so the track id stays kMprisNoTrack and the
  // length unset.
  if (!state_.media.empty()) {
    properties.track_id = "/io/github/orvane/Orvane/Track/" + std::to_string(track_number_);
    if (state_.length) properties.length_us = ToMicroseconds(*state_.length);
    properties.title = state_.title;
    properties.url = MediaUrl(state_.media);
  }
  properties.volume = VolumeFraction(state_.volume, state_.muted);
  // The playlist is asked afresh on each call, but a change there is announced only at the next
  // Update.
  properties.can_go_next = playlist_.CanGoNext();
  properties.can_go_previous = playlist_.CanGoPrevious();
  properties.can_pause = PlayerRuns();
  // A stream of no known length takes no seeks.
  properties.can_seek = PlayerRuns() && state_.length.has_value() && *state_.length > 0;
  return properties;
}

std::int64_t MprisPlayer::PositionUs() const {
  return state_.position ? ToMicroseconds(*state_.position) : 0;
}

void MprisPlayer::PlayPause() {
  if (PlayerRuns()) {
    player_.TogglePause();
  } else {
    playlist_.Play();
  }
}

void MprisPlayer::Play() { playlist_.Play(); }

void MprisPlayer::Pause() {
  // SetPaused, unlike the toggle in PlayPause, cannot resume a paused player.
  if (state_.status == PlaybackStatus::kPlaying) player_.SetPaused(true);
}

void MprisPlayer::Stop() { playlist_.Stop(); }

void MprisPlayer::Next() {
  if (playlist_.CanGoNext()) playlist_.Next();
}

void MprisPlayer::Previous() {
  if (playlist_.CanGoPrevious()) playlist_.Previous();
}

void MprisPlayer::Seek(std::int64_t offset_us) {
  if (Properties().can_seek) player_.SeekBy(ToSeconds(offset_us));
}

void MprisPlayer::SetPosition(const std::string& track_id, std::int64_t position_us) {
  // One snapshot serves all the checks, so id and length belong to the same state. A position
  // equal to the length still passes: 60000000 in a 60-second track.
  const MprisPlayerProperties properties = Properties();
  // A request made for a track that has gone since, or a place outside this one, is stale.
  if (!properties.can_seek || track_id != properties.track_id || position_us < 0 ||
      position_us > *properties.length_us) {
    return;
  }
  player_.SeekTo(ToSeconds(position_us));
}

void MprisPlayer::SetVolume(double fraction) {
  const std::optional<int> percent = VolumePercent(fraction);
  if (!percent) return;
  // The level is set before a mute is lifted, so sound returns at the new volume. A fraction of
  // 0.004 rounds to 0 and leaves the mute on.
  player_.SetVolume(*percent);
  // Turning the volume up is meant to be heard.
  if (state_.muted && *percent > 0) player_.SetMuted(false);
}

}  // namespace orv
