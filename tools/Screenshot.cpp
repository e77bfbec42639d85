// Draws Orvane's windows into PNG files, to keep the pictures in docs/ current:
//   screenshot LANG_FOLDER LANGUAGE(enu or empty) PLAYLIST(1/0) OUT.png
//     the main window in a language, with the playlist shown or hidden;
//   screenshot output LANG_FOLDER LANGUAGE(enu or empty) OUT.png
//     the output window after the real player has played a short clip the tool makes;
//   screenshot settings LANG_FOLDER LANGUAGE(enu or empty) OUT.png
//     the six pages of the settings panel side by side, three to a row;
//   screenshot filetypes LANG_FOLDER LANGUAGE(enu or empty) OUT.png
//   screenshot sharedtype LANG_FOLDER LANGUAGE(enu or empty) OUT.png
//     the file types dialog over a made-up desktop (the real one is never asked);
//   screenshot addextension LANG_FOLDER LANGUAGE(enu or empty) OUT.png
//     the file types dialog's add dialog with an extension typed;
//   screenshot equalizer LANG_FOLDER LANGUAGE(enu or empty) OUT.png
//     the equalizer window with a few presets, one of them chosen;
//   screenshot strip LANG_FOLDER LANGUAGE(enu or empty) OUT.png
//     the main window with its control strip while the real player plays the second row of a
//     playlist of clips the tool makes.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdio>
#include <fstream>
#include <memory>

#include "MediaFiles.h"
#include "app/HistoryCombo.h"
#include "app/MainUnit.h"
#include "localization/Langunit.h"
#include "playback/PlayerArguments.h"
#include "playback/PlayerControl.h"
#include "playback/ui/ResultUnit.h"
#include "settings/ui/AddExtensionUnit.h"
#include "settings/ui/EQUnit.h"
#include "settings/ui/FileAssocUnit.h"
#include "settings/ui/SettingsUnit.h"

