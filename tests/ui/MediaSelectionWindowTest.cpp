// Files reaching the main window through its choosers and by drops: real drop events sent
// to the window and its fields, and dialogs answered through the file dialog's seam.
#include <QAction>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTreeView>

#include <gmock/gmock.h>

#include "MainWindowFixture.h"
#include "app/HistoryCombo.h"
#include "localization/ui/FileDialogSpec.h"
#include "platform/Desktop.h"
#include "util/ui/Bytes.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::MainWindowTest;
using testing::RecordingDesktop;

// A file URL as the desktop hands it over: every byte of the path kept.
QUrl FileUrl(const std::string& path) {
  // A byte such as E1 travels as %E1 and is not read as UTF-8 on the way. The slash is exempt, so
  // the path keeps its parts.
  return QUrl::fromEncoded(QByteArray("file://") +
                           QByteArray::fromStdString(path).toPercentEncoding("/"));
}

// Shown builds a window with two known rows, Drop sends it a drag and a drop, and Answer decides
// what the next file dialog returns. The tests then read the fields, Rows and Starts.
class MediaSelectionWindowTest : public MainWindowTest {
 protected:
  // Set in the constructor because Create copies the pointer into the window's environment.
  MediaSelectionWindowTest() { desktop_ = &desktop; }
  // The answer is static and its handler captures this fixture, so it must not outlive the test.
  ~MediaSelectionWindowTest() override { FileDialogSpec::TestAnswer() = nullptr; }

  // The window, shown so that the playlist's rows have their places, with rows a and b.
  TORVMainForm& Shown(bool auto_start, bool playlist_visible = true) {
    std::filesystem::remove(program_ + "playlist.mpl");  // the rows of a window before
    // The settings must be on disk before Create. Playlist decides whether the panel starts open,
    // AutoStartDragDrop whether a drop may start the player.
    temp_.Write("program/orv.ini", std::string("[Main]\r\nAutoStartDragDrop=") +
                                       (auto_start ? "1" : "0") +
                                       "\r\nPlaylist=" + (playlist_visible ? "1" : "0") + "\r\n");
    TORVMainForm& w = Create();
    w.playlist().AddPlaylistItem("/m/a.avi", "");
    w.playlist().AddPlaylistItem("/m/b.avi", "");
    w.show();
    // Made last, so Starts counts from zero for this window. It watches an action of the window
    // and is replaced with the next one.
    starts_ = std::make_unique<QSignalSpy>(w.ActionStart, &QAction::triggered);
    return w;
  }

  // Drags `urls` onto `target` at `at` (the target's coordinates) and drops them there, as
  // the desktop does: the drop goes to whoever accepted the drag.
  static bool Drop(QWidget* target, QPoint at, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    // Text travels beside the URLs, so a field that took the drop for itself would show it.
    data.setText(QStringLiteral("dragged text"));
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // Both steps have to be accepted: a drag that is welcomed and then refused at the drop counts
    // as a failure.
    return enter.isAccepted() && drop.isAccepted();
  }
  static QList<QUrl> Files(const std::vector<std::string>& paths) {
    QList<QUrl> urls;
    for (const std::string& path : paths) urls << FileUrl(path);
    return urls;
  }
  // The middle of a playlist row, or of the empty room below the rows, in window coordinates.
  static QPoint OnRow(TORVMainForm& w, int row) {
    // Measures row 0 and steps down by its height, so the asked row need not exist. With rows 20
    // high, row 4 lies 80 below the centre of row 0, which is empty room in a list of two. The
    // list needs at least one row, and all rows the same height.
    QTreeView* list = w.lbPlaylist;
    const QRect first = list->visualRect(list->model()->index(0, 0));
    const QPoint in_rows(first.center().x(), first.center().y() + row * first.height());
    return list->viewport()->mapTo(&w, in_rows);
  }
  // Each row becomes "media|subtitle", so a row without a subtitle ends in the bar, as in
  // "/m/a.avi|".
  static std::vector<std::string> Rows(TORVMainForm& w) {
    std::vector<std::string> rows;
    for (const PlaylistItem& row : w.playlist().Rows()) {
      rows.push_back(row.MediaPath + "|" + row.SubtitlePath);
    }
    return rows;
  }
  // Needs Shown to have run; until then starts_ is null.
  int Starts() const { return static_cast<int>(starts_->count()); }

