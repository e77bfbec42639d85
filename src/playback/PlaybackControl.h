// What Start plays and what follows when the player ends: the next playlist row, a repeat,
// the error view, a waiting start, or the shutdown countdown. The control starts and stops
// the player and hears its reports; the window implements the view, which shows the state
// and does what only the window can. The decisions live here.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Options.h"
#include "playback/PlaybackResume.h"
#include "playback/PlayerSessionSink.h"
#include "playback/PlayerStart.h"

namespace orv {

class PlaybackView {
 public:
  virtual ~PlaybackView() = default;

  // The playlist as the window shows it.
  virtual bool PlaylistVisible() const = 0;
  virtual int PlaylistCount() const = 0;
  virtual int PlaylistItemIndex() const = 0;  // the current row, -1 for none
  virtual void SelectOnly(int index) = 0;     // deselects every row, then selects this one
  virtual void DeselectAll() = 0;
  // MediaPath and SubtitlePath of a row.
  virtual std::pair<std::string, std::string> PlaylistEntries(int index) const = 0;

  // The main window's choice.
  virtual int MediaTab() const = 0;
  virtual std::string FileText() const = 0;
  virtual std::string SubtitleText() const = 0;
  virtual std::string TitleText() const = 0;

  // What a start plays with: the window's controls stored into the options, and the
  // primary screen's size in pixels.
  virtual Options StartOptions() = 0;
  virtual std::pair<int, int> ScreenPixels() const = 0;

  // Options read when the player ends.
  virtual bool Loop() const = 0;
  virtual bool ShutdownAfterPlayback() const = 0;
  virtual bool ShowResultWindow() const = 0;
  virtual bool ShowResultOnErrorOnly() const = 0;

  virtual void SetPlaying(bool playing) = 0;
  virtual bool StartEnabled() const = 0;
  virtual void ShowError(const std::string& text) = 0;
  // The output window.
  virtual void ClearOutput() = 0;
  virtual void AddOutputLine(const std::string& line) = 0;
  // The player's lines; called on the player's reader thread.
  virtual void AddPlayerLines(std::vector<std::string> lines) = 0;
  virtual void ShowOutputWindow() = 0;
  virtual void ShowPlaybackState(const PlaybackState& state) = 0;
  virtual void SetMediaFields(const std::string& media, const std::string& subtitle) = 0;
  // Counts down modally; true when the count ran out, false when the user cancelled.
  virtual bool RunShutdownCountdown(int seconds) = 0;
  virtual void ShutdownComputer() = 0;
  virtual void CloseMainWindow() = 0;
};

class PlaybackControl : public PlayerSessionSink {
 public:
  static constexpr int kCountdownSeconds = 30;

  explicit PlaybackControl(PlaybackView& view, PlayerDriver* player = nullptr)
      : view_(view), player_(player) {}
  // The player the control starts; the player reports back to this control as its sink.
  void SetPlayer(PlayerDriver& player) { player_ = &player; }

  void ActionStartExecute();
  void ActionStopExecute(bool playing);
  void PlayPlaylistItem();
  void lbPlaylistDblClick();

  // The player's reports.
  void OnPlayerStarting() override;
  void OnPlayerStarted(const std::string& command_text) override;
  // A start under way could not start its player: the reason is shown and the run ends.
  void OnStartFailed(const std::string& message) override;
  // A start under way was stopped before its player ran: as after a stopped player, without
  // an exit line.
  void OnStartCalledOff() override;
  void OnPlayerLines(std::vector<std::string> lines) override;
  // The player has ended with `exit_code` (read as a signed 32-bit number).
  void OnPlayerExited(int exit_code) override;
  void OnPlaybackState(const PlaybackState& state) override;

  // The positions of the files played, which each start resumes from and each end keeps
  // up to date; none: every start begins at the start.
  void SetResume(PlaybackResume& resume) { resume_ = &resume; }
  // Where the last start was asked to begin (nullopt: from the start).
  std::optional<double> LastStartAt() const { return last_start_at_; }

  // In a playlist run: the row that plays stops, and the run goes on at the next (previous)
  // row. With Loop the first row follows the last and the last precedes the first; without
  // it there is nothing past either end.
  void PlayNextRow() { PlayRowAfter(1); }
  void PlayPreviousRow() { PlayRowAfter(-1); }
  bool HasNextRow() const { return RowAfter(1).has_value(); }
  bool HasPreviousRow() const { return RowAfter(-1).has_value(); }

  bool PlaylistMode() const { return playlist_mode_; }
  int CurrentIndex() const { return current_index_; }
  bool StartPending() const { return start_pending_; }
  void SetStartPending(bool pending) { start_pending_ = pending; }

 private:
  // Puts the window into the playing state while the command line is made and the player
  // started; false when no start is under way (the reason has been shown).
  bool PlayMedia(const std::string& media, const std::string& second);
  void AfterPlayerEnded(int exit_code);
  std::optional<int> RowAfter(int step) const;
  void PlayRowAfter(int step);
  void EndRun();

  PlaybackView& view_;
  PlayerDriver* player_;
  bool playlist_mode_ = false;
  bool start_pending_ = false;
  int current_index_ = 0;
  // The row a step asked for, played once the stopped row has ended.
  std::optional<int> requested_row_;
  PlaybackResume* resume_ = nullptr;
  std::optional<double> last_start_at_;
};

}  // namespace orv
