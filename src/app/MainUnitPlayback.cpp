// The main window's playback half: the view that the playback decisions (which start and
// stop the player and hear its reports) work through, feeding the output window.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QScreen>
#include <QTabBar>
#include <QTreeView>

#include "app/HistoryCombo.h"
#include "app/MainUnit.h"
#include "localization/ui/Translation.h"
#include "platform/PowerOff.h"
#include "playback/PlayerSession.h"
#include "playback/ui/CountdownUnit.h"
#include "playback/ui/ResultUnit.h"
#include "util/ui/PostTo.h"

namespace orv {

// Carries what the playback decisions need out of the window's widgets, and carries their results
// back in. A start first stores the controls into options_, so the returned copy holds what is on
// screen. Player output goes through PostTo to the result window, while single lines are added to
// it directly. Each playback state is kept, shown in the control strip and then passed to the
// listener, if one is set.
Options TORVMainForm::StartOptions() {
  StoreControlsIntoOptions();
  return options_;
}

// QScreen reports device-independent units, so the ratio turns them into real pixels: 1280x720 at
// 1.5 gives 1920x1080. Without a screen the default QSize yields -1 for both, not 0.
std::pair<int, int> TORVMainForm::ScreenPixels() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize pixels = screen != nullptr ? screen->size() * screen->devicePixelRatio() : QSize();
  return {pixels.width(), pixels.height()};
}

void TORVMainForm::ClearOutput() { result_form_->ClearOutput(); }

void TORVMainForm::AddPlayerLines(std::vector<std::string> lines) {
  // The lambda owns the lines, so they outlive this call; it is mutable because a const capture
  // could not be moved on into AddLines.
  PostTo(this,
         [this, batch = std::move(lines)]() mutable { result_form_->AddLines(std::move(batch)); });
}

void TORVMainForm::ShowPlaybackState(const PlaybackState& state) {
  playback_state_ = state;
  UpdateControlStrip(state);
  if (playback_state_listener) playback_state_listener(state);
}

int TORVMainForm::PlaylistCount() const { return playlist_.Count(); }

// This is the current row, not the selected one: DeselectAll leaves the current index alone, so
// the row is still returned after it. -1 means there is none.
int TORVMainForm::PlaylistItemIndex() const {
  const QModelIndex current = lbPlaylist->selectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

// Makes the row current as well as selected, so PlaylistItemIndex then returns it; the Rows flag
// extends the selection over all columns.
void TORVMainForm::SelectOnly(int index) {
  lbPlaylist->selectionModel()->setCurrentIndex(
      lbPlaylist->model()->index(index, 0),
      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TORVMainForm::DeselectAll() { lbPlaylist->selectionModel()->clearSelection(); }

std::pair<std::string, std::string> TORVMainForm::PlaylistEntries(int index) const {
  const PlaylistItem& row = playlist_.Row(index);
  return {row.MediaPath, row.SubtitlePath};
}

int TORVMainForm::MediaTab() const { return tcMedia->currentIndex(); }
std::string TORVMainForm::FileText() const { return ToBytes(comboFile->currentText()); }
std::string TORVMainForm::SubtitleText() const { return ToBytes(comboSub->currentText()); }
std::string TORVMainForm::TitleText() const { return ToBytes(comboTitle->currentText()); }
bool TORVMainForm::Loop() const { return cbLoop->isChecked(); }
bool TORVMainForm::ShutdownAfterPlayback() const { return cbShutdown->isChecked(); }
bool TORVMainForm::ShowResultWindow() const { return options_.show_result_window; }
bool TORVMainForm::ShowResultOnErrorOnly() const { return options_.show_result_on_error_only; }

bool TORVMainForm::StartEnabled() const { return ActionStart->isEnabled(); }
void TORVMainForm::AddOutputLine(const std::string& line) {
  result_form_->AddLine(FromBytes(line));
}
void TORVMainForm::ShowOutputWindow() { result_form_->show(); }

void TORVMainForm::SetMediaFields(const std::string& media, const std::string& subtitle) {
  comboFile->setEditText(FromBytes(media));
  comboSub->setEditText(FromBytes(subtitle));
}

// False covers both a cancelled countdown and a missing dialog, so without one no shutdown is
// confirmed. The countdown is started before exec(), which returns only when the dialog closes.
bool TORVMainForm::RunShutdownCountdown(int seconds) {
  TCountdownForm* countdown = environment_.countdown;
  if (countdown == nullptr) return false;
  countdown->StartCountdown(seconds);
  return countdown->exec() == QDialog::Accepted;
}

void TORVMainForm::ShutdownComputer() {
  if (environment_.power_off != nullptr) environment_.power_off->ShutdownComputer();
}

void TORVMainForm::CloseMainWindow() { close(); }

}  // namespace orv
