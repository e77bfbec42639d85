/*
 * Follows one playback from Starting through Observe to Ended, and turns its last reported
 * position into a stored or a forgotten one. The followed media is also the switch: while there is
 * none, reports are ignored and Ended leaves the store alone.
 */
#include "playback/PlaybackResume.h"

#include <algorithm>

#include "playback/ResumePositions.h"
#include "util/Utils.h"

namespace orv {

bool IsResumable(std::string_view media) {
  return !media.empty() && !IsUrl(media) && !IsDvdMedia(media);
}

std::optional<double> ResumeStartAt(std::optional<double> kept) {
  // A kept 65 starts at 60; a kept 5 starts from the beginning.
  if (!kept || *kept <= kResumeLeadSeconds) return std::nullopt;
  return *kept - kResumeLeadSeconds;
}

ResumeVerdict JudgeEnd(PlaybackEnd end, int exit_code, std::optional<double> position,
                       std::optional<double> length) {
  if (!position) return {};
  const bool ended_normally = end == PlaybackEnd::kEnded && exit_code == 0;
  // A length of 0 is no length: some players report it for what they cannot measure.
  const bool at_end =
      length && *length > 0 ? *position >= *length - kResumeEndMarginSeconds : ended_normally;
  if (at_end || *position <= kResumeLeadSeconds) return {ResumeAction::kForget};
  return {ResumeAction::kRemember, *position};
}

std::optional<double> PlaybackResume::Starting(const std::string& media, bool enabled) {
  // Cleared before the early return, so that a start that is not followed leaves nothing of the
  // previous file behind.
  position_.reset();
  length_.reset();
  media_.reset();
  if (!enabled || !IsResumable(media)) return std::nullopt;
  media_ = media;
  return ResumeStartAt(RecallPosition(folders_, media));
}

void PlaybackResume::Observe(const PlaybackState& state) {
  if (!media_ || state.status == PlaybackStatus::kStopped) return;
  if (!state.media.empty() && state.media != *media_) return;
  // A report without a position or length keeps the earlier value, so the end is judged by the
  // last one known.
  if (state.position) position_ = std::max(0.0, *state.position);
  if (state.length) length_ = state.length;
}

bool PlaybackResume::Ended(PlaybackEnd end, int exit_code) {
  if (!media_) return true;
  const std::string media = std::move(*media_);
  // Moving the string out leaves the optional engaged; only the reset ends the following, so a
  // second Ended changes nothing.
  media_.reset();
  const ResumeVerdict verdict = JudgeEnd(end, exit_code, position_, length_);
  switch (verdict.action) {
    case ResumeAction::kLeave:
      return true;
    case ResumeAction::kRemember:
      return KeepPosition(folders_, media, verdict.position);
    case ResumeAction::kForget:
      return ForgetPosition(folders_, media);
  }
  return true;
}

}  // namespace orv
