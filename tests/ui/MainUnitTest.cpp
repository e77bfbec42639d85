/*
 * Drives the real main window through its widgets and actions and checks what it shows and what it
 * saves. Tests of stored settings write program/orv.ini first, because Create() reads it, and look
 * at the saved file only after Destroy(), because the close is what writes it. Error boxes end up
 * in messages_ instead of on the screen, so a test can check both their text and their number. The
 * file, DVD and folder tabs share some controls, so the order in which a test switches tabs and
 * fills boxes matters.
 */
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QTreeView>

#include <gmock/gmock.h>

#include "MainWindowFixture.h"
#include "ShippedLanguages.h"
#include "app/HistoryCombo.h"
#include "core/IniFile.h"
#include "playback/ui/ControlStrip.h"
#include "playback/ui/ResultUnit.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using testing::MainWindowTest;
using testing::TempFolder;

TEST_F(MainWindowTest, AFreshFolderShowsTheBuiltInTextsAndWritesEveryOption) {
  TORVMainForm& w = Create();
  EXPECT_EQ(w.btnStart->text(), QStringLiteral("&Start"));
  EXPECT_EQ(w.Label3->text(), QStringLiteral("MPlayer extra paraméterek"));
  EXPECT_EQ(w.tcMedia->tabText(2), QStringLiteral("DVD mappából"));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Orvane " ORV_VERSION " / MPlayer "));
  // isVisibleTo() asks whether the widget would show if the window did, so the check does not
  // depend on the window being on screen.
  EXPECT_FALSE(w.btnStop->isVisibleTo(&w));
  EXPECT_FALSE(w.PlaylistVisible());  // the stored default hides the playlist
  Destroy();

  const IniFile saved(ProgramIni());
  // ElementsAre checks the order of the sections as well as their names.
  EXPECT_THAT(saved.ReadSections(), ElementsAre("Main", "DVD", "Video", "Audio", "Font", "Window",
                                                "Parameters", "Files", "Subtitles", "DVDFolders"));
  // Counts the keys of the five option sections only; the others hold lists whose keys are
  // numbered items. An option added to or dropped from these sections changes the total.
  size_t options = 0;
  for (const char* section : {"Main", "DVD", "Video", "Audio", "Font"}) {
    options += saved.ReadSection(section).size();
  }
  EXPECT_EQ(options, 63u);
  EXPECT_EQ(saved.Value("Main", "Language"), "enu");
  EXPECT_TRUE(messages_.empty());
}

TEST_F(MainWindowTest, EdgeValuesLoadIntoTheWindowAndWriteBack) {
  // Section and key names match in any case ([main], lastfile). A switch is on for the number 2
  // but off for the word "true", and a volume of 300 is cut to the top of the track bar, 255.
  temp_.Write("program/orv.ini",
              "; a comment\r\n[main]\r\nlastfile=/m/a.avi\r\nFullscreen=2\r\nOnTop=true\r\n"
              "InputMedia=2\r\nPlaylist=1\r\nParameters = -fs\r\n[DVD]\r\nTitle=\r\n"
              "LastDVDFolder=/media/dvd\r\n[Audio]\r\nCustomVolume=1\r\nVolume=300\r\n"
              "[Files]\r\nItem1=/m/b.avi\r\nItem2=\r\nItem3=/m/c.avi\r\n");
  TORVMainForm& w = Create();
  EXPECT_EQ(w.comboFile->currentText(), QStringLiteral("/m/a.avi"));
  // The history ends at the first empty item: Item2 is empty, so Item3 is not loaded.
  EXPECT_EQ(w.comboFile->History(), std::vector<std::string>{"/m/b.avi"});
  EXPECT_TRUE(w.cbFullscreen->isChecked());
  EXPECT_FALSE(w.cbOnTop->isChecked());
  EXPECT_EQ(w.comboParams->currentText(), QString());
  EXPECT_EQ(w.comboTitle->currentText(), QString());
  EXPECT_EQ(w.tbVolume->value(), 255);
  EXPECT_EQ(w.lVolume->text(), QStringLiteral("255"));
  EXPECT_TRUE(w.tbVolume->isEnabled());
  EXPECT_TRUE(w.lVolume->isEnabled());
  EXPECT_EQ(w.tcMedia->currentIndex(), 2);
  EXPECT_TRUE(w.comboDVDFolder->isVisibleTo(&w));
  EXPECT_TRUE(w.PlaylistVisible());
  Destroy();

  const IniFile saved(ProgramIni());
  // The save writes the state of the window, not the text it had read: 2 comes back as 1, "true"
  // as 0 and 300 as 255.
  EXPECT_EQ(saved.Value("Main", "Fullscreen"), "1");
  EXPECT_EQ(saved.Value("Main", "OnTop"), "0");
  EXPECT_EQ(saved.Value("Audio", "Volume"), "255");
  EXPECT_EQ(saved.Value("DVD", "Title"), "");
  EXPECT_EQ(saved.Value("Main", "LastFile"), "/m/a.avi");
  EXPECT_EQ(saved.Value("Files", "Item1"), "/m/b.avi");
  EXPECT_EQ(saved.Value("Files", "Item2"), "");
  // The file is written afresh, so comment lines in it do not survive a run.
  EXPECT_EQ(TempFolder::Read(ProgramIni()).find("comment"), std::string::npos);
}

