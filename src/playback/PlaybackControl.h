// What Start plays and what follows when the player ends: the next playlist row, a repeat,
// the error view, a waiting start, or the shutdown countdown. The window implements the
// view; the decisions live here.
#pragma once

#include <optional>
#include <string>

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

  // Options read when the player ends.
  virtual bool Loop() const = 0;
  virtual bool ShutdownAfterPlayback() const = 0;
  virtual bool ShowResultWindow() const = 0;
  virtual bool ShowResultOnErrorOnly() const = 0;

  // Starts a player, or a start that finishes later (then OnStartFailed or
  // OnStartCalledOff may follow in place of the player's end); false when none started (the
  // reason has been shown).
  virtual bool PlayMedia(const std::string& media, const std::string& second) = 0;
  virtual void StopPlayer() = 0;
  virtual void SetPlaying(bool playing) = 0;
  virtual bool StartEnabled() const = 0;
  virtual void AddOutputLine(const std::string& line) = 0;
  virtual void ShowOutputWindow() = 0;
  virtual void SetMediaFields(const std::string& media, const std::string& subtitle) = 0;
  // Counts down modally; true when the count ran out, false when the user cancelled.
  virtual bool RunShutdownCountdown(int seconds) = 0;
  virtual void ShutdownComputer() = 0;
  virtual void CloseMainWindow() = 0;
};

class PlaybackControl {
 public:
  static constexpr int kCountdownSeconds = 30;

  explicit PlaybackControl(PlaybackView& view) : view_(view) {}

  void ActionStartExecute();
  void ActionStopExecute(bool playing);
  void PlayPlaylistItem();
  // The player has ended with `exit_code` (read as a signed 32-bit number).
  void OnPlayerExited(int exit_code);
  // A start under way could not start its player (the reason has been shown): the run ends.
  void OnStartFailed();
  // A start under way was stopped before its player ran: as after a stopped player, without
  // an exit line.
  void OnStartCalledOff();
  void lbPlaylistDblClick();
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
  void AfterPlayerEnded(int exit_code);
  std::optional<int> RowAfter(int step) const;
  void PlayRowAfter(int step);

  PlaybackView& view_;
  bool playlist_mode_ = false;
  bool start_pending_ = false;
  int current_index_ = 0;
  // The row a step asked for, played once the stopped row has ended.
  std::optional<int> requested_row_;
};

}  // namespace orv