namespace {

void CopyLanguages(const char* from, const QTemporaryDir& program) {
  QDir().mkpath(program.filePath(QStringLiteral("lang")));
  for (const QString& file :
       QDir(QString::fromLocal8Bit(from)).entryList({QStringLiteral("*.lng")})) {
    QFile::copy(QString::fromLocal8Bit(from) + QLatin1Char('/') + file,
                program.filePath(QStringLiteral("lang/") + file));
  }
}

int MainWindowPicture(char* argv[]) {
  QTemporaryDir program;
  const std::string folder = program.path().toStdString() + "/";
  CopyLanguages(argv[1], program);
  std::ofstream(folder + "orv.ini")
      << "[Main]\r\nLanguage=" << argv[2] << "\r\nPlaylist=" << argv[3]
      << "\r\nLastFile=/home/anna/Filmek/Egy film.avi\r\n";
  orv::TORVMainForm window({{folder, ""}, false, nullptr, "", {}});
  window.FormCreate();
  window.show();
  QTimer::singleShot(500, [&] {
    window.grab().save(QString::fromLocal8Bit(argv[4]));
    QApplication::quit();
  });
  return QApplication::exec();
}

// A main window over `folder` that plays with the installed player, its messages on the
// standard error; null when no player is installed.
std::unique_ptr<orv::TORVMainForm> WindowWithPlayer(const std::string& folder) {
  const std::string player = orv::FindPlayer(folder).value_or("");
  if (player.empty()) {
    std::fprintf(stderr, "mplayer is not installed\n");
    return nullptr;
  }
  auto window = std::make_unique<orv::TORVMainForm>(
      orv::MainWindowEnvironment{{folder, ""}, false, nullptr, player, {}});
  window->show_message = [](const QString&, const QString& text) {
    std::fprintf(stderr, "message: %s\n", text.toLocal8Bit().constData());
  };
  window->FormCreate();
  return window;
}

int OutputWindowPicture(char* argv[]) {
  QTemporaryDir program;
  const std::string folder = program.path().toStdString() + "/";
  CopyLanguages(argv[2], program);
  QDir().mkpath(program.filePath(QStringLiteral("Filmek")));
  const std::string clip = folder + "Filmek/Egy film.y4m";
  orv::testing::WriteY4m(clip, 160, 120, 50);
  // The player draws nowhere and plays no sound; its output is what the picture is about.
  std::ofstream(folder + "orv.ini")
      << "[Main]\r\nLanguage=" << argv[3]
      << "\r\nPlaylist=0\r\nShowResultWindow=1\r\nShowResultOnErrorOnly=0\r\n"
         "Parameters=-vo null -ao null\r\n";
  const std::unique_ptr<orv::TORVMainForm> playing = WindowWithPlayer(folder);
  if (!playing) return 1;
  orv::TORVMainForm& window = *playing;
  window.show();
  window.SetMediaFile(QString::fromStdString(clip));
  window.ActionStart->trigger();
  orv::TResultForm* output = window.ResultForm();
  if (!QTest::qWaitFor([&] { return !window.Playing() && !output->HasPendingLines(); }, 60000)) {
    std::fprintf(stderr, "the player did not end\n");
    return 1;
  }
  // Tall enough to show the whole run at once, from the command line to the exit line.
  QScrollBar* scroll = output->Memo()->verticalScrollBar();
  for (int height = output->height(); scroll->maximum() > 0 && height < 1200; height += 20) {
    output->resize(output->width(), height);
    QTest::qWait(20);
  }
  output->raise();
  QTest::qWait(500);
  return output->grab().save(QString::fromLocal8Bit(argv[4])) ? 0 : 1;
}

int SettingsPicture(char* argv[]) {
  QTemporaryDir program;
  const std::string folder = program.path().toStdString() + "/";
  CopyLanguages(argv[2], program);
  std::ofstream(folder + "orv.ini")
      << "[Main]\r\nLanguage=" << argv[3]
      << "\r\nCache=1\r\nCacheSize=1024\r\n[Video]\r\nPanScan=1\r\nPanScanValue=50\r\n"
         "[Font]\r\nFontFace=DejaVu Sans\r\nFont=/usr/share/fonts/truetype/dejavu/"
         "DejaVuSans.ttf\r\nSetFontScale=1\r\nFontScale=3\r\n";
  orv::MainWindowEnvironment environment{{folder, ""}, false, nullptr, "", {}};
  // A drive and a few fonts, as a machine with an optical drive shows them.
  environment.settings_services.list_optical_drives = [] {
    return std::vector<std::string>{"/dev/sr0"};
  };
  environment.settings_services.list_fonts = [] {
    return std::vector<std::string>{"DejaVu Sans", "DejaVu Sans Mono", "DejaVu Serif"};
  };
  orv::TORVMainForm window(environment);
  window.FormCreate();
  window.SetPlayerVersion("1.5");
  window.show();
  window.ActionSettingsExecute();
  orv::TSettingsForm* panel = window.SettingsForm();
  QTest::qWait(300);
  const QSize page = panel->size();
  constexpr int kGap = 8;
  QImage sheet(3 * page.width() + 2 * kGap, 2 * page.height() + kGap, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  for (int i = 0; i < orv::TSettingsForm::kPageCount; ++i) {
    panel->SetCurrentPage(i);
    QTest::qWait(50);
    painter.drawPixmap((i % 3) * (page.width() + kGap), (i / 3) * (page.height() + kGap),
                       panel->grab());
  }
  painter.end();
  return sheet.save(QString::fromLocal8Bit(argv[4])) ? 0 : 1;
}

// Handlers as a desktop with another player installed shows them.
class PictureAssociations : public orv::FileAssociations {
 public:
  int GetCurrentHandler(const std::string& ext, orv::FileHandler& handler) override {
    if (ext == ".avi" || ext == ".mpg" || ext == ".mpeg") {
      handler = {"orv %f", "Video", "orv", true, ""};
      return 0;
    }
    if (ext == ".wmv" || ext == ".asf") {
      handler = {"vlc %U", "Windows Media", "vlc", false, ""};
      return 0;
    }
    return orv::kAssociationNotFound;
  }
  int Associate(const std::string&) override { return 0; }
  int Unassociate(const std::string&) override { return 0; }
  void NotifyAssociationsChanged() override {}
};

int FileTypesPicture(char* argv[]) {
  QTemporaryDir program;
  CopyLanguages(argv[2], program);
  orv::Languages().SetProgramFolder(program.path().toStdString() + "/");
  if (*argv[3] != '\0') orv::Languages().LoadLanguage(argv[3]);
  PictureAssociations associations;
  std::string file_types = ".avi;.mpg;.mpeg;.wmv;.asf;.mov;.qt;.rm;.rmvb;.mpl";
  orv::TFileAssocForm form(associations, file_types);
  form.FormCreate();
  form.show();
  QTest::qWait(300);
  return form.grab().save(QString::fromLocal8Bit(argv[4])) ? 0 : 1;
}

// A desktop on which .mpg, .mpeg and .mpe are one type, as the shared MIME database has them.
class SharedTypeAssociations : public orv::FileAssociations {
 public:
  int GetCurrentHandler(const std::string& ext, orv::FileHandler& handler) override {
    if (ext == ".avi") {
      handler = {"orv %F", "AVI video", "Orvane", true, "video/x-msvideo"};
      return 0;
    }
    if (ext == ".mpg" || ext == ".mpeg" || ext == ".mpe") {
      handler = {"vlc %U", "MPEG video", "VLC", false, "video/mpeg"};
      return 0;
    }
    if (ext == ".mov" || ext == ".qt") {
      handler.description = "QuickTime video";
      handler.type = "video/quicktime";
    }
    return orv::kAssociationNotFound;
  }
  int Associate(const std::string&) override { return 0; }
  int Unassociate(const std::string&) override { return 0; }
  void NotifyAssociationsChanged() override {}
};

// The dialog just after the user ticked .mpg: every row of its type shows the tick.
int SharedTypePicture(char* argv[]) {
  QTemporaryDir program;
  CopyLanguages(argv[2], program);
  orv::Languages().SetProgramFolder(program.path().toStdString() + "/");
  if (*argv[3] != '\0') orv::Languages().LoadLanguage(argv[3]);
  SharedTypeAssociations associations;
  std::string file_types = ".avi;.mpg;.mov;.mpeg;.qt;.mpe;.mpl";
  orv::TFileAssocForm form(associations, file_types);
  form.FormCreate();
  form.show();
  form.lvTypes->setCurrentItem(form.lvTypes->topLevelItem(1));
  form.lvTypes->topLevelItem(1)->setCheckState(0, Qt::Checked);
  QTest::qWait(300);
  return form.grab().save(QString::fromLocal8Bit(argv[4])) ? 0 : 1;
}

int AddExtensionPicture(char* argv[]) {
  QTemporaryDir program;
  CopyLanguages(argv[2], program);
  orv::Languages().SetProgramFolder(program.path().toStdString() + "/");
  if (*argv[3] != '\0') orv::Languages().LoadLanguage(argv[3]);
  orv::TAddExtensionForm form;
  form.ApplyLanguage();
  form.edExt->setText(QStringLiteral("mkv"));
  form.show();
  QTest::qWait(300);
  return form.grab().save(QString::fromLocal8Bit(argv[4])) ? 0 : 1;
}

int EqualizerPicture(char* argv[]) {
  QTemporaryDir program;
  const std::string folder = program.path().toStdString() + "/";
  CopyLanguages(argv[2], program);
  std::ofstream(folder + "orv.ini")
      << "[Main]\r\nLanguage=" << argv[3]
      << "\r\n[Audio]\r\nEQ=1\r\nEQPreset=Rock\r\nEQSettings=4.5:3:1.5:0:-1.5:-1.5:0:2:"
         "3.5:4.5\r\n";
  std::ofstream(folder + "equalizer.ini")
      << "[Rock]\r\nValue=4.5:3:1.5:0:-1.5:-1.5:0:2:3.5:4.5\r\n\r\n"
         "[Voice]\r\nValue=-3:-2:0:2:4:4:3:0:-2:-3\r\n\r\n";
  orv::MainWindowEnvironment environment{{folder, ""}, false, nullptr, "", {}};
  orv::TORVMainForm window(environment);
  window.FormCreate();
  window.show();
  window.ShowEqualizer();
  QTest::qWait(300);
  return window.EQForm()->grab().save(QString::fromLocal8Bit(argv[4])) ? 0 : 1;
}

int StripPicture(char* argv[]) {
  QTemporaryDir program;
  const std::string folder = program.path().toStdString() + "/";
  CopyLanguages(argv[2], program);
  QDir().mkpath(program.filePath(QStringLiteral("Filmek")));
  const std::vector<std::string> clips = {folder + "Filmek/Nyitány.y4m",
                                          folder + "Filmek/Egy film.y4m",
                                          folder + "Filmek/Stáblista.y4m"};
  for (const std::string& clip : clips) orv::testing::WriteY4m(clip, 160, 120, 50);
  // The player draws nowhere, plays no sound and repeats its clip until the picture is taken.
  std::ofstream(folder + "orv.ini") << "[Main]\r\nLanguage=" << argv[3]
                                    << "\r\nPlaylist=1\r\nParameters=-vo null -ao null -loop 0\r\n";
  const std::unique_ptr<orv::TORVMainForm> playing = WindowWithPlayer(folder);
  if (!playing) return 1;
  orv::TORVMainForm& window = *playing;
  for (const std::string& clip : clips) window.playlist().AddPlaylistItem(clip, "");
  window.show();
  window.lbPlaylist->setCurrentIndex(window.lbPlaylist->model()->index(1, 0));
  window.ActionStart->trigger();
  // The start has taken the parameters; the picture shows the field as a user leaves it.
  window.comboParams->setEditText(QString());
  // What a player reports a quarter of an hour into a film of an hour and a half.
  orv::PlaybackState state;
  state.status = orv::PlaybackStatus::kPlaying;
  state.position = 754;
  state.length = 5421;
  state.volume = 80;
  state.media = clips[1];
  state.title = "Egy film.y4m";
  window.OnPlaybackState(state);
  QTest::qWait(500);
  const bool saved = window.grab().save(QString::fromLocal8Bit(argv[4]));
  window.ActionStop->trigger();
  if (!QTest::qWaitFor([&] { return !window.Playing(); }, 5000)) {
    std::fprintf(stderr, "the player did not stop\n");
    return 1;
  }
  return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc == 5 && QByteArray(argv[1]) == "output") return OutputWindowPicture(argv);
  if (argc == 5 && QByteArray(argv[1]) == "settings") return SettingsPicture(argv);
  if (argc == 5 && QByteArray(argv[1]) == "filetypes") return FileTypesPicture(argv);
  if (argc == 5 && QByteArray(argv[1]) == "sharedtype") return SharedTypePicture(argv);
  if (argc == 5 && QByteArray(argv[1]) == "equalizer") return EqualizerPicture(argv);
  if (argc == 5 && QByteArray(argv[1]) == "addextension") return AddExtensionPicture(argv);
  if (argc == 5 && QByteArray(argv[1]) == "strip") return StripPicture(argv);
  if (argc == 5) return MainWindowPicture(argv);
  return 2;
}