TEST_F(MainWindowTest, TheMediaTabDecidesWhichControlsShow) {
  TORVMainForm& w = Create();
  const struct {
    int tab;
    bool file, dvd, folder;
  } cases[] = {{0, true, false, false}, {1, false, true, false}, {2, false, true, true}};
  // One window goes through all the tabs, so each step also checks that controls of the tab before
  // are hidden again. Tab 2 keeps the DVD controls of tab 1 and adds the folder row.
  for (const auto& c : cases) {
    w.tcMedia->setCurrentIndex(c.tab);
    EXPECT_EQ(w.comboFile->isVisibleTo(&w), c.file) << c.tab;
    EXPECT_EQ(w.btnSelSub->isVisibleTo(&w), c.file) << c.tab;
    EXPECT_EQ(w.comboTitle->isVisibleTo(&w), c.dvd) << c.tab;
    EXPECT_EQ(w.comboSLang->isVisibleTo(&w), c.dvd) << c.tab;
    EXPECT_EQ(w.btnSelDVDFolder->isVisibleTo(&w), c.folder) << c.tab;
  }
}

TEST_F(MainWindowTest, VolumeLabelFollowsTheTrackBar) {
  TORVMainForm& w = Create();
  EXPECT_EQ(w.lVolume->text(), QStringLiteral("100"));
  EXPECT_FALSE(w.tbVolume->isEnabled());
  // setValue() works on a disabled track bar too, so the label has to follow even while the custom
  // volume is off.
  w.tbVolume->setValue(37);
  EXPECT_EQ(w.lVolume->text(), QStringLiteral("37"));
  w.cbCustomVolume->click();
  EXPECT_TRUE(w.tbVolume->isEnabled());
  w.cbCustomVolume->click();
  EXPECT_FALSE(w.lVolume->isEnabled());
}

TEST_F(MainWindowTest, ThePlaylistPanelCollapsesToItsTop) {
  temp_.Write("program/orv.ini", "[Main]\r\nPlaylist=1\r\n");
  TORVMainForm& w = Create();
  // The two heights differ by 170 pixels, which the window gives up when the panel collapses. The
  // add button sits in the strip that stays; the delete button and the list go.
  EXPECT_EQ(w.height(), 458);
  w.ActionPlToggle->trigger();
  EXPECT_FALSE(w.PlaylistVisible());
  EXPECT_EQ(w.height(), 288);
  EXPECT_FALSE(w.btnDelPlaylist->isVisibleTo(&w));
  EXPECT_TRUE(w.btnAddPlaylist->isVisibleTo(&w));
  EXPECT_FALSE(w.lbPlaylist->isVisibleTo(&w));
  // The button has to undo what the action did: both work on the same state.
  w.btnPlaylist->click();
  EXPECT_EQ(w.height(), 458);
  EXPECT_TRUE(w.btnPlaylistDown->isVisibleTo(&w));
}

// Tab reaches Start, with the playlist shown or hidden.
TEST_F(MainWindowTest, TabReachesStart) {
  TORVMainForm& w = Create();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // Only an active window has a focus widget; without one the key presses below would have no
  // target.
  QApplication::setActiveWindow(&w);
  for (const bool playlist : {false, true}) {
    if (w.PlaylistVisible() != playlist) w.ActionPlToggle->trigger();
    w.comboFile->setFocus();
    QApplication::processEvents();
    bool reached = false;
    // The limit makes a tab chain that never reaches Start fail the test instead of looping
    // forever.
    for (int press = 0; press < 60 && !reached; ++press) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      reached = QApplication::focusWidget() == w.btnStart;
    }
    EXPECT_TRUE(reached) << "playlist shown: " << playlist;
  }
}

