// The main window: the media choice, the extra parameters, the most used options, the
// volume, the playlist panel and the Start and Stop buttons. It mirrors the options record,
// owns the output window, and runs the start-up and shut-down steps of the program.
#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/IniFile.h"
#include "core/Options.h"
#include "core/SettingsFile.h"
#include "core/StartArguments.h"
#include "core/WindowState.h"
#include "playback/MediaProbe.h"
#include "playback/PlaybackControl.h"
#include "playback/PlaybackResume.h"
#include "playlist/MediaSelection.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistFiles.h"
#include "settings/ui/EQUnit.h"
#include "settings/ui/SettingsUnit.h"
#include "util/ui/PacedPoster.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QTabBar;
class QTreeView;

namespace orv {

class PlayerSession;

class DesktopOpener;
class FileAssociations;
class FileDialogSpec;
class HistoryCombo;
class PlaylistModel;
class PowerOff;
class ScreenSaverInhibitor;
class TControlStrip;
class TCountdownForm;
class TResultForm;

// What the main window gets from the process: where files live, what the desktop offers,
// and the command line.
struct MainWindowEnvironment {
  DataFolders folders;
  bool opacity_supported = false;                // the window system can make windows translucent
  ScreenSaverInhibitor* screen_saver = nullptr;  // may be null
  std::string player;                            // the player's path, empty when none was found
  StartArguments arguments;                      // the command line, read once
  TCountdownForm* countdown = nullptr;           // the shutdown countdown; may be null
  PowerOff* power_off = nullptr;                 // switches the computer off; may be null
  DesktopOpener* desktop = nullptr;              // opens the read-me and links; may be null
  // Which program opens media files from the desktop; may be null.
  FileAssociations* file_associations = nullptr;
  // What the settings panel finds on the system (drives, fonts, the player's key file).
  SettingsPanelServices settings_services{};
  // The settings panel is a part of the main window at its right edge instead of a window
  // beside it; always so where the window system does not let programs place windows.
  bool embed_settings_panel = false;
  // How long the player may take to answer a question outside playback.
  std::chrono::milliseconds player_question_time = kPlayerQuestionTime;
  // The default playlist as read ahead of the window (a long one takes a while): what was
  // found, as soon as that is known (no rows yet), and the whole of it. Empty: the window
  // reads it itself.
  std::function<DefaultPlaylistFile()> default_playlist_found{};
  std::function<DefaultPlaylistFile()> default_playlist{};
};

class TORVMainForm : public QWidget,
                     public PlaybackView,
                     public PlaylistCommands,
                     private MediaSelectionView {
  friend class MainWindowHandoff;  // the hand-off acts on the playlist as the window's own edits do

 public:
  explicit TORVMainForm(MainWindowEnvironment environment, QWidget* parent = nullptr);
  ~TORVMainForm() override;

  // The creation steps: settings, language, texts, options, output window, hooks, arguments.
  void FormCreate();
  // The destruction steps: stop, store and save the settings, histories and playlist.
  void FormDestroy();
  // Closes the window the orderly way on a request from outside (a signal), at any moment:
  // open dialogs end as if cancelled, creation skips its remaining steps, and no new error
  // box waits for an answer.
  void RequestClose();
  bool CloseRequested() const { return close_requested_; }
  // The rows of a default playlist read ahead of the window, when the start-up left them
  // until the window was shown; FormDestroy takes them too.
  void TakeDefaultPlaylistRows();

  // Reactions and operations other parts of the program call.
  void TogglePlaylistPanel() override;
  // Whether a point in the window's client coordinates lies over the playlist (bounds
  // included), for files dropped on it.
  bool IsOverPlaylist(const QPoint& point) const;
  void tcMediaChange();
  void ApplyOnTop(bool on);
  void ApplyTransparency(bool on);
  void ShowErrorBox(const QString& text);
  void SetPlaying(bool value) override;
  void SetMediaFile(const QString& path);
  // The choosers beside the media fields, and the read-me.
  void ActionBrowseFileExecute();
  void ActionBrowseSubExecute();
  void btnSelDVDFolderClick();
  void btnHelpClick();
  void TranslateMainWindow();
  void SetPlayerVersion(const std::string& version);
  // Puts the settings panel against the main window's right edge.
  void PlaceBesideMainWindow();
  // Shows the settings panel when hidden (building it the first time), hides it when shown.
  void ActionSettingsExecute();
  TSettingsForm* SettingsForm() const { return settings_form_; }
  bool SettingsPanelEmbedded() const { return settings_embedded_; }
  // Shows the equalizer window, building it the first time.
  void ShowEqualizer();
  TEQForm* EQForm() const { return eq_form_; }

  // Controls to options and back, with the reactions that loading runs.
  void LoadOptionsIntoControls();
  void StoreControlsIntoOptions();

  Options& options() { return options_; }
  TResultForm* ResultForm() const { return result_form_; }
  Playlist& playlist() { return playlist_; }
  PlaybackControl& Control() { return control_; }
  // The state the player reported last.
  const PlaybackState& LastPlaybackState() const { return playback_state_; }
  bool PlaylistVisible() const override { return playlist_visible_; }
  bool OnTopState() const { return on_top_state_; }
  bool TransparentState() const { return transparent_state_; }
  bool Playing() const { return playing_; }

  // The commands to the running player that the control strip (MainUnitStrip.cpp) and the
  // media panels send: the window's own session, unless a test sets others; null: they go
  // nowhere.
  void SetPlayerCommands(PlayerCommands* commands);
  PlayerCommands* CurrentPlayerCommands() const { return player_commands_; }
  // The playlist commands of the strip and the desktop's media panels.
  void Play() override;
  void Stop() override;
  void Next() override;
  void Previous() override;
  bool CanGoNext() const override;
  bool CanGoPrevious() const override;

  // Seams for tests: how error boxes and the application's error box are shown.
  std::function<void(const QString& title, const QString& text)> show_message;
  // Where the last start was asked to begin (nullopt: from the start).
  std::optional<double> LastStartAt() const { return control_.LastStartAt(); }

  // A state as the running player reports it, through the playback decisions (the resume
  // positions follow it) to the window; for tests, which feed positions of their own.
  void OnPlaybackState(const PlaybackState& state) { control_.OnPlaybackState(state); }

  // Told on the window's thread of each state the player reports, after the window has
  // shown it (the desktop's media panels).
  std::function<void(const PlaybackState&)> playback_state_listener;

  static constexpr int kClientWidth = 473;
  static constexpr int kExpandedHeight = 458;
  static constexpr int kCollapsedHeight = 288;  // the top of the playlist panel
#ifdef _WIN32
  // Windows keeps the panel, a window the main window owns, above it and takes it into the
  // topmost band with it; a topmost mark of the panel's own would also keep it above the
  // modal dialogs the main window opens.
  static constexpr bool kPanelTakesOnTop = false;
#else
  static constexpr bool kPanelTakesOnTop = true;
#endif
  // The opacity of the windows while another program is in front, when so set.
  static constexpr double kTranslucentOpacity = 150.0 / 255.0;

 protected:
  void moveEvent(QMoveEvent* event) override;
  // Local files dropped anywhere on the window, its fields included.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Enter that no control used: Start, the window's default button.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  void BuildActions();
  void SetTabOrder();
  void ApplyCaption();
  void FitTexts();
  void HandleArguments();
  // Whether the command line opens or plays anything at start-up.
  bool ArgumentsAct() const;
  std::string TakeDefaultPlaylist();
  // From here on files dropped anywhere on the window reach OnDropFiles.
  void AcceptDroppedFiles();
  // Shows an error in the application's error box; an empty text shows nothing.
  void ReportError(const std::string& text);
  // Every message box of the window goes through here.
  void ShowMessage(const QString& title, const QString& text);
  void ReadPlayerVersion();
  void BuildSettingsForm();
  // The open windows take the texts of the language just chosen.
  void OnLanguageChanged();
  // The drive the settings panel would select for the stored one, before the panel exists.
  void ResolveDvdDrive();
  // The window's size for the playlist panel, the control strip and an embedded settings panel.
  void FitWindowSize();
  void BuildControlStrip();
  // The strip shows `state` below the designed window while the window plays or the state
  // says that the player does.
  void UpdateControlStrip(const PlaybackState& state);
  void ConnectActions();
  void ConnectMediaChoosers();
  void ActionPlAddExecute();
  // Runs an edit of the playlist with the view's selection carried into the rows and back.
  void EditPlaylist(const std::function<void()>& edit);
  void LoadPlaylistFile(const std::string& file_name) override;
  // Files dropped at a point of the window's client area.
  void OnDropFiles(QDropEvent& event, const QPoint& point);
  // Shows a playlist dialog; the chosen name, or empty.
  QString ChoosePlaylistFile(FileDialogSpec* dialog);
  void SavePlaylistAs(bool relative);
  PlaylistFileOptions FileOptions() const;
  // The window as the last run left it (MainUnitResume.cpp): its place, where that is still
  // on a screen, and the current playlist row, once the default playlist's rows are in.
  void RestoreWindowPlace(const WindowState& kept);
  void SelectKeptPlaylistRow();
  WindowState CurrentWindowState() const;

  // The playback view.
  int PlaylistCount() const override;
  int PlaylistItemIndex() const override;
  void SelectOnly(int index) override;
  void DeselectAll() override;
  std::pair<std::string, std::string> PlaylistEntries(int index) const override;
  int MediaTab() const override;
  std::string FileText() const override;
  std::string SubtitleText() const override;
  std::string TitleText() const override;
  bool Loop() const override;
  bool ShutdownAfterPlayback() const override;
  bool ShowResultWindow() const override;
  bool ShowResultOnErrorOnly() const override;
  Options StartOptions() override;
  std::pair<int, int> ScreenPixels() const override;
  void ClearOutput() override;
  void AddPlayerLines(std::vector<std::string> lines) override;
  void ShowPlaybackState(const PlaybackState& state) override;
  bool StartEnabled() const override;
  void AddOutputLine(const std::string& line) override;
  void ShowOutputWindow() override;
  void SetMediaFields(const std::string& media, const std::string& subtitle) override;
  bool RunShutdownCountdown(int seconds) override;
  void ShutdownComputer() override;
  void CloseMainWindow() override;

  // The media selection's view.
  bool IsOverPlaylist(DropPoint point) const override;
  int PlaylistRowAt(DropPoint point) const override;
  void AddPlaylistItem(const std::string& media, const std::string& second) override;
  void SetItemSubtitle(int row, const std::string& subtitle) override;
  void SetFileText(const std::string& name) override;
  void SetSubtitleText(const std::string& text) override;
  void ChooseMediaFile(const std::string& name) override;
  void BringToFront() override;
  bool AutoStartDragDrop() const override;
  void Start() override;
  void ShowError(const std::string& text) override;

  MainWindowEnvironment environment_;
  // Hands the player session's work to this window's thread (a child of the window).
  PacedPoster* player_poster_;
  Options options_;
  IniFile settings_;
  std::optional<std::string> player_version_;  // nullopt while the player is being asked
  Playlist playlist_;
  DefaultPlaylist default_playlist_;
  bool default_playlist_rows_pending_ = false;  // see TakeDefaultPlaylistRows
  PlaybackControl control_{*this};
  MediaSelection media_selection_{*this};
  // The player, the questions to it, and the start under way; it reports to control_.
  std::unique_ptr<PlayerSession> session_;
  PlaybackResume resume_{environment_.folders};
  int kept_playlist_row_ = -1;  // the row to make current once the default rows are in
  PlaybackState playback_state_;

  bool playlist_visible_ = true;
  bool on_top_state_ = false;
  bool transparent_state_ = false;
  bool playing_ = false;
  bool start_pending_ = false;
  bool close_requested_ = false;

  TResultForm* result_form_ = nullptr;
  TSettingsForm* settings_form_ = nullptr;  // the settings panel, once it is first shown
  TEQForm* eq_form_ = nullptr;              // the equalizer window, once it is first shown
  bool settings_embedded_ = false;
  PlayerCommands* player_commands_ = nullptr;
  // Where the focus was when the strip took it, for when the strip goes.
  QPointer<QWidget> focus_before_strip_;

 public:
  // The controls, named as the design names them.
  QWidget* tcMediaPanel = nullptr;
  QTabBar* tcMedia = nullptr;
  HistoryCombo* comboFile = nullptr;
  QPushButton* btnSelFile = nullptr;
  QLabel* Label2 = nullptr;
  HistoryCombo* comboSub = nullptr;
  QPushButton* btnSelSub = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* comboTitle = nullptr;
  QLabel* Label5 = nullptr;
  QComboBox* comboALang = nullptr;
  QLabel* Label6 = nullptr;
  QComboBox* comboSLang = nullptr;
  QLabel* Label7 = nullptr;
  HistoryCombo* comboDVDFolder = nullptr;
  QPushButton* btnSelDVDFolder = nullptr;
  QLabel* Label3 = nullptr;
  HistoryCombo* comboParams = nullptr;
  QPushButton* btnSettings = nullptr;
  QCheckBox* cbFullscreen = nullptr;
  QCheckBox* cbShutdown = nullptr;
  QCheckBox* cbCustomVolume = nullptr;
  QLabel* lVolume = nullptr;
  QSlider* tbVolume = nullptr;
  QCheckBox* cbLoop = nullptr;
  QCheckBox* cbOnTop = nullptr;
  QCheckBox* cbIdx = nullptr;
  QComboBox* cbAspect = nullptr;
  QLabel* Label8 = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* btnPlaylist = nullptr;
  QPushButton* btnAddPlaylist = nullptr;
  QPushButton* btnDelPlaylist = nullptr;
  QPushButton* btnPlaylistUp = nullptr;
  QPushButton* btnPlaylistDown = nullptr;
  QPushButton* btnStop = nullptr;
  QPushButton* btnStart = nullptr;
  TControlStrip* controlStrip = nullptr;
  QFrame* panelPlaylist = nullptr;
  QTreeView* lbPlaylist = nullptr;
  PlaylistModel* playlistModel = nullptr;
  QMenu* pmPlaylist = nullptr;
  FileDialogSpec* OpenDialog = nullptr;
  FileDialogSpec* OpenSubDialog = nullptr;
  FileDialogSpec* OpenPlDialog = nullptr;
  FileDialogSpec* SavePlDialog = nullptr;

  QAction* ActionStart = nullptr;
  QAction* ActionStop = nullptr;
  QAction* ActionBrowseFile = nullptr;
  QAction* ActionBrowseSub = nullptr;
  QAction* ActionSettings = nullptr;
  QAction* ActionShowResultWindow = nullptr;
  QAction* ActionPlToggle = nullptr;
  QAction* ActionPlAdd = nullptr;
  QAction* ActionPlDel = nullptr;
  QAction* ActionPlUp = nullptr;
  QAction* ActionPlDown = nullptr;
  QAction* ActionPlClear = nullptr;
  QAction* ActionPlLoad = nullptr;
  QAction* ActionPlSave = nullptr;
  QAction* ActionPlSaveRelative = nullptr;
};

}  // namespace orv
