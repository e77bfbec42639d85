#include "app/MainUnit.h"

#include <algorithm>
#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>

#include "app/HistoryCombo.h"
#include "app/ProgramIcon.h"
#include "localization/Caption.h"
#include "localization/Langunit.h"
#include "localization/ui/FileDialogSpec.h"
#include "localization/ui/Translation.h"
#include "platform/ScreenSaver.h"
#include "platform/qt/WindowSystem.h"
#include "playback/PlayerSession.h"
#include "playback/ui/ControlStrip.h"
#include "playback/ui/ResultUnit.h"
#include "playlist/ui/PlaylistModel.h"
#include "util/Text.h"
#include "util/Utils.h"
#include "util/ui/PostTo.h"

namespace orv {
namespace {

constexpr char kCaptionTemplate[] = "Orvane %v / MPlayer %m";

// The main window's texts: section, key and control, in the order they are applied.
struct TextRow {
  const char* section;
  const char* key;
  TextTarget (*target)(TORVMainForm&);
};

const TextRow kMainTexts[] = {
    {"Main", "102", [](TORVMainForm& w) { return TextTarget{w.ActionBrowseFile}; }},
    {"Main", "103", [](TORVMainForm& w) { return TextTarget{w.Label2}; }},
    {"Main", "104", [](TORVMainForm& w) { return TextTarget{w.ActionBrowseSub}; }},
    {"Main", "200", [](TORVMainForm& w) { return TextTarget{w.Label3}; }},
    {"Main", "120", [](TORVMainForm& w) { return TextTarget{w.Label1}; }},
    {"Main", "121", [](TORVMainForm& w) { return TextTarget{w.Label7}; }},
    {"Main", "122", [](TORVMainForm& w) { return TextTarget{w.btnSelDVDFolder}; }},
    {"Main", "130", [](TORVMainForm& w) { return TextTarget{w.Label5}; }},
    {"Main", "131", [](TORVMainForm& w) { return TextTarget{w.Label6}; }},
    {"Main", "201", [](TORVMainForm& w) { return TextTarget{w.ActionSettings}; }},
    {"Main", "300", [](TORVMainForm& w) { return TextTarget{w.ActionStart}; }},
    {"Main", "301", [](TORVMainForm& w) { return TextTarget{w.ActionStop}; }},
    {"Main", "400", [](TORVMainForm& w) { return TextTarget{w.btnHelp}; }},
    {"OpenDialogs", "100", [](TORVMainForm& w) { return TextTarget{w.OpenDialog}; }},
    {"OpenDialogs", "200", [](TORVMainForm& w) { return TextTarget{w.OpenSubDialog}; }},
    {"Playlist", "100", [](TORVMainForm& w) { return TextTarget{w.ActionPlToggle}; }},
    {"Playlist", "101", [](TORVMainForm& w) { return TextTarget{w.ActionPlAdd}; }},
    {"Playlist", "102", [](TORVMainForm& w) { return TextTarget{w.ActionPlDel}; }},
    {"Playlist", "103", [](TORVMainForm& w) { return TextTarget{w.ActionPlUp}; }},
    {"Playlist", "104", [](TORVMainForm& w) { return TextTarget{w.ActionPlDown}; }},
    {"Playlist", "200",
     [](TORVMainForm& w) {
       return TextTarget{w.lbPlaylist->header(), 0};
     }},
    {"Playlist", "201",
     [](TORVMainForm& w) {
       return TextTarget{w.lbPlaylist->header(), 1};
     }},
    {"Playlist", "300", [](TORVMainForm& w) { return TextTarget{w.ActionPlClear}; }},
    {"Playlist", "301", [](TORVMainForm& w) { return TextTarget{w.ActionPlLoad}; }},
    {"Playlist", "302", [](TORVMainForm& w) { return TextTarget{w.ActionPlSave}; }},
    {"Playlist", "303", [](TORVMainForm& w) { return TextTarget{w.ActionPlSaveRelative}; }},
    {"Settings", "200", [](TORVMainForm& w) { return TextTarget{w.cbFullscreen}; }},
    {"Settings", "201", [](TORVMainForm& w) { return TextTarget{w.cbLoop}; }},
    {"Settings", "202", [](TORVMainForm& w) { return TextTarget{w.cbIdx}; }},
    {"Settings", "203", [](TORVMainForm& w) { return TextTarget{w.cbShutdown}; }},
    {"Settings", "206", [](TORVMainForm& w) { return TextTarget{w.cbCustomVolume}; }},
    {"Settings", "208", [](TORVMainForm& w) { return TextTarget{w.cbOnTop}; }},
    {"Settings", "209", [](TORVMainForm& w) { return TextTarget{w.Label8}; }},
};

}  // namespace

TORVMainForm::TORVMainForm(MainWindowEnvironment environment, QWidget* parent)
    : QWidget(parent),
      environment_(std::move(environment)),
      // A child: it outlives the session, whose threads hand work to it.
      player_poster_(new PacedPoster(PlayerSession::kStateInterval, this)) {
  // The player takes a moment to answer; the window does not wait for it.
  session_ = std::make_unique<PlayerSession>(
      PlayerSessionSetup{
          environment_.player, environment_.folders.program_folder, environment_.folders,
          environment_.player_question_time,
          [this](const std::string& v) { PostTo(this, [this, v] { SetPlayerVersion(v); }); },
          [this](std::function<void()> work) { player_poster_->Post(std::move(work)); },
          [this](std::function<void()> work) { player_poster_->PostAtBeat(std::move(work)); }},
      control_);
  control_.SetPlayer(*session_);
  control_.SetResume(resume_);
  // Without a player there is no version to wait for.
  if (environment_.player.empty()) player_version_ = "";
  setObjectName(QStringLiteral("ORVMainForm"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(kClientWidth, kExpandedHeight);
  // The layout is designed for an 8-point sans serif of 11 pixels; a condensed face keeps the
  // Hungarian texts inside their places.
  QFont designed = font();
  designed.setPixelSize(11);
  designed.setStretch(QFont::SemiCondensed);
  setFont(designed);
  show_message = [this](const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
    // A box of the start-up comes before the program's icon is given to every window.
    if (QApplication::windowIcon().isNull()) box.setWindowIcon(ProgramIcon());
    box.exec();
  };
  BuildActions();
  BuildControls();
  BuildControlStrip();
  SetPlayerCommands(session_.get());
  SetTabOrder();
  ApplyCaption();

  connect(tcMedia, &QTabBar::currentChanged, this, [this] { tcMediaChange(); });
  connect(tbVolume, &QSlider::valueChanged, lVolume,
          [this](int value) { lVolume->setText(QString::number(value)); });
  connect(cbCustomVolume, &QCheckBox::toggled, this, [this](bool on) {
    tbVolume->setEnabled(on);
    lVolume->setEnabled(on);
  });
  connect(cbOnTop, &QCheckBox::toggled, this, [this](bool on) { ApplyOnTop(on); });
  connect(ActionPlToggle, &QAction::triggered, this, [this] { TogglePlaylistPanel(); });
  connect(ActionSettings, &QAction::triggered, this, [this] { ActionSettingsExecute(); });
  connect(ActionShowResultWindow, &QAction::triggered, this, [this] {
    if (result_form_ != nullptr) result_form_->show();
  });
  ConnectActions();
  ConnectMediaChoosers();
  tcMediaChange();
}

TORVMainForm::~TORVMainForm() {
  // Whatever still asks the player or plays is called off before the window goes; a posted
  // answer is dropped with the window.
  session_.reset();
  // The controls outlive the members: a shown window hides them only as QWidget goes, and
  // the list would then lay out rows that are gone. The list goes first (cheaper than giving
  // it another model to lay out), then the model while its rows are here.
  delete lbPlaylist;
  lbPlaylist = nullptr;
  delete playlistModel;
  playlistModel = nullptr;
}

void TORVMainForm::FormCreate() {
  // The run-time state starts as built, and the playlist's columns follow its header.
  std::string unreadable_settings;
  settings_ = OpenSettings(environment_.folders, &unreadable_settings);
  // The settings panel is built when it is first shown, with its information text; until
  // then the record holds every option.
  Languages().SetProgramFolder(environment_.folders.program_folder);
  Languages().LoadLanguage(settings_.ReadString("Main", "Language", "enu"));
  Languages().ListLanguages();  // for the settings panel's language list
  TranslateMainWindow();
  // The equalizer window too is built when first shown; the record holds its gains and preset.
  LoadOptions(settings_, options_, environment_.opacity_supported);
  ResolveDvdDrive();
  LoadOptionsIntoControls();
  RestoreWindowPlace(LoadWindowState(settings_));
  ReportError(unreadable_settings);
  ReportError(TakeDefaultPlaylist());
  if (!default_playlist_rows_pending_) SelectKeptPlaylistRow();
  result_form_ = new TResultForm(this);
  // Where the system puts a window left to it, as on X11, not over the main window.
  if (const std::optional<QPoint> place = SystemDefaultPosition(result_form_->size())) {
    result_form_->move(*place);
  }
  AcceptDroppedFiles();
  ApplyOnTop(cbOnTop->isChecked());
  // Opaque while the program is in front, translucent behind another one.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
    if (s == Qt::ApplicationActive && transparent_state_) ApplyTransparency(false);
    if (s != Qt::ApplicationActive && options_.transparency) ApplyTransparency(true);
  });
  // A player asked before is known from its kept answers; a new one is asked once the window
  // is up, and its version then joins the caption.
  if (const std::optional<PlayerAnswers> known = session_->RecallAnswers()) {
    SetPlayerVersion(known->version);
  } else if (!environment_.player.empty()) {
    QTimer::singleShot(300, this, [this] { ReadPlayerVersion(); });
  }
  // A close requested while an error box of the steps above was open ends creation here.
  if (close_requested_) return;
  HandleArguments();
}

std::string TORVMainForm::TakeDefaultPlaylist() {
  if (!environment_.default_playlist) {
    return default_playlist_.Take(playlist_,
                                  DefaultPlaylist::Read(environment_.folders, FileOptions()));
  }
  // The rows of a long list may come once the window is shown, when the command line has
  // nothing to do with them; what was found, and any message about it, comes here as ever.
  if (!environment_.default_playlist_found || ArgumentsAct()) {
    return default_playlist_.Take(playlist_, environment_.default_playlist());
  }
  DefaultPlaylistFile found = environment_.default_playlist_found();
  default_playlist_rows_pending_ = !found.path.empty() && found.read_error == 0 &&
                                   found.read.outcome == PlaylistFileEntries::Outcome::kRows;
  return default_playlist_.Take(playlist_, std::move(found));
}

void TORVMainForm::TakeDefaultPlaylistRows() {
  if (!default_playlist_rows_pending_) return;
  default_playlist_rows_pending_ = false;
  // The same file and outcome again, now with its rows.
  default_playlist_.Take(playlist_, environment_.default_playlist());
  SelectKeptPlaylistRow();
}

void TORVMainForm::FormDestroy() {
  // Rows still to come are saved with the rest.
  TakeDefaultPlaylistRows();
  // A running player, or a start under way, is stopped; its end is not awaited (the
  // unpacked subtitles go when the window does), so its position is kept here.
  if (playing_) {
    resume_.Ended(PlaybackEnd::kClosing);
    control_.ActionStopExecute(true);
  }
  StoreControlsIntoOptions();
  if (eq_form_ != nullptr) options_.eq_preset = eq_form_->GetPresetName();
  options_.language = Languages().CurrentLanguage();
  StoreOptions(options_, settings_);
  StoreWindowState(CurrentWindowState(), settings_);
  const SettingsSaveResult saved =
      SaveSettings(std::move(settings_), environment_.folders, &options_);
  settings_ = IniFile();
  // A failure is reported, and the histories and the playlist are still saved: their own
  // files may well be writable.
  ReportError(saved.error);
  if (!saved.histories_saved) ReportError(SaveHistories(saved.history_path, options_));
  ReportError(
      default_playlist_.SaveDefaultPlaylist(playlist_, environment_.folders, FileOptions()));
  if (eq_form_ != nullptr) ReportError(eq_form_->SavePresets(environment_.folders));
  Languages().UnloadLanguage();
}

void TORVMainForm::RequestClose() {
  close_requested_ = true;
  // Each modal dialog runs an event loop of its own, and the step that opened it goes on
  // only once it ends.
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
    if (QApplication::activeModalWidget() == modal) break;
  }
  close();
}

