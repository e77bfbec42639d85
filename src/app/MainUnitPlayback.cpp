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

#include "CountdownUnit.h"
#include "FileIo.h"
#include "Files.h"
#include "HistoryCombo.h"
#include "Langunit.h"
#include "MainUnit.h"
#include "MediaProbe.h"
#include "PlayerArguments.h"
#include "PowerOff.h"
#include "ResultUnit.h"
#include "Translation.h"
#include "Unzipfile.h"
#include "Utils.h"

namespace orv {
bool TORVMainForm::PlayMedia(const std::string& media, const std::string& second) {
  if (media.empty()) return false;
  if (!IsUrl(media) && !IsDvdMedia(media) && !FileExists(media)) {
    ShowErrorBox(FromBytes(LangText("Errors", "101", "A média fájl nem található!")));
    return false;
  }
  control_.SetStartPending(false);
  ActionStart->setEnabled(false);

  StoreControlsIntoOptions();
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize pixels = screen != nullptr ? screen->size() * screen->devicePixelRatio() : QSize();
  const CommandLineContext context{control_.PlaylistMode(), tcMedia->currentIndex(), pixels.width(),
                                   pixels.height(), kNativePathStyle};
  // The probe, and the player's option list when the player is new, may take long to answer
  // on a busy machine (or never answer), so the command line is made off the window's
  // thread; the window shows the playing state meanwhile, and Stop calls the start off.
  preparing_ =
      std::jthread([this, media, second, options = options_, context](std::stop_token stop) {
        const std::string& player = environment_.player;
        const std::string& folder = environment_.folders.program_folder;
        const CommandLineServices services{
            [](const std::string& path) { return IsLocalDisk(path); },
            [&](const std::string& probed) {
              return ProbeMedia(player, probed, folder, {environment_.player_question_time, stop});
            },
            [this](const std::string& archive) {
              const std::optional<std::string> temp = PrivateTempFolder();
              if (!temp) return ZipSubtitleResult{{}, "No private temporary folder can be made."};
              return unpacker_.Extract(archive, *temp);
            }};
        PreparedStart prepared;
        prepared.built = BuildCommandLine(media, second, options, context, services);
        if (prepared.built.error.empty()) {
          // Also a start that needs no answer waits for the questions: they never run
          // beside the playing player. Without an answer the command line the player
          // understands is not known, and the start fails rather than guess.
          const std::optional<bool> knows_aop = questions_->KnowsAop(stop);
          prepared.player_answered = knows_aop.has_value();
          prepared.arguments = ArgumentsForPlayer(prepared.built.text, knows_aop.value_or(false));
        }
        QMetaObject::invokeMethod(
            this,
            [this, prepared = std::move(prepared)]() mutable { FinishStart(std::move(prepared)); },
            Qt::QueuedConnection);
      });
  SetPlaying(true);
  return true;
}

void TORVMainForm::FinishStart(PreparedStart prepared) {
  const bool called_off = preparing_.get_stop_token().stop_requested();
  preparing_.join();
  if (called_off) {
    control_.OnStartCalledOff();
    return;
  }
  if (!prepared.built.error.empty() || !prepared.player_answered) {
    ShowErrorBox(FromBytes(
        !prepared.built.error.empty()
            ? prepared.built.error
            : LangText("Errors", "106",
                       "Az MPlayer nem válaszolt időben, így nem tudni, milyen parancssort ért. "
                       "Próbáld újra!")));
    control_.OnStartFailed();
    return;
  }

  if (options_.show_result_window && !options_.show_result_on_error_only &&
      !result_form_->isVisible()) {
    result_form_->show();
  }

  const std::string& player = environment_.player;
  const std::string& folder = environment_.folders.program_folder;
  int error = ENOENT;
  PlayerProcess::StartResult started;
  if (!player.empty()) {
    started = PlayerProcess::Start(
        {player, prepared.arguments.arguments, folder, PriorityAt(options_.mplayer_priority)},
        *this);
    error = started.error;
  }
  if (!started.player) {
    // One key, three wordings: the two pipes name themselves, a failed start gives the
    // system's reason.
    std::string text;
    if (started.stage == StartStage::kProcess || player.empty()) {
      text = LangText("Errors", "100", "Nem tudom elindítani az MPlayert!\n\n%e");
      ReplaceAll(text, "%e", SystemErrorText(error));
    } else {
      text = LangText("Errors", "100", "Nem tudom elindítani az MPlayert! (%e)");
      ReplaceAll(text, "%e",
                 started.stage == StartStage::kOutputPipe ? "CreatePipe" : "CreatePipe 2");
    }
    ShowErrorBox(FromBytes(text));
    control_.OnStartFailed();
    return;
  }
  player_ = std::move(started.player);
  result_form_->ClearOutput();
  result_form_->AddLine(QStringLiteral("commandline: \"") + FromBytes(prepared.arguments.text) +
                        QLatin1Char('"'));
}

void TORVMainForm::OnPlayerLines(std::vector<std::string> lines) {
  QMetaObject::invokeMethod(
      this,
      [this, batch = std::move(lines)]() mutable { result_form_->AddLines(std::move(batch)); },
      Qt::QueuedConnection);
}

void TORVMainForm::OnPlayerExited(int exit_code) {
  QMetaObject::invokeMethod(
      this,
      [this, exit_code] {
        player_.reset();
        control_.OnPlayerExited(exit_code);
      },
      Qt::QueuedConnection);
}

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

void TORVMainForm::StopPlayer() {
  if (player_) player_->Stop();
  if (preparing_.joinable()) preparing_.request_stop();
}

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