  // The next dialog answers with these URLs (none: cancelled) and is kept for a look.
  void Answer(QList<QUrl> urls) {
    // The URLs are captured by value because the handler runs later, when a dialog opens and
    // Answer has long returned.
    FileDialogSpec::TestAnswer() = [this, urls](QFileDialog& dialog) {
      shown_.title = dialog.windowTitle();
      shown_.folder = dialog.directory().absolutePath();
      shown_.filters = dialog.nameFilters();
      shown_.mode = dialog.fileMode();
      return urls;
    };
  }
  // Holds what the latest answered dialog looked like; the next one overwrites it.
  struct ShownDialog {
    QString title;
    QString folder;
    QStringList filters;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
  } shown_;

  // The recorder itself; desktop_ in the base class is only the pointer to it that the window is
  // given.
  RecordingDesktop desktop;
  std::unique_ptr<QSignalSpy> starts_;
};

// A point in window coordinates that has to miss the playlist, for drops that belong to the window
// and not to a row.
constexpr QPoint kAboveThePlaylist(200, 230);

// Each case gets a new window with rows a and b, old texts in both fields and tab 2 in front, so
// whatever the drop changed, and whatever it left alone, can be seen.
TEST_F(MediaSelectionWindowTest, DropsOntoTheWindow) {
  enum Place { kElsewhere, kRow1, kBelowRows };
  const struct {
    const char* what;
    bool playlist_visible;
    bool auto_start;
    Place place;
    std::vector<std::string> files;
    const char* file;  // comboFile afterwards
    const char* sub;   // comboSub afterwards
    std::vector<std::string> rows;
    int starts;
  } cases[] = {
      {"three media, the playlist hidden",
       false,
       true,
       kElsewhere,
       {"/m/x.avi", "/m/y.avi", "/m/z.avi"},
       "/m/x.avi",
       "",
       {"/m/a.avi|", "/m/b.avi|", "/m/x.avi|", "/m/y.avi|", "/m/z.avi|"},
       1},
      {"one media file",
       true,
       true,
       kElsewhere,
       {"/m/x.avi"},
       "/m/x.avi",
       "",
       {"/m/a.avi|", "/m/b.avi|"},
       1},
      {"media onto the shown playlist",
       true,
       true,
       kRow1,
       {"/m/x.avi", "/m/y.mkv"},
       "/old.avi",
       "/old.srt",
       {"/m/a.avi|", "/m/b.avi|", "/m/x.avi|", "/m/y.mkv|"},
       0},
      {"subtitle onto a row",
       true,
       true,
       kRow1,
       {"/m/x.srt"},
       "/old.avi",
       "/old.srt",
       {"/m/a.avi|", "/m/b.avi|/m/x.srt"},
       0},
      {"subtitle below the rows",
       true,
       true,
       kBelowRows,
       {"/m/x.srt"},
       "/old.avi",
       "/old.srt",
       {"/m/a.avi|", "/m/b.avi|"},
       0},
      {"subtitle elsewhere",
       true,
       true,
       kElsewhere,
       {"/m/x.SUB"},
       "/old.avi",
       "/m/x.SUB",
       {"/m/a.avi|", "/m/b.avi|"},
       0},
      {"subtitle, then media",
       true,
       false,
       kElsewhere,
       {"/m/x.srt", "/m/y.avi"},
       "/old.avi",
       "/m/x.srt",
       {"/m/a.avi|", "/m/b.avi|", "/m/y.avi|"},
       0},
  };
  for (const auto& c : cases) {
    TORVMainForm& w = Shown(c.auto_start, c.playlist_visible);
    // Starts on a tab other than 0, so a switch made by the drop shows.
    w.tcMedia->setCurrentIndex(2);
    w.comboFile->setEditText(QStringLiteral("/old.avi"));
    w.comboSub->setEditText(QStringLiteral("/old.srt"));
    // Row 1 is b, the second row. Row 4 lies past the two rows, so it stands for the room below
    // them.
    const QPoint at =
        c.place == kElsewhere ? kAboveThePlaylist : OnRow(w, c.place == kRow1 ? 1 : 4);
    EXPECT_TRUE(Drop(&w, at, Files(c.files))) << c.what;
    EXPECT_EQ(w.comboFile->currentText(), QString::fromUtf8(c.file)) << c.what;
    EXPECT_EQ(w.comboSub->currentText(), QString::fromUtf8(c.sub)) << c.what;
    // The second character tells a dropped path from the old one: "/m/x.avi" has an m there,
    // "/old.avi" an o. Tab 0 is therefore expected just where the media field took a dropped file,
    // and tab 2 stays in the other cases.
    EXPECT_EQ(w.tcMedia->currentIndex(), c.file[1] == 'm' ? 0 : 2) << c.what;
    EXPECT_THAT(Rows(w), ElementsAreArray(c.rows)) << c.what;
    // Holds for the first case too, which begins with the panel hidden: dropping several media
    // files opens it.
    EXPECT_TRUE(w.PlaylistVisible()) << c.what;
    EXPECT_EQ(Starts(), c.starts) << c.what;
    // The spy watches an action of this window, so it goes before the window does.
    starts_.reset();
    Destroy();
    messages_.clear();
  }
}

