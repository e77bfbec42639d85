/*
 * Sorts files dropped on the window or picked in the media dialog and turns each into calls on the
 * view, which holds the visible state. Dropped names go through SortDroppedFile, and new rows pass
 * through AddRow, which holds back names a playlist file cannot store. Those refusals gather in
 * refused_ until ReportRefusals shows them together, so both entry points call it after their last
 * row. The free functions build texts and names for the dialogs and the read-me file.
 */
#include "playlist/MediaSelection.h"

#include "localization/Langunit.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistFiles.h"
#include "util/Text.h"
#include "util/Utils.h"

namespace orv {

// The subtitle list is asked first, so "film.vob" gives ".VOB" and counts as a subtitle, not as
// media.
DroppedKind SortDroppedFile(std::string_view name, PathStyle style) {
  const std::string extension = AsciiUpper(FileExtension(name, style));
  if (IsInList(extension, kSubtitleExtensions)) return DroppedKind::kSubtitle;
  if (IsInList(extension, kPlaylistExtensions)) return DroppedKind::kPlaylist;
  return DroppedKind::kMedia;
}

std::string MediaDialogFilter(std::string_view file_types) {
  // By way of "?", so that a "?" already in the list (a stored list may hold one) becomes a
  // pattern start as well.
  std::string patterns(file_types);
  ReplaceAll(patterns, ".", "?");
  ReplaceAll(patterns, "?", "*.");
  std::string filter = LangText("OpenDialogs", "101", "Film fileok|%l|Minden file|*.*");
  ReplaceAll(filter, "%l", patterns);
  return filter;
}

std::string JoinSubtitleFiles(const std::vector<std::string>& files) {
  std::string joined;
  for (const std::string& file : files) {
    if (!joined.empty()) joined += ',';
    joined += file;
  }
  return joined;
}

// The folder is joined as it stands, so it must end with its delimiter. The English name is
// returned without asking `exists`.
std::string ReadMeFile(std::string_view language, const std::string& program_folder,
                       const std::function<bool(const std::string&)>& exists) {
  const std::string code = language.empty() ? std::string("hun") : std::string(language);
  const std::string own = program_folder + "orv_" + code + ".txt";
  return exists(own) ? own : program_folder + "orv_enu.txt";
}

void MediaSelection::AddRow(const std::string& media, const std::string& second) {
  if (refused_.Admit(media, second)) view_.AddPlaylistItem(media, second);
}

void MediaSelection::ReportRefusals() {
  if (const std::string text = refused_.TakeMessage(); !text.empty()) view_.ShowError(text);
}

void MediaSelection::OnDropFiles(const std::vector<std::string>& names, DropPoint point) {
  const size_t count = names.size();
  bool auto_start = false;
  for (size_t i = 0; i < count; ++i) {
    const std::string& name = names[i];
    // Asked again for each file, since an earlier one in the same drop may have opened the
    // playlist panel.
    const bool over_playlist = view_.PlaylistVisible() && view_.IsOverPlaylist(point);
    switch (SortDroppedFile(name)) {
      case DroppedKind::kSubtitle:
        if (!over_playlist) {
          view_.SetSubtitleText(name);
        } else if (const int row = view_.PlaylistRowAt(point); row >= 0) {
          // Only the subtitle is new here; the empty media entry passes the check.
          if (refused_.Admit({}, name)) view_.SetItemSubtitle(row, name);
        }
        break;
      case DroppedKind::kPlaylist:
        view_.LoadPlaylistFile(name);
        if (!view_.PlaylistVisible()) view_.TogglePlaylistPanel();
        auto_start = true;
        break;
      case DroppedKind::kMedia:
        // Media dropped onto the shown playlist only extend it; elsewhere they are played.
        auto_start = !over_playlist;
        if (over_playlist) {
          AddRow(name, "");
          break;
        }
        // Only the first name of the drop can fill the media field. With several names each media
        // file becomes a row too, so "a.avi" dropped with "a.srt" is both chosen and listed.
        if (i == 0) view_.ChooseMediaFile(name);
        if (count > 1) {
          if (!view_.PlaylistVisible()) view_.TogglePlaylistPanel();
          AddRow(name, "");
        }
        break;
    }
    view_.BringToFront();
  }
  ReportRefusals();
  // A subtitle leaves auto_start alone; the last playlist or media file decides it.
  if (auto_start && view_.AutoStartDragDrop()) view_.Start();
}

void MediaSelection::MediaFilesChosen(const std::vector<std::string>& files) {
  if (files.empty()) return;
  // A playlist file stands for itself: whatever was chosen with it is left out.
  if (IsPlaylistFile(files.front())) {
    view_.LoadPlaylistFile(files.front());
    if (!view_.PlaylistVisible()) view_.TogglePlaylistPanel();
    return;
  }
  view_.SetFileText(files.front());
  // A single file stays in the media field; of several, the first is added as a row as well.
  if (files.size() > 1) {
    for (const std::string& file : files) AddRow(file, "");
  }
  ReportRefusals();
}

}  // namespace orv