void TORVMainForm::ReportError(const std::string& text) {
  if (!text.empty()) ShowMessage(QApplication::applicationName(), FromBytes(text));
}

void TORVMainForm::ShowMessage(const QString& title, const QString& text) {
  // Once a close is requested nothing waits for an answer: whatever was still to be reported,
  // at start-up or while saving, goes to the standard error instead.
  if (close_requested_) {
    std::fprintf(stderr, "orv: %s\n", text.toLocal8Bit().constData());
    return;
  }
  show_message(title, text);
}

void TORVMainForm::LoadOptionsIntoControls() {
  const Options& o = options_;
  // Options 2 to 10; a check box whose state changes runs its reaction.
  comboFile->setEditText(FromBytes(o.last_file));
  comboSub->setEditText(FromBytes(o.last_sub_file));
  comboParams->setEditText(FromBytes(o.parameters));
  cbFullscreen->setChecked(o.fullscreen);
  cbIdx->setChecked(o.idx);
  cbShutdown->setChecked(o.shutdown);
  cbOnTop->setChecked(o.on_top);
  cbLoop->setChecked(o.loop);
  cbAspect->setEditText(FromBytes(o.movie_aspect));
  // The histories; the texts above stay.
  comboFile->SetHistory(o.HistoryList(History::kFiles));
  comboSub->SetHistory(o.HistoryList(History::kSubtitles));
  comboParams->SetHistory(o.HistoryList(History::kParameters));
  comboDVDFolder->SetHistory(o.HistoryList(History::kDVDFolders));
  // Options 11 to 59 that the main window holds.
  comboDVDFolder->setEditText(FromBytes(o.last_dvd_folder));
  comboTitle->setEditText(FromBytes(o.title));
  comboALang->setEditText(FromBytes(o.alang));
  comboSLang->setEditText(FromBytes(o.slang));
  cbCustomVolume->setChecked(o.custom_volume);
  lVolume->setText(QString::number(tbVolume->value()));
  tbVolume->setValue(o.volume);
  // 60.-62. The focus, the media tab with its reaction, the playlist panel.
  comboFile->setFocus();
  const QSignalBlocker quiet(tcMedia);
  tcMedia->setCurrentIndex(o.input_media);
  if (o.input_media > 0) comboTitle->setFocus();
  tcMediaChange();
  if (o.playlist != playlist_visible_) TogglePlaylistPanel();
}