// The list file does not become a row itself: its two entries are added behind a and b, and the
// hidden panel opens.
TEST_F(MediaSelectionWindowTest, ADroppedPlaylistFileIsLoadedAndShown) {
  const std::string list = temp_.Write("lists/l.m3u", "/m/p.avi\n/m/q.avi\n");
  TORVMainForm& w = Shown(false, false);
  EXPECT_TRUE(Drop(&w, kAboveThePlaylist, Files({list})));
  EXPECT_THAT(Rows(w), ElementsAre("/m/a.avi|", "/m/b.avi|", "/m/p.avi|", "/m/q.avi|"));
  EXPECT_TRUE(w.PlaylistVisible());
  EXPECT_EQ(Starts(), 0);
}

// A drop on a text field is handled as if it had hit the window, so the file goes where its type
// belongs.
TEST_F(MediaSelectionWindowTest, FilesDroppedOnAFieldAreTheWindowsButItsTextIsItsOwn) {
  TORVMainForm& w = Shown(false);
  QLineEdit* params = w.comboParams->lineEdit();
  EXPECT_TRUE(Drop(params, QPoint(5, 5), Files({"/m/x.avi"})));
  EXPECT_EQ(w.comboFile->currentText(), QStringLiteral("/m/x.avi"));
  // The drag also carried "dragged text"; the field must not have inserted it.
  EXPECT_EQ(params->text(), QString());

  // A subtitle dropped on the subtitle field lands there as the window decides.
  EXPECT_TRUE(Drop(w.comboSub->lineEdit(), QPoint(5, 5), Files({"/m/x.srt"})));
  EXPECT_EQ(w.comboSub->currentText(), QStringLiteral("/m/x.srt"));
}

