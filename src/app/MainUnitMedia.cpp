// The main window's media choosers (media and subtitle dialogs, the DVD folder picker, the
// read-me) and the files dropped onto it; what becomes of the chosen and dropped files is
// the media selection's decision.
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTreeView>
#include <QUrl>

#include <filesystem>

#include "app/HistoryCombo.h"
#include "app/MainUnit.h"
#include "localization/Langunit.h"
#include "localization/ui/FileDialogSpec.h"
#include "platform/Desktop.h"
#include "util/Utils.h"
#include "util/ui/Bytes.h"

namespace orv {
namespace {

// The local files among dropped URLs, as bytes; links to anywhere else are left out.
std::vector<std::string> DroppedFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files.push_back(LocalFileBytes(url));
  }
  return files;
}

bool IsDragEvent(const QEvent& event) {
  return event.type() == QEvent::DragEnter || event.type() == QEvent::DragMove ||
         event.type() == QEvent::Drop;
}

// The folder of the file a box names, for a dialog to open in; empty for a stream or a DVD
// title, and for a name without a folder.
QString FolderOfNamedFile(const QString& text) {
  const std::string file = ToBytes(text);
  if (file.empty() || IsUrl(file) || IsDvdMedia(file)) return {};
  return FromBytes(FolderPart(file));
}

}  // namespace

void TORVMainForm::ConnectMediaChoosers() {
  connect(ActionBrowseFile, &QAction::triggered, this, [this] { ActionBrowseFileExecute(); });
  connect(ActionBrowseSub, &QAction::triggered, this, [this] { ActionBrowseSubExecute(); });
  connect(btnSelDVDFolder, &QPushButton::clicked, this, [this] { btnSelDVDFolderClick(); });
  connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
}

void TORVMainForm::ActionBrowseFileExecute() {
  OpenDialog->filter = FromBytes(MediaDialogFilter(options_.file_types));
  media_selection_.MediaFilesChosen(
      OpenDialog->ExecuteFiles(this, FolderOfNamedFile(comboFile->currentText())));
}

void TORVMainForm::ActionBrowseSubExecute() {
  // Beside the chosen subtitle, else beside the media file.
  QString folder = FolderOfNamedFile(comboSub->currentText());
  if (folder.isEmpty()) folder = FolderOfNamedFile(comboFile->currentText());
  const std::vector<std::string> files = OpenSubDialog->ExecuteFiles(this, folder);
  if (!files.empty()) comboSub->setEditText(FromBytes(JoinSubtitleFiles(files)));
}

void TORVMainForm::btnSelDVDFolderClick() {
  std::string folder = ToBytes(comboDVDFolder->currentText());
  const QString title = FromBytes(
      LangText("Main", "900", "Válaszd ki a mappát, amiben a VIDEO_TS almappa található!"));
  if (BrowseForFolder(this, title, folder)) comboDVDFolder->setEditText(FromBytes(folder));
}

void TORVMainForm::btnHelpClick() {
  const std::string read_me =
      ReadMeFile(Languages().CurrentLanguage(), environment_.folders.program_folder,
                 [](const std::string& path) {
                   std::error_code ignored;
                   return std::filesystem::is_regular_file(path, ignored);
                 });
  if (environment_.desktop != nullptr) environment_.desktop->OpenFile(read_me);
}

void TORVMainForm::AcceptDroppedFiles() {
  setAcceptDrops(true);
  // Fields take dropped text themselves; dropped files are the window's wherever they land.
  for (QWidget* child : findChildren<QWidget*>()) {
    if (child->acceptDrops()) child->installEventFilter(this);
  }
}

bool TORVMainForm::eventFilter(QObject* watched, QEvent* event) {
  auto* child = qobject_cast<QWidget*>(watched);
  if (child == nullptr || !IsDragEvent(*event)) return QWidget::eventFilter(watched, event);
  auto* drag = static_cast<QDropEvent*>(event);
  // Plain text is the field's own; URLs, local or not, are not pasted into it.
  if (drag->mimeData() == nullptr || !drag->mimeData()->hasUrls()) return false;
  const QPoint point = child->mapTo(this, drag->position().toPoint());
  if (event->type() == QEvent::Drop) {
    OnDropFiles(*drag, point);
  } else if (!DroppedFiles(drag->mimeData()).empty()) {
    drag->acceptProposedAction();
  } else {
    drag->ignore();
  }
  return true;
}

void TORVMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void TORVMainForm::dragMoveEvent(QDragMoveEvent* event) {
  if (!DroppedFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void TORVMainForm::dropEvent(QDropEvent* event) {
  OnDropFiles(*event, event->position().toPoint());
}

void TORVMainForm::OnDropFiles(QDropEvent& event, const QPoint& point) {
  const std::vector<std::string> files = DroppedFiles(event.mimeData());
  if (files.empty()) return;
  event.acceptProposedAction();
  media_selection_.OnDropFiles(files, {point.x(), point.y()});
}

bool TORVMainForm::IsOverPlaylist(DropPoint point) const {
  return IsOverPlaylist(QPoint(point.x, point.y));
}

int TORVMainForm::PlaylistRowAt(DropPoint point) const {
  const QWidget* rows = lbPlaylist->viewport();
  const QPoint at = rows->mapFrom(this, QPoint(point.x, point.y));
  if (!rows->rect().contains(at)) return -1;
  const QModelIndex index = lbPlaylist->indexAt(at);
  return index.isValid() ? index.row() : -1;
}

void TORVMainForm::AddPlaylistItem(const std::string& media, const std::string& second) {
  EditPlaylist([&] { playlist_.AddPlaylistItem(media, second); });
}

void TORVMainForm::SetItemSubtitle(int row, const std::string& subtitle) {
  EditPlaylist([&] { playlist_.SetItemSubtitle(row, subtitle); });
}

void TORVMainForm::SetFileText(const std::string& name) { comboFile->setEditText(FromBytes(name)); }

void TORVMainForm::SetSubtitleText(const std::string& text) {
  comboSub->setEditText(FromBytes(text));
}

void TORVMainForm::ChooseMediaFile(const std::string& name) {
  SetMediaFile(FromBytes(name));
  {
    const QSignalBlocker quiet(tcMedia);
    tcMedia->setCurrentIndex(0);
  }
  tcMediaChange();
}

void TORVMainForm::BringToFront() {
  raise();
  activateWindow();
}

bool TORVMainForm::AutoStartDragDrop() const { return options_.auto_start_drag_drop; }

void TORVMainForm::Start() { ActionStart->trigger(); }

void TORVMainForm::ShowError(const std::string& text) { ShowErrorBox(FromBytes(text)); }

}  // namespace orv
