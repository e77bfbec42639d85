// The Qt application, loaded by the process entry once no running copy took the command
// line: the main window with its start-up steps, the message loop, and the shut-down steps
// when the window closes.
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <QApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <clocale>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "app/HandoffServer.h"
#include "app/KeyFileEditing.h"
#include "app/Launcher.h"
#include "app/MainUnit.h"
#include "app/MainUnitHandoff.h"
#include "app/ProgramIcon.h"
#include "core/SettingsFile.h"
#include "core/StartArguments.h"
#include "platform/Files.h"
#include "platform/HandoffChannel.h"
#include "platform/ProgramFolder.h"
#include "platform/qt/QtDesktopOpener.h"
#include "platform/qt/WindowSystem.h"
#include "playback/PlayerArguments.h"
#include "playback/ui/CountdownUnit.h"
#include "playlist/PlaylistFiles.h"
#include "settings/DvdDrives.h"
#include "settings/Fontsel.h"
#include "util/FileIo.h"
#ifdef _WIN32
#include "platform/win32/Win32PowerOff.h"
#include "platform/win32/Win32ScreenSaver.h"
#include "settings/Shellunit.h"
#include "settings/win32/WindowsRegistry.h"
#define ORV_EXPORT __declspec(dllexport)
#else
#include "app/MediaPanels.h"
#include "platform/qt/DBusScreenSaver.h"
#include "platform/qt/LogindPowerOff.h"
#include "settings/DesktopFileAssociations.h"
#define ORV_EXPORT __attribute__((visibility("default")))
#endif

namespace {

#ifdef _WIN32
// Windows ends a session with messages that Qt turns into the window's close.
void CloseOnSignals(orv::TORVMainForm*) {}
#else
// SIGTERM, SIGINT and SIGHUP close the main window the orderly way, as the user would, so
// the settings are saved when the session ends or someone runs `killall orv`; also while a
// message box is open, during start-up too.
int signal_pipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(signal_pipe[1], &byte, 1);
}

void CloseOnSignals(orv::TORVMainForm* window) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_pipe) != 0) return;
  auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, window);
  QObject::connect(notifier, &QSocketNotifier::activated, window, [window] {
    char byte;
    [[maybe_unused]] const ssize_t ignored = ::read(signal_pipe[0], &byte, 1);
    window->RequestClose();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}
#endif

// Window opacity needs a window system that composes windows.
bool OpacitySupported() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("xcb") || platform == QLatin1String("wayland") ||
         platform == QLatin1String("windows");
}

// What the settings panel finds on this system: the optical drives and their discs, the
// installed fonts, and the player's key file with what opens it.
orv::SettingsPanelServices SystemSettingsServices(const std::string& program_folder,
                                                  orv::DesktopOpener& desktop) {
  orv::SettingsPanelServices services;
  services.list_optical_drives = [] { return orv::ListOpticalDrives(); };
  services.read_volume_label = [](const std::string& device) {
    return orv::ReadVolumeLabel(device);
  };
  services.list_fonts = [] {
    std::vector<std::string> fonts;
    orv::ListFonts(fonts, true);
    return fonts;
  };
  services.font_file_of = [](const std::string& name) { return orv::FontFileOf(name); };
  const std::string home = orv::EnvironmentVariable("HOME").value_or("");
  const std::string data_home = orv::EnvironmentVariable("XDG_DATA_HOME").value_or("");
  services.fonts_folder = [home, data_home] { return orv::FontsFolder(home, data_home); };
  services.open_key_file = [program_folder, home, &desktop] {
    return orv::OpenKeyFileForEditing(program_folder, home, [&desktop](const std::string& path) {
      return desktop.OpenFile(path);
    });
  };
  return services;
}

// The default playlist read on a thread of its own: what was found as soon as that is known,
// then the whole of it.
struct DefaultPlaylistAhead {
  std::promise<orv::DefaultPlaylistFile> found;
  std::future<orv::DefaultPlaylistFile> found_future = found.get_future();
  std::future<orv::DefaultPlaylistFile> whole;  // goes first, waiting for the thread
};

std::shared_ptr<DefaultPlaylistAhead> ReadDefaultPlaylistAhead(const orv::DataFolders& folders) {
  auto ahead = std::make_shared<DefaultPlaylistAhead>();
  ahead->whole = std::async(std::launch::async, [folders, ahead = ahead.get()] {
    bool told = false;
    try {
      return orv::DefaultPlaylist::Read(folders, {ORV_VERSION, orv::kNativePathStyle},
                                        [&](const orv::DefaultPlaylistFile& found) {
                                          ahead->found.set_value(found);
                                          told = true;
                                        });
    } catch (...) {
      if (!told) ahead->found.set_exception(std::current_exception());
      throw;
    }
  });
  return ahead;
}

}  // namespace

