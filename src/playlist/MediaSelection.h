// How chosen and dropped files reach the main window: the media dialog's filter, the subtitle
// text of several files, the read-me file of a language, and the sorting of dropped files
// into subtitles, playlists and media. The window implements the view; the decisions live
// here.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "playlist/Playlist.h"
#include "util/PathRules.h"

namespace orv {

// Dropped files with these extensions are subtitles; playlist extensions make playlists;
// everything else is media.
inline constexpr std::string_view kSubtitleExtensions = ".SRT;.SUB;.TXT;.ZIP;.VOB";

enum class DroppedKind { kSubtitle, kPlaylist, kMedia };
DroppedKind SortDroppedFile(std::string_view name, PathStyle style = kNativePathStyle);

// The media dialog's filter: the language's template (`[OpenDialogs] 101`) with every "%l"
// replaced by the patterns of `file_types` (".avi;.mkv" gives "*.avi;*.mkv").
std::string MediaDialogFilter(std::string_view file_types);

// The subtitle text of several chosen files: their names joined by ",".
std::string JoinSubtitleFiles(const std::vector<std::string>& files);

// The read-me file to open for a language code (empty: the built-in Hungarian): the
// language's own in `program_folder` when it exists there, else the English one.
std::string ReadMeFile(std::string_view language, const std::string& program_folder,
                       const std::function<bool(const std::string&)>& exists);

// A point in the main window's client coordinates.
struct DropPoint {
  int x = 0;
  int y = 0;
};

class MediaSelectionView {
 public:
  virtual ~MediaSelectionView() = default;

  virtual bool PlaylistVisible() const = 0;
  virtual bool IsOverPlaylist(DropPoint point) const = 0;
  // The playlist row under a point; -1 below the last row or outside the rows.
  virtual int PlaylistRowAt(DropPoint point) const = 0;
  virtual void TogglePlaylistPanel() = 0;
  virtual void AddPlaylistItem(const std::string& media, const std::string& second) = 0;
  virtual void SetItemSubtitle(int row, const std::string& subtitle) = 0;
  // Loads a playlist file into the rows, reporting what goes wrong itself.
  virtual void LoadPlaylistFile(const std::string& file_name) = 0;
  // The media field's text alone.
  virtual void SetFileText(const std::string& name) = 0;
  virtual void SetSubtitleText(const std::string& text) = 0;
  // The media field becomes `name` with an empty subtitle, on the file tab.
  virtual void ChooseMediaFile(const std::string& name) = 0;
  virtual void BringToFront() = 0;
  virtual bool AutoStartDragDrop() const = 0;
  // The Start action (which does nothing while a player runs).
  virtual void Start() = 0;
  virtual void ShowError(const std::string& text) = 0;
};

class MediaSelection {
 public:
  explicit MediaSelection(MediaSelectionView& view) : view_(view) {}

  // Files dropped at `point`, in the order the desktop gives them.
  void OnDropFiles(const std::vector<std::string>& names, DropPoint point);
  // The files chosen in the media dialog, in the dialog's order (none: cancelled).
  void MediaFilesChosen(const std::vector<std::string>& files);

 private:
  // Adds a row unless a playlist file could not hold it; the refusal is kept for Report.
  void AddRow(const std::string& media, const std::string& second);
  void ReportRefusals();

  MediaSelectionView& view_;
  RefusedRows refused_;
};

}  // namespace orv
