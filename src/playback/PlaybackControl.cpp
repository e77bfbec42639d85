/*
 * Carries a run from the start action to its end and decides what follows. A start takes its media
 * from the playlist or the input fields, and PlayMedia hands it to the player, whose callbacks
 * then update the window and the resume record. Exits and called-off starts meet in
 * AfterPlayerEnded, which picks the next row, a waiting start or the shutdown. playlist_mode_,
 * current_index_ and requested_row_ carry that choice across the player's end.
 */
#include "playback/PlaybackControl.h"

#include <utility>

#include "playback/ExecUnit.h"
#include "util/PathRules.h"
#include "util/Utils.h"

namespace orv {

void PlaybackControl::ActionStartExecute() {
  if (!view_.StartEnabled()) return;
  // A row requested during an earlier run must not steer the end of this one.
  requested_row_.reset();
  if (view_.PlaylistVisible() && view_.PlaylistCount() > 0) {
    playlist_mode_ = true;
    if (view_.PlaylistItemIndex() < 0) view_.SelectOnly(0);
    current_index_ = view_.PlaylistItemIndex();
    PlayPlaylistItem();
    return;
  }
  playlist_mode_ = false;
  if (view_.MediaTab() <= 0) {
    PlayMedia(view_.FileText(), view_.SubtitleText());
  } else {
    PlayMedia("dvd://" + view_.TitleText(), "");
  }
}

void PlaybackControl::PlayPlaylistItem() {
  if (current_index_ < 0 || current_index_ >= view_.PlaylistCount()) return;
  view_.SelectOnly(current_index_);
  const auto [media, second] = view_.PlaylistEntries(current_index_);
  // A row that cannot start leaves the window stopped.
  if (!PlayMedia(media, second)) EndRun();
}

bool PlaybackControl::PlayMedia(const std::string& media, const std::string& second) {
  if (media.empty() || player_ == nullptr) return false;
  PlayerStartSettings settings{view_.StartOptions(), {}, {}};
  const auto [width, height] = view_.ScreenPixels();
  settings.context = {playlist_mode_, view_.MediaTab(), width, height, kNativePathStyle};
  // A file played before picks up where it was left.
  last_start_at_ = resume_ != nullptr ? resume_->Starting(media, settings.options.resume_playback)
                                      : std::nullopt;
  settings.start_at = last_start_at_;
  if (const std::string refused = player_->Start(media, second, std::move(settings));
      !refused.empty()) {
    // Takes back the Starting call above; OnStartFailed and OnStartCalledOff do the same for a
    // start that fails later.
    if (resume_ != nullptr) resume_->CalledOff();
    view_.ShowError(refused);
    return false;
  }
  // The window shows the playing state while the start is made; Stop calls it off.
  start_pending_ = false;
  view_.SetPlaying(true);
  return true;
}

void PlaybackControl::OnPlayerStarting() {
  // With the errors-only setting the window waits for AfterPlayerEnded to see a failure code.
  if (view_.ShowResultWindow() && !view_.ShowResultOnErrorOnly()) view_.ShowOutputWindow();
}

void PlaybackControl::OnPlayerStarted(const std::string& command_text) {
  view_.ClearOutput();
  view_.AddOutputLine("commandline: \"" + command_text + '"');
}

void PlaybackControl::OnStartFailed(const std::string& message) {
  if (resume_ != nullptr) resume_->CalledOff();
  view_.ShowError(message);
  EndRun();
}

void PlaybackControl::EndRun() {
  playlist_mode_ = false;
  view_.SetPlaying(false);
}

void PlaybackControl::OnPlayerLines(std::vector<std::string> lines) {
  view_.AddPlayerLines(std::move(lines));
}

void PlaybackControl::OnPlaybackState(const PlaybackState& state) {
  if (resume_ != nullptr) resume_->Observe(state);
  view_.ShowPlaybackState(state);
}

void PlaybackControl::OnStartCalledOff() {
  if (resume_ != nullptr) resume_->CalledOff();
  // The stop code passes the failure test, so a playlist can still go on to a requested row.
  AfterPlayerEnded(kStoppedExitCode);
}

void PlaybackControl::ActionStopExecute(bool playing) {
  if (!playing) return;
  // Leaving playlist mode before the stop keeps the player's end from starting the next row;
  // PlayRowAfter leaves the mode on for exactly that purpose.
  playlist_mode_ = false;
  if (player_ != nullptr) player_->Stop();
}

void PlaybackControl::OnPlayerExited(int exit_code) {
  view_.AddOutputLine("...exited, code: " + std::to_string(exit_code));
  // Before the next row of a playlist starts and is followed in its place.
  if (resume_ != nullptr) {
    resume_->Ended(exit_code == kStoppedExitCode ? PlaybackEnd::kStopped : PlaybackEnd::kEnded,
                   exit_code);
  }
  AfterPlayerEnded(exit_code);
}

void PlaybackControl::AfterPlayerEnded(int exit_code) {
  // Taken out at once, so a request counts for one end only, even when that end is a failure.
  const std::optional<int> requested = std::exchange(requested_row_, std::nullopt);
  // Codes 0 and 255 go on below; another code, such as 1, starts no further row.
  if (exit_code != 0 && exit_code != kStoppedExitCode) {
    view_.SetPlaying(false);
    if (view_.ShowResultWindow() && view_.ShowResultOnErrorOnly()) view_.ShowOutputWindow();
    return;
  }
  if (playlist_mode_) {
    view_.DeselectAll();
    bool next = true;
    // The list may have shrunk since the request. A row past its end is ignored and the row after
    // the current one is tried: after row 2 of 3 the index returns to 0, which plays only with
    // Loop on.
    if (requested && *requested < view_.PlaylistCount()) {
      current_index_ = *requested;
    } else if (++current_index_ >= view_.PlaylistCount()) {
      current_index_ = 0;
      next = view_.Loop();
    }
    if (next) {
      PlayPlaylistItem();
      return;
    }
  }
  view_.SetPlaying(false);
  // The window must already show the stopped state, because ActionStartExecute returns at once
  // unless start is enabled.
  if (start_pending_) {
    ActionStartExecute();
    return;
  }
  if (view_.ShutdownAfterPlayback() && view_.RunShutdownCountdown(kCountdownSeconds)) {
    view_.ShutdownComputer();
    view_.CloseMainWindow();
  }
}

std::optional<int> PlaybackControl::RowAfter(int step) const {
  const int count = view_.PlaylistCount();
  // Start is enabled exactly while nothing plays, and a run that has ended has no next row.
  if (!playlist_mode_ || view_.StartEnabled() || count <= 0) return std::nullopt;
  // Steps add up while a stop is under way: from row 2, two steps forward request row 3 and then
  // row 4.
  const int row = requested_row_.value_or(current_index_) + step;
  if (row >= 0 && row < count) return row;
  if (!view_.Loop()) return std::nullopt;
  // The remainder of a negative number is negative in C++, so the count is added before the second
  // one: with 5 rows, -1 gives 4 and 5 gives 0.
  return (row % count + count) % count;
}

void PlaybackControl::PlayRowAfter(int step) {
  const std::optional<int> row = RowAfter(step);
  if (!row) return;
  // Stored before the stop, so that AfterPlayerEnded finds the row when the end is reported.
  requested_row_ = row;
  // The stop ends the row as a stop does; the end then plays the requested row.
  if (player_ != nullptr) player_->Stop();
}

void PlaybackControl::lbPlaylistDblClick() {
  const int index = view_.PlaylistItemIndex();
  if (index < 0 || index >= view_.PlaylistCount()) return;
  const auto [media, subtitle] = view_.PlaylistEntries(index);
  // A disc row leaves the media fields as they were.
  if (IsDvdMedia(media)) return;
  view_.SetMediaFields(media, subtitle);
}

}  // namespace orv
