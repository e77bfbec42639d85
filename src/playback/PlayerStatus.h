// What a running player tells of its state, read from its answers to the questions a session
// asks it while it plays ("ANS_TIME_POSITION=12.3", "ANS_LENGTH=60.00", "ANS_pause=yes",
// "ANS_volume=50.000000", "ANS_mute=no"; "ANS_ERROR=..." for a question it could not answer).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "playback/PlayerControl.h"

namespace orv {

// The questions of a round, in the order they are asked (a round may leave some out): the
// pause comes first, and the position last, so its answer ends the round.
inline constexpr std::string_view kPlayerStateQuestions[] = {
    "pausing_keep_force get_property pause", "pausing_keep_force get_property volume",
    "pausing_keep_force get_property mute",  "pausing_keep_force get_time_length",
    "pausing_keep_force get_time_pos",
};

struct PlayerAnswer {
  enum class Kind { kPosition, kLength, kPaused, kVolume, kMuted };
  Kind kind = Kind::kPosition;
  double number = 0;  // position, length (seconds) or volume (0..100)
  bool flag = false;  // paused or muted
};

// One answer line; nothing for an error, a name we do not ask for, or a value that is not
// whole (garbage, a cut line, a number that is not finite).
std::optional<PlayerAnswer> ParsePlayerAnswer(std::string_view line);

// The state a session reports, from the answers and the pause commands it sent. The player
// answers in the order it was asked and toggles pause in that order too, so a pause answer
// tells the state as it was when asked; the toggles sent after that question are counted in.
class PlaybackStateTracker {
 public:
  // A new run of `media`: playing, nothing answered yet.
  void Begin(const std::string& media);
  // The player has ended.
  void End();
  // A pause toggle is on its way to the player.
  void PauseSent();
  // A pause question is on its way to the player (counted before it is written, so its
  // answer finds it), or was dropped after all.
  void PauseAsked();
  void PauseQuestionDropped();
  // Takes one answer in; true when it ends a round of questions (the position).
  bool See(const PlayerAnswer& answer);

  const PlaybackState& State() const { return state_; }
  bool Paused() const { return state_.status == PlaybackStatus::kPaused; }

 private:
  PlaybackState state_;
  uint64_t toggles_sent_ = 0;
  std::deque<uint64_t> asked_at_;  // the toggles sent when each open pause question went
};

}  // namespace orv