void TORVMainForm::StoreControlsIntoOptions() {
  Options& o = options_;
  o.last_file = ToBytes(comboFile->currentText());
  o.last_sub_file = ToBytes(comboSub->currentText());
  o.parameters = ToBytes(comboParams->currentText());
  o.fullscreen = cbFullscreen->isChecked();
  o.idx = cbIdx->isChecked();
  o.shutdown = cbShutdown->isChecked();
  o.on_top = cbOnTop->isChecked();
  o.loop = cbLoop->isChecked();
  o.movie_aspect = ToBytes(cbAspect->currentText());
  o.last_dvd_folder = ToBytes(comboDVDFolder->currentText());
  o.title = ToBytes(comboTitle->currentText());
  o.alang = ToBytes(comboALang->currentText());
  o.slang = ToBytes(comboSLang->currentText());
  o.custom_volume = cbCustomVolume->isChecked();
  o.volume = tbVolume->value();
  o.input_media = tcMedia->currentIndex();
  o.playlist = playlist_visible_;
  o.HistoryList(History::kFiles) = comboFile->History();
  o.HistoryList(History::kSubtitles) = comboSub->History();
  o.HistoryList(History::kParameters) = comboParams->History();
  o.HistoryList(History::kDVDFolders) = comboDVDFolder->History();
}

