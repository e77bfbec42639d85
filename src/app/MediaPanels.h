// The desktop's media panels and media keys for the main window (MPRIS on the session bus):
// the service joins the bus on a thread of its own, so a slow bus never holds up the window,
// and is then told each state the player reports. Without a session bus there is no service,
// and nothing is said of it.
#pragma once

#include <QObject>

#include <memory>
#include <thread>

#include "playback/PlayerControl.h"

namespace orv {

class MainWindowHandoff;
class MprisService;
class TORVMainForm;

class MediaPanels {
 public:
  MediaPanels(TORVMainForm& window, MainWindowHandoff& front);
  // Before the window goes: nothing reaches it through the panels afterwards.
  ~MediaPanels();
  MediaPanels(const MediaPanels&) = delete;
  MediaPanels& operator=(const MediaPanels&) = delete;

 private:
  class WindowPlayer;

  TORVMainForm& window_;
  MainWindowHandoff& front_;
  std::unique_ptr<PlayerCommands> player_;
  QObject context_;  // what the connected bus is handed to; it goes with the panels
  std::unique_ptr<MprisService> service_;
  std::jthread connecting_;
};

}  // namespace orv
