// The main window's control strip: it shows below the designed window while something plays,
// with the player's reports, and asks for the playlist steps through the window, which the
// desktop's media panels use as well.
#include <QAction>
#include <QPushButton>

#include "app/MainUnit.h"
#include "playback/ui/ControlStrip.h"

namespace orv {

void TORVMainForm::BuildControlStrip() {
  controlStrip = new TControlStrip(*this, this);
  controlStrip->setGeometry(0, kExpandedHeight, kClientWidth, TControlStrip::kHeight);
  controlStrip->hide();
}

void TORVMainForm::SetPlayerCommands(PlayerCommands* commands) {
  player_commands_ = commands;
  controlStrip->SetPlayerCommands(commands);
}

void TORVMainForm::UpdateControlStrip(const PlaybackState& state) {
  controlStrip->ShowState(state);
  // The strip stays between the rows of a playlist run.
  const bool shown = playing_ || controlStrip->State().status != PlaybackStatus::kStopped;
  if (shown != controlStrip->isHidden()) return;
  if (shown) {
    // The keys act from the start: a field that had the focus would keep them.
    focus_before_strip_ = focusWidget();
    controlStrip->show();
    controlStrip->btnPlayPause->setFocus();
  } else {
    QWidget* focus = focusWidget();
    const bool in_strip = focus != nullptr && controlStrip->isAncestorOf(focus);
    controlStrip->hide();
    if (in_strip && focus_before_strip_ != nullptr) focus_before_strip_->setFocus();
  }
  FitWindowSize();
}

void TORVMainForm::Play() {
  if (!playing_) {
    ActionStart->trigger();
  } else if (player_commands_ != nullptr) {
    player_commands_->SetPaused(false);
  }
}

void TORVMainForm::Stop() { control_.ActionStopExecute(playing_); }
void TORVMainForm::Next() { control_.PlayNextRow(); }
void TORVMainForm::Previous() { control_.PlayPreviousRow(); }
bool TORVMainForm::CanGoNext() const { return control_.HasNextRow(); }
bool TORVMainForm::CanGoPrevious() const { return control_.HasPreviousRow(); }

}  // namespace orv