void TORVMainForm::tcMediaChange() {
  const int tab = tcMedia->currentIndex();
  const auto show = [](std::initializer_list<QWidget*> widgets, bool visible) {
    for (QWidget* widget : widgets) widget->setVisible(visible);
  };
  show({comboFile, btnSelFile, Label2, comboSub, btnSelSub}, tab == 0);
  show({Label1, comboTitle, Label5, comboALang, Label6, comboSLang}, tab > 0);
  show({Label7, comboDVDFolder, btnSelDVDFolder}, tab == 2);
  if (tab == 0) comboFile->setFocus();
  if (tab == 1 || tab == 2) comboTitle->setFocus();
}

void TORVMainForm::TogglePlaylistPanel() {
  playlist_visible_ = !playlist_visible_;
  FitWindowSize();
  for (QAction* action : {ActionPlDel, ActionPlUp, ActionPlDown}) {
    action->setVisible(playlist_visible_);
  }
  lbPlaylist->setVisible(playlist_visible_);
}

void TORVMainForm::ApplyOnTop(bool on) {
  if (on == on_top_state_) return;
  // The settings panel comes first; the main window follows and is activated.
  // An embedded panel is a part of the main window.
  QWidget* panel = settings_embedded_ || !kPanelTakesOnTop ? nullptr : settings_form_;
  for (QWidget* window : {panel, static_cast<QWidget*>(this)}) {
    if (window == nullptr) continue;
    const bool shown = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown) window->show();
  }
  if (isVisible()) activateWindow();
  on_top_state_ = on;
}

