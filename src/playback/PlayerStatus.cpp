/*
 * Turns the player's answer lines into typed values and folds them into one playback state. A
 * session passes a line to ParsePlayerAnswer and hands what comes out to
 * PlaybackStateTracker::See. Pause needs more care than the rest, since a toggle may be sent
 * between a question and its answer: the tracker queues the toggle count of each open question and
 * matches answers to it oldest first. After End, answers are ignored until the next Begin.
 */
#include "playback/PlayerStatus.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "util/PathRules.h"
#include "util/Utils.h"

namespace orv {
namespace {

// The number has to fill the whole text, so "12.3x" is refused rather than read as 12.3. The
// finite check is needed because from_chars also accepts "inf" and "nan".
std::optional<double> WholeNumber(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<bool> Flag(std::string_view text) {
  if (text == "yes") return true;
  if (text == "no") return false;
  return std::nullopt;
}

}  // namespace

std::optional<PlayerAnswer> ParsePlayerAnswer(std::string_view line) {
  constexpr std::string_view kStart = "ANS_";
  if (!line.starts_with(kStart)) return std::nullopt;
  line.remove_prefix(kStart.size());
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view name = line.substr(0, equals);
  // Trailing blanks and carriage returns must go, because both value readers match the whole text.
  std::string_view value = line.substr(equals + 1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.remove_suffix(1);
  using Kind = PlayerAnswer::Kind;
  // The last column picks the reader: Flag for yes/no answers, WholeNumber for the others.
  // "ANS_ERROR=..." matches no row and so yields nothing.
  const struct {
    std::string_view name;
    Kind kind;
    bool flag;
  } kAnswers[] = {
      {"TIME_POSITION", Kind::kPosition, false},
      {"LENGTH", Kind::kLength, false},
      {"pause", Kind::kPaused, true},
      {"volume", Kind::kVolume, false},
      {"mute", Kind::kMuted, true},
  };
  for (const auto& known : kAnswers) {
    if (known.name != name) continue;
    PlayerAnswer answer;
    answer.kind = known.kind;
    if (known.flag) {
      const std::optional<bool> flag = Flag(value);
      if (!flag) return std::nullopt;
      answer.flag = *flag;
    } else {
      const std::optional<double> number = WholeNumber(value);
      if (!number) return std::nullopt;
      answer.number = *number;
    }
    return answer;
  }
  return std::nullopt;
}

// The queue is emptied too, or a question left open by the last run would be paired with the first
// pause answer of this one.
void PlaybackStateTracker::Begin(const std::string& media) {
  state_ = PlaybackState();
  state_.status = PlaybackStatus::kPlaying;
  state_.media = media;
  state_.title = IsUrl(media) || IsDvdMedia(media) ? media : std::string(FileNamePart(media));
  toggles_sent_ = 0;
  asked_at_.clear();
}

void PlaybackStateTracker::End() {
  state_.status = PlaybackStatus::kStopped;
  asked_at_.clear();
}

// The shown status flips at once, without waiting for the player to confirm it.
void PlaybackStateTracker::PauseSent() {
  ++toggles_sent_;
  if (state_.status == PlaybackStatus::kStopped) return;
  state_.status = Paused() ? PlaybackStatus::kPlaying : PlaybackStatus::kPaused;
}

void PlaybackStateTracker::PauseAsked() { asked_at_.push_back(toggles_sent_); }

// The dropped question is the newest one, so it leaves from the back; older ones still await their
// answers at the front.
void PlaybackStateTracker::PauseQuestionDropped() {
  if (!asked_at_.empty()) asked_at_.pop_back();
}

bool PlaybackStateTracker::See(const PlayerAnswer& answer) {
  if (state_.status == PlaybackStatus::kStopped) return false;
  switch (answer.kind) {
    case PlayerAnswer::Kind::kPosition:
      state_.position = std::max(answer.number, 0.0);
      return true;
    case PlayerAnswer::Kind::kLength:
      // A stream has no length: the player says 0.
      state_.length = answer.number > 0 ? std::optional<double>(answer.number) : std::nullopt;
      return false;
    case PlayerAnswer::Kind::kPaused: {
      bool paused = answer.flag;
      if (!asked_at_.empty()) {
        // An odd number of toggles since the question reverses the answer. Asked at count 3 with
        // the count now 4, "no" means paused by now; at 5 the two toggles cancel out.
        if ((toggles_sent_ - asked_at_.front()) % 2 == 1) paused = !paused;
        asked_at_.pop_front();
      }
      state_.status = paused ? PlaybackStatus::kPaused : PlaybackStatus::kPlaying;
      return false;
    }
    case PlayerAnswer::Kind::kVolume:
      state_.volume = static_cast<int>(std::lround(std::clamp(answer.number, 0.0, 100.0)));
      return false;
    case PlayerAnswer::Kind::kMuted:
      state_.muted = answer.flag;
      return false;
  }
  return false;
}

}  // namespace orv