extern "C" ORV_EXPORT int OrvRunApplication(int argc, char* argv[]) {
  const std::optional<std::string> private_folder = orv::PrivateTempFolder();
  // A default playlist is read on a thread of its own while Qt starts and the window makes
  // itself: a long one would hold up the window for as long again.
  const orv::DataFolders folders{orv::ProgramFolder(), orv::UserProfileFolder()};
  std::shared_ptr<DefaultPlaylistAhead> default_playlist;
  if (orv::DefaultPlaylist::Exists(folders)) default_playlist = ReadDefaultPlaylistAhead(folders);
  std::optional<orv::WindowSystemChoices> window_system_choices(std::in_place);
  QApplication app(argc, argv);
  window_system_choices.reset();
  // Numbers are read and written with "." for the whole run, whatever the user's locale says
  // (Qt has just taken the user's locale for everything).
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(QStringLiteral("Orvane"));
  QApplication::setApplicationVersion(QStringLiteral(ORV_VERSION));
  // Lets a Wayland desktop match the window to the installed entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("orvane"));

  // The only place the real power-off is made and the desktop's real associations are
  // reached.
#ifdef _WIN32
  orv::Win32ScreenSaver screen_saver;
  orv::Win32PowerOff power_off;
  orv::WindowsRegistry registry(HKEY_CLASSES_ROOT);
  orv::RegistryFileAssociations file_associations(registry, orv::ExecutablePath(),
                                                  orv::NotifyShellOfAssociations);
#else
  orv::DBusScreenSaver screen_saver;
  orv::LogindPowerOff power_off;
  orv::DesktopFileAssociations file_associations(
      orv::SystemDesktopEnvironment(orv::ExecutablePath()), orv::QtMimeTypeLookup());
#endif
  orv::TCountdownForm countdown;
  orv::QtDesktopOpener desktop;
  orv::MainWindowEnvironment environment;
  environment.folders = folders;
  if (default_playlist) {
    environment.default_playlist_found = [default_playlist] {
      return default_playlist->found_future.get();
    };
    environment.default_playlist = [default_playlist] { return default_playlist->whole.get(); };
  }
  environment.opacity_supported = OpacitySupported();
  environment.screen_saver = &screen_saver;
  environment.player = orv::FindPlayer(environment.folders.program_folder).value_or("");
  environment.countdown = &countdown;
  environment.power_off = &power_off;
  environment.desktop = &desktop;
  environment.file_associations = &file_associations;
  environment.settings_services =
      SystemSettingsServices(environment.folders.program_folder, desktop);
  // What is left once Qt has taken its own options (-platform NAME and the like).
  environment.arguments =
      orv::ReadStartArguments(std::vector<std::string>(argv + 1, argv + argc), orv::CurrentFolder(),
                              orv::kNativePathStyle, orv::DriveFolder);

  auto window = std::make_unique<orv::TORVMainForm>(environment);
  CloseOnSignals(window.get());
  // Later starts can call from now on; they wait, within their limit, while the window
  // makes itself, and are answered once it has.
  std::unique_ptr<orv::HandoffListener> listener =
      private_folder ? orv::HandoffListener::Open(*private_folder) : nullptr;
  window->FormCreate();
  orv::MainWindowHandoff handoff_view(*window);
#ifndef _WIN32
  orv::MediaPanels media_panels(*window, handoff_view);
#endif
  std::unique_ptr<orv::HandoffServer> handoff;
  if (listener) handoff = std::make_unique<orv::HandoffServer>(std::move(listener), handoff_view);
  int result = 0;
  // A signal during an error box of the start-up leaves nothing to run.
  if (!window->CloseRequested()) {
    window->show();
    // Given once the window is made (a window made with it would take every size twice), in
    // the same requests as the window's showing, so the desktop never sees it without.
    QApplication::setWindowIcon(orv::ProgramIcon());
    // The window appears while the rest of a long default playlist is awaited; nothing has
    // been drawn or handled yet, so nothing sees the list without its rows.
    orv::SendWindowRequests();
    window->TakeDefaultPlaylistRows();
    result = QApplication::exec();
    // Command lines taken in the last moments are kept: the window saves them as it goes.
    if (handoff) handoff->CarryTaken();
  }
  handoff.reset();  // no hand-off reaches a window that is going
  window->FormDestroy();
  return result;
}