void TORVMainForm::ApplyTransparency(bool on) {
  if (on == transparent_state_) return;
  if (environment_.opacity_supported) {
    QWidget* panel = settings_embedded_ ? nullptr : settings_form_;
    for (QWidget* window :
         {static_cast<QWidget*>(this), panel, static_cast<QWidget*>(result_form_)}) {
      if (window != nullptr) window->setWindowOpacity(on ? kTranslucentOpacity : 1.0);
    }
  }
  transparent_state_ = on;
}

void TORVMainForm::ShowErrorBox(const QString& text) {
  ShowMessage(QStringLiteral("Orv - ") + FromBytes(LangText("Errors", "103", "Hiba")), text);
}

void TORVMainForm::SetPlaying(bool value) {
  playing_ = value;
  ActionStart->setEnabled(!value);
  ActionStop->setVisible(value);
  lbPlaylist->setEnabled(!value);
  for (QAction* action : {ActionPlToggle, ActionPlAdd, ActionPlDel, ActionPlUp, ActionPlDown}) {
    action->setEnabled(!value);
  }
  if (environment_.screen_saver != nullptr) {
    if (value && options_.disable_scr_saver) {
      environment_.screen_saver->Inhibit();
    } else {
      environment_.screen_saver->Release();
    }
  }
  // What the strip showed goes with the run; the previous and next rows change with a row.
  UpdateControlStrip(value ? controlStrip->State() : PlaybackState{});
}

void TORVMainForm::SetMediaFile(const QString& path) {
  comboFile->setEditText(path);
  comboSub->setEditText(QString());
}

void TORVMainForm::ApplyCaption() {
  setWindowTitle(FromBytes(
      CaptionText(LangText("Main", "100", kCaptionTemplate), ORV_VERSION, player_version_)));
}

void TORVMainForm::SetPlayerVersion(const std::string& version) {
  player_version_ = version;
  ApplyCaption();
  if (settings_form_ != nullptr) settings_form_->SetVersions(ORV_VERSION, version);
}

