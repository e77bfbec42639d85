/*
 * Turns the player's reported seconds into time texts, relative seeks and slider values; a missing
 * or non-finite time counts as unknown. The slider takes its handle from the held value first,
 * then from a sought position, then from the last report. Grab begins a hold, Drag moves it, and
 * Release turns it into the sought position, which later reports clear.
 */
#include "playback/PlaybackPosition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orv {
namespace {

bool Known(std::optional<double> seconds) { return seconds && std::isfinite(*seconds); }

}  // namespace

std::string TimeText(std::optional<double> seconds) {
  if (!Known(seconds)) return "--:--";
  // Far beyond any medium, and within what the counts below hold.
  const auto whole = static_cast<long long>(std::clamp(*seconds, 0.0, 1e12));
  const long long hours = whole / 3600;
  const int minutes = static_cast<int>(whole / 60 % 60);
  const int rest = static_cast<int>(whole % 60);
  char text[32];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%lld:%02d:%02d", hours, minutes, rest);
  } else {
    std::snprintf(text, sizeof text, "%d:%02d", minutes, rest);
  }
  return text;
}

std::optional<double> StepSeek(std::optional<double> position, std::optional<double> length,
                               double step) {
  if (!std::isfinite(step) || step == 0) return std::nullopt;
  if (!Known(position)) return step;
  double target = *position + step;
  // At 95 of 100 seconds a step of 10 is cut to 5. At 101 of 100 the target becomes 100, and the
  // clamp on the move below turns -1 into 0, so nothing is sought.
  if (Known(length) && *length > 0) target = std::min(target, *length);
  target = std::max(target, 0.0);
  // A report may lie a little past the length: a step forward never goes back, nor a step
  // back forward.
  const double move =
      step > 0 ? std::max(target - *position, 0.0) : std::min(target - *position, 0.0);
  if (move == 0) return std::nullopt;
  return move;
}

void PositionSlider::Report(std::optional<double> position, std::optional<double> length) {
  position_ = Known(position) ? position : std::nullopt;
  length_ = Known(length) ? length : std::nullopt;
  if (!sought_) return;
  ++reports_since_seek_;
  const bool arrived = position_ && std::abs(*position_ - *sought_) <= kArrivalMargin;
  // The count ends the wait when no report comes near the target, as after a seek that was not
  // carried out; without it the handle would stay on the sought position.
  if (arrived || reports_since_seek_ >= kReportsAfterSeek) sought_.reset();
}

void PositionSlider::Grab(int value) {
  if (Seekable()) held_ = std::clamp(value, 0, kSteps);
}

void PositionSlider::Drag(int value) {
  if (held_) held_ = std::clamp(value, 0, kSteps);
}

std::optional<double> PositionSlider::Release() {
  if (!held_) return std::nullopt;
  const int value = *held_;
  held_.reset();
  // A report during the hold may have taken the length away, and PositionAt reads it unchecked.
  if (!Seekable()) return std::nullopt;
  sought_ = PositionAt(value);
  reports_since_seek_ = 0;
  return sought_;
}

bool PositionSlider::Seekable() const { return length_ && *length_ > 0; }

int PositionSlider::Value() const {
  if (held_) return *held_;
  const std::optional<double> shown = ShownPosition();
  if (!Seekable() || !shown) return 0;
  const double share = std::clamp(*shown / *length_, 0.0, 1.0);
  return static_cast<int>(std::lround(share * kSteps));
}

std::optional<double> PositionSlider::ShownPosition() const {
  if (held_ && Seekable()) return PositionAt(*held_);
  if (sought_) return sought_;
  return position_;
}

// Needs a known length. With 120 seconds, value 5000 gives 60.
double PositionSlider::PositionAt(int value) const { return *length_ * value / kSteps; }

}  // namespace orv