TEST_F(MainWindowTest, ThePlusButtonAddsTheChoiceOfEachTab) {
  // The stored drive is deliberately not the first in the list below, so a row with /dev/sr0 shows
  // that the stored choice was used.
  temp_.Write("program/orv.ini", "[Main]\r\nDVDDrive=/dev/sr0\r\n");
  settings_services_.list_optical_drives = [] {
    return std::vector<std::string>{"/dev/sr1", "/dev/sr0"};
  };
  TORVMainForm& w = Create();
  EXPECT_FALSE(w.PlaylistVisible());
  w.ActionPlAdd->trigger();  // nothing chosen: nothing happens
  EXPECT_EQ(w.playlist().Count(), 0);
  EXPECT_FALSE(w.PlaylistVisible());
  w.SetMediaFile(QStringLiteral("/m/a b.avi"));
  w.comboSub->setEditText(QStringLiteral("/m/a.srt"));
  w.btnAddPlaylist->click();
  EXPECT_TRUE(w.PlaylistVisible());  // the panel opens for the new row
  w.tcMedia->setCurrentIndex(1);
  w.comboTitle->setEditText(QStringLiteral("3"));
  w.ActionPlAdd->trigger();
  w.tcMedia->setCurrentIndex(2);
  // Both DVD tabs use the same title box, so the 3 typed on the tab before has to be cleared.
  w.comboTitle->setEditText(QString());
  w.comboDVDFolder->setEditText(QStringLiteral("/media/MOVIE"));
  w.ActionPlAdd->trigger();
  ASSERT_EQ(w.playlist().Count(), 3);
  EXPECT_EQ(w.playlist().Row(0).MediaColumn, "a b.avi");
  EXPECT_EQ(w.playlist().Row(0).SubtitlePath, "/m/a.srt");
  EXPECT_EQ(w.playlist().Row(1).MediaPath, "dvd://3");
  // A DVD row keeps its source, the drive or the folder, in the subtitle field.
  EXPECT_EQ(w.playlist().Row(1).SubtitlePath, "/dev/sr0");
  // The title number follows the space, so with no title chosen the text ends in it.
  EXPECT_EQ(w.playlist().Row(2).MediaColumn, "DVD Title ");
  EXPECT_EQ(w.playlist().Row(2).SubtitleColumn, "/media/MOVIE");
  EXPECT_EQ(w.lbPlaylist->model()->rowCount(), 3);

  // Select the first two and move them down; then delete the selection.
  w.lbPlaylist->selectionModel()->select(
      QItemSelection(w.lbPlaylist->model()->index(0, 0), w.lbPlaylist->model()->index(1, 1)),
      QItemSelectionModel::ClearAndSelect);
  // Rows 0 and 1 move as a block, so the row below them jumps to the top: A, B, C becomes C, A, B.
  // The selection moves with the block, which is why the delete further down leaves only C.
  w.ActionPlDown->trigger();
  EXPECT_EQ(w.playlist().Row(0).MediaPath, "dvd://");  // the block touching the end swapped
  EXPECT_EQ(w.playlist().Row(1).MediaPath, "/m/a b.avi");
  EXPECT_EQ(w.lbPlaylist->selectionModel()->selectedRows().size(), 2);
  w.ActionPlDel->trigger();
  ASSERT_EQ(w.playlist().Count(), 1);
  EXPECT_EQ(w.playlist().Row(0).MediaPath, "dvd://");

  // The list's geometry is relative to the panel, so the panel's position is added to get window
  // coordinates.
  const QPoint inside = w.panelPlaylist->pos() + w.lbPlaylist->geometry().topLeft();
  EXPECT_TRUE(w.IsOverPlaylist(inside));
  EXPECT_FALSE(w.IsOverPlaylist(inside - QPoint(1, 0)));
  // Both ends of the range count as inside: the corner plus the full width and height is already
  // one pixel past the last one the list covers.
  EXPECT_TRUE(w.IsOverPlaylist(inside + QPoint(w.lbPlaylist->width(), w.lbPlaylist->height())));
}

TEST_F(MainWindowTest, PlayingDisablesStartAndThePlaylist) {
  TORVMainForm& w = Create();
  w.SetPlaying(true);
  EXPECT_FALSE(w.ActionStart->isEnabled());
  EXPECT_FALSE(w.btnStart->isEnabled());
  EXPECT_TRUE(w.btnStop->isVisibleTo(&w));
  EXPECT_FALSE(w.lbPlaylist->isEnabled());
  EXPECT_FALSE(w.ActionPlAdd->isEnabled());
  // Saving does not change the list, so it stays available while the editing actions are off.
  EXPECT_TRUE(w.ActionPlSave->isEnabled());
  EXPECT_TRUE(screen_saver_.inhibited);
  w.SetPlaying(false);
  EXPECT_TRUE(w.btnStart->isEnabled());
  EXPECT_FALSE(w.btnStop->isVisibleTo(&w));
  EXPECT_FALSE(screen_saver_.inhibited);

  // With the option off, playing must leave the screen saver alone.
  w.options().disable_scr_saver = false;
  w.SetPlaying(true);
  EXPECT_FALSE(screen_saver_.inhibited);
}