void TORVMainForm::TranslateMainWindow() {
  UseQtTranslations(Languages().CurrentLanguage());
  ApplyCaption();
  // Tab titles do not fall back to English.
  const char* tab_keys[] = {"101", "110", "111"};
  for (int tab = 0; tab < 3; ++tab) {
    const std::string title = LangText("Main", tab_keys[tab], "");
    if (!title.empty()) tcMedia->setTabText(tab, FromBytes(title));
  }
  for (const TextRow& row : kMainTexts) TranslateComponent(row.target(*this), row.section, row.key);
  controlStrip->ApplyLanguage();
  if (const QString filter = TranslatedText("OpenDialogs", "201"); !filter.isEmpty()) {
    OpenSubDialog->filter = filter;
  }
  if (const QString title = TranslatedText("Playlist", "400"); !title.isEmpty()) {
    OpenPlDialog->title = title;
  }
  if (const QString title = TranslatedText("Playlist", "401"); !title.isEmpty()) {
    SavePlDialog->title = title;
  }
  FitTexts();
}

void TORVMainForm::FitTexts() {
  // Labels and check boxes take the width their text needs; where a text is longer than its
  // designed place, the columns of the option rows move right to make room.
  for (QLabel* label : {Label1, Label2, Label3, Label5, Label6, Label7, Label8})
    label->adjustSize();
  for (QCheckBox* box : {cbFullscreen, cbShutdown, cbCustomVolume, cbLoop, cbOnTop, cbIdx}) {
    box->adjustSize();
  }
  constexpr int kGap = 4;
  const auto right = [](const QWidget* w) { return w->x() + w->width(); };
  const int second =
      std::max({112, right(cbFullscreen) + kGap, right(cbLoop) + kGap, right(cbIdx) + kGap});
  for (QWidget* w : {static_cast<QWidget*>(cbShutdown), static_cast<QWidget*>(cbOnTop),
                     static_cast<QWidget*>(cbAspect)}) {
    w->move(second, w->y());
  }
  Label8->move(right(cbAspect) + 7, Label8->y());
  cbCustomVolume->move(std::max(288, right(cbShutdown) + kGap), cbCustomVolume->y());

  // A button grows to its text: those at the right edge to the left, the others to the right.
  for (QPushButton* button : findChildren<QPushButton*>()) {
    // The settings panel's buttons are among the children; they have places of their own.
    if (!button->property("designedWidth").isValid()) continue;
    const QString text = QString(button->text()).remove(QLatin1Char('&'));
    const int needed = button->fontMetrics().horizontalAdvance(text) + 10;
    const int designed = button->property("designedWidth").toInt();
    const int width = std::max(designed, needed);
    const int anchored_right = button->property("designedRight").toInt();
    const int parent_left = button->parentWidget()->mapTo(this, QPoint(0, 0)).x();
    const bool right_column = parent_left + anchored_right >= kClientWidth - 16;
    button->setGeometry(right_column ? anchored_right - width : button->x(), button->y(), width,
                        button->height());
  }
}

void TORVMainForm::ReadPlayerVersion() { session_->AskPlayer(); }

bool TORVMainForm::ArgumentsAct() const {
  return !environment_.arguments.names.empty() || environment_.arguments.start;
}

void TORVMainForm::HandleArguments() {
  const StartArguments& arguments = environment_.arguments;
  if (!ArgumentsAct()) return;
  // Only the first name is opened.
  if (!arguments.names.empty()) {
    const std::string& first = arguments.names.front();
    if (IsPlaylistFile(first)) {
      LoadPlaylistFile(first);
      if (!playlist_visible_) TogglePlaylistPanel();
    } else {
      SetMediaFile(FromBytes(first));
    }
  }
  const bool start = arguments.start || options_.auto_start_cmd_line;
  if (start && !close_requested_) ActionStart->trigger();
}

void TORVMainForm::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  // A button that has the focus takes Enter itself; from anywhere else Enter presses the
  // default button. An open list of a combo box keeps its Enter and never gets here.
  if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused != nullptr) {
    if (focused->isEnabled()) focused->click();
  } else if (ActionStart->isEnabled()) {
    ActionStart->trigger();
  }
  event->accept();
}

void TORVMainForm::moveEvent(QMoveEvent* event) {
  if (settings_form_ != nullptr && settings_form_->isVisible()) PlaceBesideMainWindow();
  QWidget::moveEvent(event);
}

}  // namespace orv
