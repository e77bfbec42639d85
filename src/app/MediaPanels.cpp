/*
 * Carries playback between the desktop and the main window in both directions. The constructor
 * opens the bus connection on a worker thread and posts the result back to the window's thread,
 * where the service is built and the window's state listener set. From then on the desktop's
 * commands pass through WindowPlayer to the current player, and the listener passes player states
 * to the service. The destructor undoes these steps.
 */
#include "app/MediaPanels.h"

#include <QAction>
#include <QDBusConnection>

#include <filesystem>
#include <optional>
#include <string>

#include "app/MainUnit.h"
#include "app/MainUnitHandoff.h"
#include "platform/qt/MprisService.h"
#include "settings/MediaTypes.h"
#include "util/System.h"
#include "util/ui/PostTo.h"

namespace orv {
namespace {

const QString kConnectionName = QStringLiteral("orvane-media-panels");

// A bus that would have to be started for us (X11 autolaunch) is no bus: its daemon would
// outlive the program for a service nobody listens to.
bool SessionBusThere() {
  // An address that is set but empty counts as unset, and the socket in the runtime folder
  // decides.
  if (!EnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").value_or("").empty()) return true;
  const std::optional<std::string> runtime = EnvironmentVariable("XDG_RUNTIME_DIR");
  std::error_code error;
  // With the error argument a missing path yields false instead of an exception.
  return runtime && !runtime->empty() && std::filesystem::is_socket(*runtime + "/bus", error);
}

}  // namespace

// The commands go to whichever player the window runs now; none while nothing plays.
class MediaPanels::WindowPlayer : public PlayerCommands {
 public:
  explicit WindowPlayer(TORVMainForm& window) : window_(window) {}
  void SetPaused(bool paused) override { Send(&PlayerCommands::SetPaused, paused); }
  void TogglePause() override { Send(&PlayerCommands::TogglePause); }
  void SeekBy(double seconds) override { Send(&PlayerCommands::SeekBy, seconds); }
  void SeekTo(double seconds) override { Send(&PlayerCommands::SeekTo, seconds); }
  void SetVolume(int percent) override { Send(&PlayerCommands::SetVolume, percent); }
  void SetMuted(bool muted) override { Send(&PlayerCommands::SetMuted, muted); }

 private:
  template <typename... Args, typename... Values>
  void Send(void (PlayerCommands::*command)(Args...), Values... values) {
    if (PlayerCommands* player = window_.CurrentPlayerCommands()) (player->*command)(values...);
  }

  TORVMainForm& window_;
};

MediaPanels::MediaPanels(TORVMainForm& window, MainWindowHandoff& front)
    : window_(window), front_(front), player_(std::make_unique<WindowPlayer>(window)) {
  if (!SessionBusThere()) return;
  connecting_ = std::jthread([this] {
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName);
    if (!bus.isConnected()) return;
    // Queued to the window's thread; dropped if the panels have gone meanwhile.
    PostTo(&context_, [this, bus] {
      MprisProgram program;
      program.identity = "Orvane";
      program.desktop_entry = "orvane";  // packaging/orvane.desktop.in
      program.uri_schemes = {"file", "dvd", "http", "ftp", "mms", "rtsp", "rtp"};
      program.mime_types.assign(std::begin(kMediaTypes), std::end(kMediaTypes));
      program.raise = [this] { front_.BringToFront(); };
      program.quit = [this] { window_.RequestClose(); };
      service_ = std::make_unique<MprisService>(bus, std::move(program), *player_, window_);
      // The listener uses service_ unchecked, so it is set only once the service exists.
      window_.playback_state_listener = [this](const PlaybackState& state) {
        service_->Update(state);
      };
    });
  });
}

MediaPanels::~MediaPanels() {
  // The listener goes first, because it would call into the service that the next line destroys.
  window_.playback_state_listener = nullptr;
  service_.reset();
  // Not joinable when the constructor found no bus, and then there is no connection to close. The
  // join comes before the disconnect, since the thread may still be opening the connection under
  // that name.
  if (connecting_.joinable()) {
    connecting_.join();
    QDBusConnection::disconnectFromBus(kConnectionName);
  }
}

}  // namespace orv
