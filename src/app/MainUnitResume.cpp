// The main window picks up where it was left: the position of each file played, the window's
// place and the current playlist row. The rules are in playback/PlaybackResume and
// core/WindowState; this is their wiring.
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QScreen>
#include <QTreeView>
#include <QWindow>

#include <vector>

#include "app/MainUnit.h"

namespace orv {

void TORVMainForm::RestoreWindowPlace(const WindowState& kept) {
  kept_playlist_row_ = kept.playlist_row;
  if (!kept.position) return;
  std::vector<ScreenArea> screens;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    screens.push_back({area.x(), area.y(), area.width(), area.height()});
  }
  // A place on a screen that is gone is left to the window system, as on a first start.
  if (PositionOnScreen(*kept.position, width(), screens)) {
    move(kept.position->x, kept.position->y);
  }
}

void TORVMainForm::SelectKeptPlaylistRow() {
  const int row = kept_playlist_row_;
  kept_playlist_row_ = -1;
  if (row >= 0 && row < playlist_.Count()) SelectOnly(row);
}

WindowState TORVMainForm::CurrentWindowState() const {
  WindowState state{std::nullopt, PlaylistItemIndex()};
  // A window that was never shown nor placed has no place of its own yet (a close during
  // the start-up's error box): the one kept stays, or the system goes on choosing.
  // The outer corner, as move() takes it back.
  if (testAttribute(Qt::WA_Moved) || windowHandle() != nullptr) {
    state.position = WindowPoint{pos().x(), pos().y()};
  }
  return state;
}

}  // namespace orv
