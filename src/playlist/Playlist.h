// The playlist: rows of media with their subtitles, or DVD titles with the drive or folder
// they come from, with a selection flag per row and a current row. Every edit keeps each
// selection flag with its row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/PathRules.h"

namespace orv {

struct PlaylistItem {
  std::string MediaColumn;     // shown in the first column
  std::string SubtitleColumn;  // shown in the second column
  std::string MediaPath;       // a file path, a stream, or "dvd://" and a title number
  std::string SubtitlePath;    // subtitle path(s) joined by ","; for a DVD row its drive or folder

  bool operator==(const PlaylistItem&) const = default;
};

// A row of a media entry and a second entry, its columns shown the way of `style`.
PlaylistItem MakePlaylistItem(std::string media, std::string second, PathStyle style);

// Receives the changes of the rows, so that a view can follow them.
class PlaylistObserver {
 public:
  virtual ~PlaylistObserver() = default;
  virtual void BeginChange() = 0;  // bulk changes come between these two calls
  virtual void EndChange() = 0;
};

class Playlist {
 public:
  explicit Playlist(PathStyle style = kNativePathStyle) : style_(style) {}

  void SetObserver(PlaylistObserver* observer) { observer_ = observer; }

  int Count() const { return static_cast<int>(rows_.size()); }
  const PlaylistItem& Row(int index) const { return rows_[static_cast<size_t>(index)]; }
  const std::vector<PlaylistItem>& Rows() const { return rows_; }

  bool IsRowSelected(int index) const { return selected_[static_cast<size_t>(index)] != 0; }
  void SetRowSelected(int index, bool selected);
  void DeselectAll();
  int SelectedCount() const;
  int CurrentRow() const { return current_; }
  void SetCurrentRow(int index) { current_ = index; }

  // Appends a row made from a media entry and a second entry; nothing is checked.
  void AddPlaylistItem(const std::string& media, const std::string& second);
  // Appends many rows at once (loading a file); the entries are taken over.
  void AddPlaylistItems(std::vector<std::pair<std::string, std::string>> entries);
  // The same for rows made beforehand by MakePlaylistItem in `made_in`: their columns are
  // made again when this list shows paths another way.
  void AddRows(std::vector<PlaylistItem> rows, PathStyle made_in);
  void SetItemSubtitle(int row, const std::string& subtitle);
  void DeleteSelectedItems();
  void MoveSelectedUp();
  void MoveSelectedDown();
  void ExchangeRows(int a, int b);
  void ClearPlaylist();

 private:
  PlaylistItem MakeItem(std::string media, std::string second) const;
  void Begin();
  void End();

  PathStyle style_;
  std::vector<PlaylistItem> rows_;
  std::vector<uint8_t> selected_;
  int current_ = -1;
  PlaylistObserver* observer_ = nullptr;
};

// Whether every playlist format can hold the entry: a line break would end the entry early,
// and the other control characters (tab aside) make a file read as binary data.
bool FitsPlaylistFile(std::string_view entry);

// The one check for rows from outside (the add button, dialogs, drops, the command line and a
// second instance): the message that refuses a row whose entries a playlist file cannot
// hold, or empty when the row may be added.
std::string RefusedPlaylistEntry(const std::string& media, const std::string& second);

// The rows of one action from outside (a drop, a dialog, a hand-off), checked one by one and
// refused together: one message names every refused entry.
class RefusedRows {
 public:
  // True when the row may be added; otherwise its refusal is kept for the message.
  bool Admit(const std::string& media, const std::string& second);
  // The refusals kept so far, in one message (empty when none), and none kept after.
  std::string TakeMessage();

 private:
  std::vector<std::string> refusals_;
};

// A snapshot of which rows are selected, taken before rows move, so that a walk over the
// rows tests the selection as it was, not as the walk changes it.
class TListBoxSelection {
 public:
  explicit TListBoxSelection(const Playlist& list) : list_(list) { Capture(); }
  void Capture();
  bool IsSelected(int index) const;
  int SelectedCount() const { return static_cast<int>(indices_.size()); }

 private:
  const Playlist& list_;
  std::vector<int> indices_;  // ascending
};

}  // namespace orv