TEST_F(MediaSelectionWindowTest, LinksFromElsewhereAreIgnored) {
  // Auto start is on, so a link taken for a media file would also show as a start.
  TORVMainForm& w = Shown(true, false);
  w.comboFile->setEditText(QStringLiteral("/old.avi"));
  const QList<QUrl> links = {QUrl(QStringLiteral("https://example.org/film.avi")),
                             QUrl(QStringLiteral("ftp://example.org/b.srt"))};
  // Tried on the window and on a text field, since a field could take a link on its own account.
  for (QWidget* target :
       {static_cast<QWidget*>(&w), static_cast<QWidget*>(w.comboFile->lineEdit())}) {
    QMimeData data;
    data.setUrls(links);
    // The drag is also checked alone, because Drop returns false as well when only the second step
    // is refused. Here the refusal has to come with the drag.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(Drop(target, QPoint(5, 5), links));
  }
  EXPECT_EQ(w.comboFile->currentText(), QStringLiteral("/old.avi"));
  EXPECT_FALSE(w.PlaylistVisible());
  EXPECT_EQ(w.playlist().Count(), 2);
  EXPECT_EQ(Starts(), 0);

  // Mixed with a local file, only the file counts: it is the first, and the only one.
  QList<QUrl> mixed = links;
  // Placed between the two links, so the file is not simply the first URL of the list.
  mixed.insert(1, FileUrl("/m/x.avi"));
  QMimeData data;
  data.setUrls(mixed);
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_TRUE(Drop(&w, kAboveThePlaylist, mixed));
  EXPECT_EQ(w.comboFile->currentText(), QStringLiteral("/m/x.avi"));
  // A single media file goes to the field only. The rows stay at two and the start comes from auto
  // start.
  EXPECT_EQ(w.playlist().Count(), 2);
  EXPECT_EQ(Starts(), 1);
}

TEST_F(MediaSelectionWindowTest, NamesThatAreNotUtf8ArriveByteForByte) {
  TORVMainForm& w = Shown(false, false);
  // A hex escape takes in every hex digit after it, so the letter that follows must not be one of
  // a to f; the r here ends it.
  const std::string film = "/m/\xE1rv\xFF.avi";
  const std::string second = "/m/m\xE1sik.avi";
  const std::string subtitle = "/m/\xE1rv.srt";
  // Two media files become rows 2 and 3, behind a and b, and the first of them also fills the
  // media field.
  EXPECT_TRUE(Drop(&w, kAboveThePlaylist, Files({film, second})));
  EXPECT_EQ(ToBytes(w.comboFile->currentText()), film);
  // Row 2 is the film just added, so the subtitle has to join that row.
  EXPECT_TRUE(Drop(&w, OnRow(w, 2), Files({subtitle})));
  EXPECT_THAT(Rows(w), ElementsAre("/m/a.avi|", "/m/b.avi|", film + "|" + subtitle, second + "|"));

  Answer({FileUrl(second), FileUrl(film)});
  w.ActionBrowseFile->trigger();
  EXPECT_EQ(ToBytes(w.comboFile->currentText()), second);
  // The list had four rows before the dialog, so its files became rows 4 and 5. They keep the
  // order of the answer, which puts film in row 5.
  EXPECT_EQ(w.playlist().Row(5).MediaPath, film);
  Answer({FileUrl(subtitle), FileUrl("/m/b.srt")});
  w.ActionBrowseSub->trigger();
  // Several chosen subtitles share the one field, joined by commas in the order of the answer.
  EXPECT_EQ(ToBytes(w.comboSub->currentText()), subtitle + ",/m/b.srt");
}

TEST_F(MediaSelectionWindowTest, ADroppedNameNoPlaylistCanHoldIsRefusedAlone) {
  TORVMainForm& w = Shown(false);
  // The line break is the part that is refused. The good file of the same drop still arrives, at
  // the end of the list and not at the row it was dropped on.
  EXPECT_TRUE(Drop(&w, OnRow(w, 0), Files({"/m/x\ny.avi", "/m/z.avi"})));
  EXPECT_THAT(Rows(w), ElementsAre("/m/a.avi|", "/m/b.avi|", "/m/z.avi|"));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].contains(QStringLiteral("/m/x\ny.avi")));
}

