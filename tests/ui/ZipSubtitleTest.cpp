// Starting with a subtitle packed in a ZIP archive: the archive is unpacked beside the
// window, the player starts afterwards, and the unpacked subtitle goes with the window.
#include <QAction>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>

#include "MainWindowFixture.h"
#include "ZipFiles.h"
#include "app/HistoryCombo.h"
#include "playback/Unzipfile.h"
#include "playback/ui/ResultUnit.h"

namespace orv {
namespace {

using testing::MainWindowTest;
namespace fs = std::filesystem;

// Runs the window with a fake player whose script makes it print its arguments, so a test can read
// from the output which subtitle it was given.
class ZipSubtitleTest : public MainWindowTest {
 protected:
  // The environment is set before a test creates its window, so that both the unpacking and the
  // player started later see it.
  ZipSubtitleTest() {
    player_ = FAKE_PLAYER;
    ::setenv("FAKE_PLAYER_SCRIPT", temp_.Write("script", "args\n").c_str(), 1);
    // The unpacked subtitles land in a private folder below this one.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) saved_runtime_ = runtime;
    ::setenv("XDG_RUNTIME_DIR", temp_.Path().c_str(), 1);
  }
  ~ZipSubtitleTest() override {
    // The window goes first, while the variables still point into the temporary folder, because it
    // removes its unpacked subtitle on the way out.
    window_.reset();
    ::unsetenv("FAKE_PLAYER_SCRIPT");
    // An empty optional means the variable was not set before, so it is removed again rather than
    // set to an empty text.
    if (saved_runtime_) {
      ::setenv("XDG_RUNTIME_DIR", saved_runtime_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }

  std::string Media() { return temp_.Write("a.avi", "not really a film"); }
  QStringList Output() const {
    return window_->ResultForm()->Memo()->toPlainText().split(QLatin1Char('\n'));
  }
  // The player can exit before its last lines reach the view, so both conditions are needed before
  // Output() is read. Gives false after ten seconds.
  bool WaitUntilStopped() {
    return QTest::qWaitFor(
        [this] { return !window_->Playing() && !window_->ResultForm()->HasPendingLines(); }, 10000);
  }

  std::string unpacked_ = temp_.Path() + "orvane/movie.srt";
  std::optional<std::string> saved_runtime_;
};

TEST_F(ZipSubtitleTest, ThePlayerStartsOnceTheSubtitleIsUnpackedAndItGoesWithTheWindow) {
  // A large subtitle (zeros pack small) takes the unpacking a noticeable moment.
  const std::string archive = temp_.File("subs.zip");
  // The subtitle is the second entry, so taking simply the first file would fail. Half the limit
  // keeps it within the allowed size.
  testing::WriteZip(
      archive, {{"readme.txt", "hi"}, {"movie.srt", std::string(kMaxSubtitleBytes / 2, '\0')}});
  TORVMainForm& w = Create();
  w.SetMediaFile(QString::fromStdString(Media()));
  w.comboSub->setEditText(QString::fromStdString(archive));

  // Watches from before the start, so a blocking unpack inside the trigger would count as well.
  testing::StallWatch stalls;
  w.ActionStart->trigger();
  // The start has returned to the event loop before the player runs.
  EXPECT_TRUE(w.ResultForm()->Memo()->toPlainText().isEmpty());
  // Start is already disabled while the subtitle is being unpacked, before any player runs.
  EXPECT_FALSE(w.btnStart->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return w.ResultForm()->Memo()->toPlainText().startsWith(QStringLiteral("commandline"));
      },
      10000));
  // Read before waiting for the player to stop, so that the rest of its run does not count.
  const qint64 longest = stalls.LongestMs();
  EXPECT_LT(longest, 200);
  ASSERT_TRUE(WaitUntilStopped());
  EXPECT_THAT(Output(), ::testing::IsSupersetOf({QStringLiteral("arg:-sub"),
                                                 QString::fromStdString("arg:" + unpacked_)}));
  // The file is still there after the player has stopped; only destroying the window removes it.
  EXPECT_EQ(fs::file_size(unpacked_), kMaxSubtitleBytes / 2);
  EXPECT_TRUE(messages_.empty());
  std::printf("longest event loop stall while a subtitle was unpacked: %lld ms\n",
              static_cast<long long>(longest));

  Destroy();
  EXPECT_FALSE(fs::exists(unpacked_));
}

// The second entry has no subtitle and could be played, but the failure of the first ends the
// whole run instead of moving on to it.
TEST_F(ZipSubtitleTest, AnArchiveThatCannotBeReadEndsThePlaylistRun) {
  temp_.Write("junk.zip", "not an archive");
  TORVMainForm& w = Create();
  w.playlist().AddPlaylistItem(Media(), temp_.File("junk.zip"));
  w.playlist().AddPlaylistItem(Media(), "");
  // The call toggles, so it would hide a panel that is already shown.
  if (!w.PlaylistVisible()) w.TogglePlaylistPanel();
  w.ActionStart->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !messages_.empty(); }, 10000));
  EXPECT_THAT(messages_[0].toStdString(), ::testing::HasSubstr("Cannot open the archive"));
  EXPECT_FALSE(w.Playing());
  EXPECT_FALSE(w.Control().PlaylistMode());
  EXPECT_TRUE(w.btnStart->isEnabled());
  // Gives a player started by mistake for the second entry time to write its command line.
  QTest::qWait(100);
  EXPECT_TRUE(w.ResultForm()->Memo()->toPlainText().isEmpty());  // no player ran
}

// Stop comes in the same turn as the start, before the event loop can deliver the end of the
// unpacking.
TEST_F(ZipSubtitleTest, StopWhileTheSubtitleIsUnpackedDropsTheStart) {
  testing::WriteZip(temp_.File("subs.zip"), {{"movie.srt", "1"}});
  TORVMainForm& w = Create();
  w.SetMediaFile(QString::fromStdString(Media()));
  w.comboSub->setEditText(QString::fromStdString(temp_.File("subs.zip")));
  w.ActionStart->trigger();
  w.Control().ActionStopExecute(true);  // as Stop does in a playlist run
  // Time for the unpacking to end: its late result must not start the player, and Start has to be
  // usable again.
  QTest::qWait(300);
  EXPECT_FALSE(w.Playing());
  EXPECT_TRUE(w.btnStart->isEnabled());
  EXPECT_TRUE(w.ResultForm()->Memo()->toPlainText().isEmpty());
}

}  // namespace
}  // namespace orv