TEST_F(MainWindowTest, OnTopAndTransparencyFollowTheirSwitches) {
  temp_.Write("program/orv.ini", "[Main]\r\nOnTop=1\r\n[Video]\r\nTransparency=1\r\n");
  TORVMainForm& w = Create();
  EXPECT_TRUE(w.OnTopState());  // the stored state is applied at start-up
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  w.cbOnTop->click();
  EXPECT_FALSE(w.OnTopState());
  EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);

  w.ApplyTransparency(true);
  EXPECT_TRUE(w.TransparentState());
  // 150 of 255 is about 0.588; the tolerance leaves room for rounding of the stored opacity.
  EXPECT_NEAR(w.windowOpacity(), 150.0 / 255, 0.01);
  EXPECT_NEAR(w.ResultForm()->windowOpacity(), 150.0 / 255, 0.01);
  w.ApplyTransparency(false);
  EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0);
}

TEST_F(MainWindowTest, TheCommandLineSetsTheMediaFile) {
  TORVMainForm& w = Create({"/m/movie.avi", "b.avi"});
  EXPECT_EQ(w.comboFile->currentText(), QStringLiteral("/m/movie.avi"));
  // The second argument is not taken for a subtitle, so the box stays empty.
  EXPECT_EQ(w.comboSub->currentText(), QString());
}

TEST_F(MainWindowTest, ErrorBoxesCarryTheTranslatedTitle) {
  TORVMainForm& w = Create();
  w.ShowErrorBox(QStringLiteral("Nincs ilyen fájl"));
  EXPECT_THAT(messages_, ElementsAre(QStringLiteral("Orv - Hiba: Nincs ilyen fájl")));
}

TEST_F(MainWindowTest, ASettingsFileThatCannotBeSavedStillSavesTheHistories) {
  // The program folder cannot be written, and neither can the per-user folder; the
  // histories' own file is reported too, since it is the same file.
  program_ = temp_.Write("program-file", "") + "/";
  // A plain file stands where the folder should be, so any path below it fails to open, even for
  // root, whom permission bits would not stop.
  profile_ = temp_.Write("profile-file", "") + "/";
  Create();
  Destroy();
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_TRUE(messages_[0].contains(QStringLiteral("Cannot create file")));
  EXPECT_TRUE(messages_[1].contains(QStringLiteral("Unable to write to")));
}

// How often a file named `name` was renamed into place in the watched folder. The watch also
// takes the temporaries' creation, which keeps the system from merging two renames in a row
// into one event.
long RenamesInto(int watch, const std::string& name) {
  long renames = 0;
  // Events are read as structs straight out of this buffer, so it needs their alignment.
  alignas(inotify_event) char buffer[65536];
  // The watch does not block: once the queue is empty read() returns -1 and the loop ends.
  for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      // An event without a name has a length of zero, so the length is checked before the name is
      // read.
      if ((event->mask & IN_MOVED_TO) != 0 && event->len > 0 && event->name == name) ++renames;
      // The length includes the padding after the name, so this step lands on the start of the
      // next event.
      at += sizeof(inotify_event) + event->len;
    }
  }
  return renames;
}

// A kill between two writes of orv.ini would leave the new options with the old history
// lists: a file that is neither the old nor the new one.
TEST_F(MainWindowTest, TheCloseReplacesTheSettingsFileOnceAndWholeWithItsHistories) {
  temp_.Write("program/orv.ini", "[Files]\r\nItem1=/m/old.avi\r\n");
  TORVMainForm& w = Create();
  w.comboFile->SetHistory({"/m/old.avi", "/m/new.avi"});
  w.comboParams->SetHistory({"-nosound"});
  // The watch starts after the window is up, so only what the close does is counted.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, program_.c_str(), IN_MOVED_TO | IN_CREATE), 0);
  Destroy();
  EXPECT_EQ(RenamesInto(watch, "orv.ini"), 1);
  ::close(watch);
  const IniFile saved(ProgramIni());
  EXPECT_EQ(saved.Value("Files", "Item2"), "/m/new.avi");
  EXPECT_EQ(saved.Value("Parameters", "Item1"), "-nosound");
  EXPECT_EQ(saved.Value("Parameters", "Item10"), "");
}

