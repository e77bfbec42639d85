#include "playback/PlaybackControl.h"

#include "playback/ExecUnit.h"
#include "util/Utils.h"

namespace orv {

void PlaybackControl::ActionStartExecute() {
  if (!view_.StartEnabled()) return;
  if (view_.PlaylistVisible() && view_.PlaylistCount() > 0) {
    playlist_mode_ = true;
    if (view_.PlaylistItemIndex() < 0) view_.SelectOnly(0);
    current_index_ = view_.PlaylistItemIndex();
    PlayPlaylistItem();
    return;
  }
  playlist_mode_ = false;
  if (view_.MediaTab() <= 0) {
    view_.PlayMedia(view_.FileText(), view_.SubtitleText());
  } else {
    view_.PlayMedia("dvd://" + view_.TitleText(), "");
  }
}

void PlaybackControl::PlayPlaylistItem() {
  if (current_index_ < 0 || current_index_ >= view_.PlaylistCount()) return;
  view_.SelectOnly(current_index_);
  const auto [media, second] = view_.PlaylistEntries(current_index_);
  // A row that cannot start leaves the window stopped.
  if (!view_.PlayMedia(media, second)) OnStartFailed();
}

void PlaybackControl::OnStartFailed() {
  playlist_mode_ = false;
  view_.SetPlaying(false);
}

void PlaybackControl::OnStartCalledOff() { AfterPlayerEnded(kStoppedExitCode); }

void PlaybackControl::ActionStopExecute(bool playing) {
  if (!playing) return;
  playlist_mode_ = false;
  view_.StopPlayer();
}

void PlaybackControl::OnPlayerExited(int exit_code) {
  view_.AddOutputLine("...exited, code: " + std::to_string(exit_code));
  AfterPlayerEnded(exit_code);
}

void PlaybackControl::AfterPlayerEnded(int exit_code) {
  if (exit_code != 0 && exit_code != kStoppedExitCode) {
    view_.SetPlaying(false);
    if (view_.ShowResultWindow() && view_.ShowResultOnErrorOnly()) view_.ShowOutputWindow();
    return;
  }
  if (playlist_mode_) {
    view_.DeselectAll();
    ++current_index_;
    bool next = true;
    if (current_index_ >= view_.PlaylistCount()) {
      current_index_ = 0;
      next = view_.Loop();
    }
    if (next) {
      PlayPlaylistItem();
      return;
    }
  }
  view_.SetPlaying(false);
  if (start_pending_) {
    ActionStartExecute();
    return;
  }
  if (view_.ShutdownAfterPlayback() && view_.RunShutdownCountdown(kCountdownSeconds)) {
    view_.ShutdownComputer();
    view_.CloseMainWindow();
  }
}

void PlaybackControl::lbPlaylistDblClick() {
  const int index = view_.PlaylistItemIndex();
  if (index < 0 || index >= view_.PlaylistCount()) return;
  const auto [media, subtitle] = view_.PlaylistEntries(index);
  if (IsDvdMedia(media)) return;
  view_.SetMediaFields(media, subtitle);
}

}  // namespace orv
