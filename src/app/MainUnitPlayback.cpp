// The main window's playback half: starting the player, feeding its output to the output
// window, and the view that the playback decisions work through.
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

namespace orv {
bool TORVMainForm::PlayMedia(const std::string& media, const std::string& second) {
  if (media.empty()) return false;
  StoreControlsIntoOptions();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize pixels = screen != nullptr ? screen->size() * screen->devicePixelRatio() : QSize();
  const CommandLineContext context{control_.PlaylistMode(), tcMedia->currentIndex(), pixels.width(),
                                   pixels.height(), kNativePathStyle};
  if (const std::string refused = session_->Start(media, second, {options_, context, std::nullopt});
      !refused.empty()) {
    ShowErrorBox(FromBytes(refused));
    return false;
  }
  // The window shows the playing state while the start is made; Stop calls it off.
  control_.SetStartPending(false);
  ActionStart->setEnabled(false);
  SetPlaying(true);
  return true;
}

void TORVMainForm::OnPlayerStarting() {
  if (options_.show_result_window && !options_.show_result_on_error_only &&
      !result_form_->isVisible()) {
    result_form_->show();
  }
}

void TORVMainForm::OnPlayerStarted(const std::string& command_text) {
  result_form_->ClearOutput();
  result_form_->AddLine(QStringLiteral("commandline: \"") + FromBytes(command_text) +
                        QLatin1Char('"'));
}

void TORVMainForm::OnStartFailed(const std::string& message) {
  ShowErrorBox(FromBytes(message));
  control_.OnStartFailed();
}

void TORVMainForm::OnStartCalledOff() { control_.OnStartCalledOff(); }

void TORVMainForm::OnPlayerLines(std::vector<std::string> lines) {
  QMetaObject::invokeMethod(
      this,
      [this, batch = std::move(lines)]() mutable { result_form_->AddLines(std::move(batch)); },
      Qt::QueuedConnection);
}

void TORVMainForm::OnPlayerExited(int exit_code) { control_.OnPlayerExited(exit_code); }

int TORVMainForm::PlaylistCount() const { return playlist_.Count(); }

int TORVMainForm::PlaylistItemIndex() const {
  const QModelIndex current = lbPlaylist->selectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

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

void TORVMainForm::StopPlayer() { session_->Stop(); }

bool TORVMainForm::StartEnabled() const { return ActionStart->isEnabled(); }
void TORVMainForm::AddOutputLine(const std::string& line) {
  result_form_->AddLine(FromBytes(line));
}
void TORVMainForm::ShowOutputWindow() { result_form_->show(); }

void TORVMainForm::SetMediaFields(const std::string& media, const std::string& subtitle) {
  comboFile->setEditText(FromBytes(media));
  comboSub->setEditText(FromBytes(subtitle));
}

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