// A FIFO where the settings file and the default playlist should be: the window still comes
// up, each is reported once with the reason, and the exit saves into the per-user folder.
TEST_F(MainWindowTest, DataFilesThatCannotBeReadAreReportedOnceAndKept) {
  const std::string playlist = program_ + "playlist.mpl";
  ASSERT_EQ(::mkfifo(ProgramIni().c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(playlist.c_str(), 0600), 0);
  ::alarm(30);  // a reader that waits on a FIFO would hold the test forever
  TORVMainForm& w = Create();
  ::alarm(0);
  std::vector<std::string> texts;  // without the box's title
  for (const QString& message : messages_) {
    // Takes everything after the first ": ", so a later one inside the message would be kept.
    texts.push_back(message.section(QStringLiteral(": "), 1).toStdString());
  }
  EXPECT_THAT(texts, ElementsAre("Cannot open file " + ProgramIni() + ". Not a regular file\n",
                                 "Cannot open file " + playlist + ". Not a regular file\n"));
  // Gives the exit a row to save in the playlist.
  w.playlist().AddPlaylistItem("/m/a.avi", "");
  Destroy();
  // Saving into the other folder adds no message to the two from start-up.
  EXPECT_EQ(messages_.size(), 2u);
  // A save that renamed a new file into place would have replaced the FIFO, so its presence shows
  // that the original was left alone.
  EXPECT_TRUE(std::filesystem::is_fifo(ProgramIni()));
  EXPECT_TRUE(std::filesystem::is_fifo(playlist));
  EXPECT_TRUE(std::filesystem::is_regular_file(profile_ + "orv.ini"));
  EXPECT_TRUE(std::filesystem::is_regular_file(profile_ + "playlist.mpl"));
}

// On every media tab, each button holds its text, and no label, check box or button runs
// into another control; the control strip shows, as while something plays.
TEST_F(MainWindowTest, TextsAreNotClipped) {
  PlaybackState playing;
  playing.status = PlaybackStatus::kPlaying;
  playing.position = 36000;
  // 99:59:59, so that the time texts are tested at a wide value.
  playing.length = 99 * 3600 + 59 * 60 + 59;
  for (const std::string& language : testing::InstallLanguages(temp_, "program/lang/")) {
    // The language is read when the window is created, so each one needs its own file and a new
    // window.
    temp_.Write("program/orv.ini", "[Main]\r\nPlaylist=1\r\nLanguage=" + language);
    TORVMainForm& w = Create();
    w.OnPlaybackState(playing);
    ASSERT_TRUE(w.controlStrip->isVisibleTo(&w));
    for (int tab = 0; tab < w.tcMedia->count(); ++tab) {
      w.tcMedia->setCurrentIndex(tab);
      QApplication::processEvents();
      const std::string where = "[" + language + "] tab " + std::to_string(tab) + ": ";
      for (QWidget* child : w.findChildren<QWidget*>()) {
        // findChildren() also returns widgets that sit in child windows; those are not laid out
        // against this one.
        if (!child->isVisibleTo(&w) || child->window() != &w) continue;
        auto* button = qobject_cast<QPushButton*>(child);
        if (!button && !qobject_cast<QLabel*>(child) && !qobject_cast<QCheckBox*>(child)) continue;
        const std::string name = child->objectName().toStdString();
        if (button != nullptr) {
          // The ampersand marks the shortcut key and is not drawn, so it must not count towards
          // the width.
          const QString text = QString(button->text()).remove(QLatin1Char('&'));
          EXPECT_LE(button->fontMetrics().horizontalAdvance(text) + 6, button->width())
              << where << name << " is clipped";
        }
        if (auto* label = qobject_cast<QLabel*>(child)) {
          EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
              << where << name << " is clipped";
        }
        // Controls of two rows may touch by a few pixels of a frame; within a row they must
        // not overlap at all.
        for (QWidget* other :
             child->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
          if (other == child || !other->isVisibleTo(&w)) continue;
          // Both rectangles are in the coordinates of the common parent, so they can be
          // intersected directly.
          const QRect shared = child->geometry().intersected(other->geometry());
          // The overlap counts when it is taller than half the lower control. With heights of 20
          // and 24, 10 shared pixels pass (20 > 20 is false) and 11 fail (22 > 20).
          if (!shared.isEmpty() &&
              2 * shared.height() > std::min(child->height(), other->height())) {
            ADD_FAILURE() << where << name << " runs into " << other->objectName().toStdString();
          }
        }
      }
    }
    Destroy();
  }
}

}  // namespace
}  // namespace orv
