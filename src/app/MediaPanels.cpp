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

namespace orv {
namespace {

const QString kConnectionName = QStringLiteral("orvane-media-panels");

// A bus that would have to be started for us (X11 autolaunch) is no bus: its daemon would
// outlive the program for a service nobody listens to.
bool SessionBusThere() {
  if (!EnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").value_or("").empty()) return true;
  const std::optional<std::string> runtime = EnvironmentVariable("XDG_RUNTIME_DIR");
  std::error_code error;
  return runtime && !runtime->empty() && std::filesystem::is_socket(*runtime + "/bus", error);
}

}  // namespace

// The start and the stop, as the window's buttons do them. The playlist steps come with
// the control strip.
class MediaPanels::WindowPlaylist : public PlaylistCommands {
 public:
  explicit WindowPlaylist(TORVMainForm& window) : window_(window) {}
  void Play() override {
    if (!window_.Playing()) window_.ActionStart->trigger();
  }
  void Stop() override {
    if (window_.Playing()) window_.ActionStop->trigger();
  }
  void Next() override {}
  void Previous() override {}
  bool CanGoNext() const override { return false; }
  bool CanGoPrevious() const override { return false; }

 private:
  TORVMainForm& window_;
};

// Until the session takes commands for a running player it reports no playing player
// either, and a command while none plays goes nowhere.
class MediaPanels::PlayerAtRest : public PlayerCommands {
 public:
  void SetPaused(bool) override {}
  void TogglePause() override {}
  void SeekBy(double) override {}
  void SeekTo(double) override {}
  void SetVolume(int) override {}
  void SetMuted(bool) override {}
};

MediaPanels::MediaPanels(TORVMainForm& window, MainWindowHandoff& front)
    : window_(window),
      front_(front),
      playlist_(std::make_unique<WindowPlaylist>(window)),
      player_(std::make_unique<PlayerAtRest>()) {
  if (!SessionBusThere()) return;
  connecting_ = std::jthread([this] {
    QDBusConnection bus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName);
    if (!bus.isConnected()) return;
    // Queued to the window's thread; dropped if the panels have gone meanwhile.
    QMetaObject::invokeMethod(
        &context_,
        [this, bus] {
          MprisProgram program;
          program.identity = "Orvane";
          program.desktop_entry = "orvane";  // packaging/orvane.desktop.in
          program.uri_schemes = {"file", "dvd", "http", "ftp", "mms", "rtsp", "rtp"};
          program.mime_types.assign(std::begin(kMediaTypes), std::end(kMediaTypes));
          program.raise = [this] { front_.BringToFront(); };
          program.quit = [this] { window_.RequestClose(); };
          service_ = std::make_unique<MprisService>(bus, std::move(program), *player_, *playlist_);
          window_.playback_state_listener = [this](const PlaybackState& state) {
            service_->Update(state);
          };
        },
        Qt::QueuedConnection);
  });
}

MediaPanels::~MediaPanels() {
  window_.playback_state_listener = nullptr;
  service_.reset();
  if (connecting_.joinable()) {
    connecting_.join();
    QDBusConnection::disconnectFromBus(kConnectionName);
  }
}

}  // namespace orv
