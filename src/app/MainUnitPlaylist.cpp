// The main window's playlist actions: adding the current choice, deleting and moving rows,
// and loading and saving playlist files.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QShortcut>
#include <QTabBar>
#include <QTreeView>

#include <unistd.h>

#include "app/HistoryCombo.h"
#include "app/MainUnit.h"
#include "localization/ui/FileDialogSpec.h"
#include "localization/ui/Translation.h"
#include "playlist/ui/PlaylistModel.h"

namespace orv {

// Changes the playlist from the window's fields, actions and files. Additions, deletions, moves
// and loads go through EditPlaylist, which keeps the selection in the view and in playlist_ in
// step; saving only reads the list and skips it. ConnectActions ties the actions, the Delete key
// and the double click to these methods and to control_.
PlaylistFileOptions TORVMainForm::FileOptions() const { return {ORV_VERSION, kNativePathStyle}; }

// Deleting and moving act on the selection stored in playlist_, so it is fetched from the view
// first; otherwise they would hit rows selected earlier. The edit runs before this returns, which
// lets callers capture locals by reference.
void TORVMainForm::EditPlaylist(const std::function<void()>& edit) {
  PlaylistModel::SelectionFromView(*lbPlaylist, playlist_);
  edit();
  PlaylistModel::SelectionToView(playlist_, *lbPlaylist);
}

// The list's geometry is relative to its panel, so the panel's position is added to get window
// coordinates. Both edges count: a list at left 10 with width 100 takes x from 10 to 110.
bool TORVMainForm::IsOverPlaylist(const QPoint& point) const {
  const QPoint panel = panelPlaylist->pos();
  const QRect list = lbPlaylist->geometry();
  const int left = panel.x() + list.x();
  const int top = panel.y() + list.y();
  return point.x() >= left && point.x() <= left + list.width() && point.y() >= top &&
         point.y() <= top + list.height();
}

void TORVMainForm::ActionPlAddExecute() {
  const std::string file = ToBytes(comboFile->currentText());
  const std::string title = ToBytes(comboTitle->currentText());
  const std::string folder = ToBytes(comboDVDFolder->currentText());
  std::string media;
  std::string second;
  // The second value depends on the tab: subtitles for a file, the drive for a disc title, the
  // folder for a DVD folder.
  switch (tcMedia->currentIndex()) {
    case 0:
      if (file.empty()) return;
      media = file;
      second = ToBytes(comboSub->currentText());
      break;
    case 1:
      if (title.empty()) return;
      media = "dvd://" + title;
      second = options_.dvd_drive;
      break;
    default:
      if (title.empty() && folder.empty()) return;
      media = "dvd://" + title;
      second = folder;
      break;
  }
  // Checked before the panel is opened or the list touched, so a refused entry changes neither.
  if (const std::string refused = RefusedPlaylistEntry(media, second); !refused.empty()) {
    ShowErrorBox(FromBytes(refused));
    return;
  }
  if (!playlist_visible_) TogglePlaylistPanel();
  EditPlaylist([&] { playlist_.AddPlaylistItem(media, second); });
}

void TORVMainForm::LoadPlaylistFile(const std::string& file_name) {
  std::string error;
  // The error is only stored during the edit and reported once the view has its selection back.
  EditPlaylist([&] { error = LoadPlaylist(playlist_, file_name, FileOptions()); });
  ReportError(error);
}

// An empty result means nothing was chosen; the remembered folders then stay as they were and the
// callers do nothing.
QString TORVMainForm::ChoosePlaylistFile(FileDialogSpec* dialog) {
  const QString name = dialog->Execute(this);
  // Both playlist dialogs open where either was last used.
  if (!name.isEmpty()) OpenPlDialog->folder = SavePlDialog->folder = dialog->folder;
  return name;
}

void TORVMainForm::SavePlaylistAs(bool relative) {
  const QString name = ChoosePlaylistFile(SavePlDialog);
  if (!name.isEmpty()) ReportError(SavePlaylist(playlist_, ToBytes(name), relative, FileOptions()));
}

void TORVMainForm::ConnectActions() {
  connect(ActionStart, &QAction::triggered, this, [this] { control_.ActionStartExecute(); });
  // playing_ is read when the action fires, not when it is connected, because the lambda captures
  // the window.
  connect(ActionStop, &QAction::triggered, this, [this] { control_.ActionStopExecute(playing_); });
  connect(ActionPlAdd, &QAction::triggered, this, [this] { ActionPlAddExecute(); });
  connect(ActionPlDel, &QAction::triggered, this,
          [this] { EditPlaylist([this] { playlist_.DeleteSelectedItems(); }); });
  connect(ActionPlUp, &QAction::triggered, this,
          [this] { EditPlaylist([this] { playlist_.MoveSelectedUp(); }); });
  connect(ActionPlDown, &QAction::triggered, this,
          [this] { EditPlaylist([this] { playlist_.MoveSelectedDown(); }); });
  connect(ActionPlClear, &QAction::triggered, this,
          [this] { EditPlaylist([this] { playlist_.ClearPlaylist(); }); });
  connect(ActionPlLoad, &QAction::triggered, this, [this] {
    const QString name = ChoosePlaylistFile(OpenPlDialog);
    if (!name.isEmpty()) LoadPlaylistFile(ToBytes(name));
  });
  connect(ActionPlSave, &QAction::triggered, this, [this] { SavePlaylistAs(false); });
  connect(ActionPlSaveRelative, &QAction::triggered, this, [this] { SavePlaylistAs(true); });
  auto* remove = new QShortcut(QKeySequence::Delete, lbPlaylist);
  // Limits the key to the list's own focus; with the default window-wide context, Delete could
  // remove rows while a text field is being edited.
  remove->setContext(Qt::WidgetShortcut);
  connect(remove, &QShortcut::activated, this,
          [this] { EditPlaylist([this] { playlist_.DeleteSelectedItems(); }); });
  connect(lbPlaylist, &QTreeView::doubleClicked, this, [this] { control_.lbPlaylistDblClick(); });
}

}  // namespace orv
