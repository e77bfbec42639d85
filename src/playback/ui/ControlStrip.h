// The control strip of the main window while something plays: play and pause, the position
// with the elapsed time and the length, steps of 10 seconds and of a minute, the previous and
// the next playlist row, the volume and mute, each also on a key. It shows only what the
// player reported and asks only through the command interfaces: it never reads the player.
#pragma once

#include <QIcon>
#include <QWidget>

#include "playback/PlaybackPosition.h"
#include "playback/PlayerControl.h"

class QLabel;
class QPushButton;
class QSlider;

namespace orv {

class TControlStrip : public QWidget {
 public:
  static constexpr int kHeight = 66;

  // `playlist` outlives the strip. The player's commands go nowhere until SetPlayerCommands.
  explicit TControlStrip(PlaylistCommands& playlist, QWidget* parent = nullptr);

  // Null: the commands go nowhere.
  void SetPlayerCommands(PlayerCommands* player) { player_ = player; }
  // A report of the player's. The previous and next buttons follow the playlist's answer.
  void ShowState(const PlaybackState& state);
  const PlaybackState& State() const { return state_; }
  void ApplyLanguage();

  QPushButton* btnPrevious = nullptr;
  QPushButton* btnBack60 = nullptr;
  QPushButton* btnBack10 = nullptr;
  QPushButton* btnPlayPause = nullptr;
  QPushButton* btnForward10 = nullptr;
  QPushButton* btnForward60 = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnMute = nullptr;
  QSlider* tbPosition = nullptr;
  QSlider* tbStripVolume = nullptr;
  QLabel* lElapsed = nullptr;
  QLabel* lLength = nullptr;

 protected:
  // Sees the keys of the whole window on their way to its shortcuts.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildShortcuts();
  void Step(double seconds);
  void ShowPosition();

  PlaylistCommands& playlist_;
  PlayerCommands* player_ = nullptr;
  PlaybackState state_;
  PositionSlider position_;
  const QIcon play_icon_;
  const QIcon pause_icon_;
  const QIcon sound_icon_;
  const QIcon muted_icon_;
};

}  // namespace orv