// Follows one window through a cancelled dialog, one file, several files and a list file. Each
// step builds on the fields and rows the one before has left.
TEST_F(MediaSelectionWindowTest, TheMediaDialog) {
  // The types listed here come back below as the patterns of the first filter: ".avi;.mkv" gives
  // "*.avi *.mkv".
  temp_.Write("program/orv.ini", "[Main]\r\nFileTypes=.avi;.mkv\r\nPlaylist=0\r\n");
  TORVMainForm& w = Create();
  w.comboSub->setEditText(QStringLiteral("/old.srt"));
  Answer({});
  w.ActionBrowseFile->trigger();
  // No language file is written in this test, so the built-in Hungarian texts are expected.
  EXPECT_EQ(shown_.title, QStringLiteral("File megnyitása"));
  EXPECT_THAT(shown_.filters, ElementsAre(QStringLiteral("Film fileok (*.avi *.mkv)"),
                                          QStringLiteral("Minden file (*.*)")));
  EXPECT_EQ(shown_.mode, QFileDialog::ExistingFiles);
  EXPECT_EQ(w.comboFile->currentText(), QString());  // cancelled

  Answer({FileUrl("/m/x.avi")});
  w.btnSelFile->click();
  EXPECT_EQ(w.comboFile->currentText(), QStringLiteral("/m/x.avi"));
  // One chosen file fills the field and adds no row.
  EXPECT_EQ(w.playlist().Count(), 0);

  Answer({FileUrl("/m/x.avi"), FileUrl("/m/y.avi"), FileUrl("/m/z.avi")});
  w.btnSelFile->click();
  // With several files all of them become rows, including the first, which is also in the field.
  EXPECT_THAT(Rows(w), ElementsAre("/m/x.avi|", "/m/y.avi|", "/m/z.avi|"));
  EXPECT_EQ(w.comboSub->currentText(), QStringLiteral("/old.srt"));
  // Choosing several files leaves a hidden panel hidden, unlike dropping them.
  EXPECT_FALSE(w.PlaylistVisible());

  const std::string list = temp_.Write("lists/l.m3u", "/m/p.avi\n");
  // When the list file comes first, its entry p is added and the other files of the same answer, q
  // and r, are not. The media field keeps x and the panel opens.
  Answer({FileUrl(list), FileUrl("/m/q.avi"), FileUrl("/m/r.avi")});
  w.btnSelFile->click();
  EXPECT_THAT(Rows(w), ElementsAre("/m/x.avi|", "/m/y.avi|", "/m/z.avi|", "/m/p.avi|"));
  EXPECT_EQ(w.comboFile->currentText(), QStringLiteral("/m/x.avi"));
  EXPECT_TRUE(w.PlaylistVisible());
}

TEST_F(MediaSelectionWindowTest, TheSubtitleDialogOpensBesideTheMediaFile) {
  TORVMainForm& w = Create();
  const std::string films = temp_.Path() + "films";
  std::filesystem::create_directories(films);
  // Only the folder exists. The film is never written, as the dialog needs just the folder part of
  // the path.
  w.comboFile->setEditText(QString::fromStdString(films + "/film.avi"));
  w.comboSub->setEditText(QString());
  Answer({});
  w.btnSelSub->click();
  EXPECT_EQ(shown_.folder, QString::fromStdString(films));
  EXPECT_EQ(shown_.mode, QFileDialog::ExistingFiles);
  EXPECT_EQ(w.comboSub->currentText(), QString());  // cancelled

  Answer({FileUrl(films + "/a.srt"), FileUrl(films + "/b.srt")});
  w.btnSelSub->click();
  EXPECT_EQ(ToBytes(w.comboSub->currentText()), films + "/a.srt," + films + "/b.srt");
  // A new choice replaces the field's text: after a and b it holds c alone.
  Answer({FileUrl(films + "/c.srt")});
  w.btnSelSub->click();
  EXPECT_EQ(ToBytes(w.comboSub->currentText()), films + "/c.srt");
}

// The picker starts in the folder the field names, asks for a folder and not for files, and leaves
// the field alone when cancelled.
TEST_F(MediaSelectionWindowTest, TheDvdFolderPicker) {
  TORVMainForm& w = Create();
  const std::string start = temp_.Path() + "discs";
  std::filesystem::create_directories(start);
  w.comboDVDFolder->setEditText(QString::fromStdString(start));
  Answer({});
  w.btnSelDVDFolder->click();
  EXPECT_EQ(shown_.folder, QString::fromStdString(start));
  EXPECT_EQ(shown_.mode, QFileDialog::Directory);
  EXPECT_EQ(shown_.title,
            QStringLiteral("Válaszd ki a mappát, amiben a VIDEO_TS almappa található!"));
  EXPECT_EQ(ToBytes(w.comboDVDFolder->currentText()), start);  // cancelled

  // The name holds a byte that is not UTF-8, and the folder is never created; the field has to
  // take the path byte for byte.
  const std::string chosen = start + "/\xE1lom";
  Answer({FileUrl(chosen)});
  w.btnSelDVDFolder->click();
  EXPECT_EQ(ToBytes(w.comboDVDFolder->currentText()), chosen);
}

TEST_F(MediaSelectionWindowTest, TheReadMeOfTheLanguage) {
  // The read me of the set language comes first and the English one stands in when it is absent.
  // The last case has neither file, and the English name is still handed to the desktop.
  const struct {
    const char* language;  // in orv.ini; "hun" is built in
    std::vector<std::string> present;
    const char* opened;
  } cases[] = {
      {"hun", {"orv_hun.txt", "orv_enu.txt"}, "orv_hun.txt"},
      {"hun", {"orv_enu.txt"}, "orv_enu.txt"},
      {"enu", {"orv_hun.txt", "orv_enu.txt"}, "orv_enu.txt"},
      {"enu", {}, "orv_enu.txt"},
  };
  for (const auto& c : cases) {
    // Clears away what the case before left, its read me files and its settings included.
    std::filesystem::remove_all(program_);
    temp_.Write("program/lang/enu.lng", "[Main]\r\n102=Browse\r\n");
    temp_.Write("program/orv.ini", std::string("[Main]\r\nLanguage=") + c.language + "\r\n");
    for (const std::string& name : c.present) temp_.Write("program/" + name, "read me");
    TORVMainForm& w = Create();
    // The recorder belongs to the fixture and outlives each window, so it still holds the file of
    // the case before.
    desktop.opened.clear();
    w.btnHelp->click();
    EXPECT_THAT(desktop.opened, ElementsAre(program_ + c.opened)) << c.language;
    Destroy();
  }
}

TEST_F(MediaSelectionWindowTest, TheReadMeIsThatOfTheProgramFolderWhateverTheWorkingFolder) {
  // Carries the name that would be tried first for Hungarian. A lookup in the working folder would
  // find it.
  temp_.Write("elsewhere/orv_hun.txt", "not ours");
  const std::filesystem::path before = std::filesystem::current_path();
  // The working folder belongs to the whole process, so it is put back below, before the temp
  // folder goes.
  std::filesystem::current_path(temp_.Path() + "elsewhere");
  TORVMainForm& w = Create();
  w.btnHelp->click();
  std::filesystem::current_path(before);
  // The program folder has no Hungarian read me here, so the fallback name is expected, with the
  // program folder's path.
  EXPECT_THAT(desktop.opened, ElementsAre(program_ + "orv_enu.txt"));
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

using ShownWindowTest = testing::MainWindowTest;

// The window hides its children as it goes; its list must not read rows that are gone.
TEST_F(ShownWindowTest, AShownWindowWithRowsGoesCleanly) {
  TORVMainForm& w = Create();
  w.show();
  w.SetMediaFile(QStringLiteral("/m/a.avi"));
  // Adds the media file set above as a row, so the list has something to draw when the window
  // goes.
  w.ActionPlAdd->trigger();
  // This call is the check: reading a row that is gone could crash here.
  Destroy();
  SUCCEED();
}

}  // namespace
}  // namespace orv
