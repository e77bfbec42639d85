// The main window with the stand-in player and positions fed by the test: what a stop, an
// end and a close keep, and where the next start begins.
#include <QAction>
#include <QPlainTextEdit>
#include <QTest>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "MainWindowFixture.h"
#include "PlaybackStates.h"
#include "playback/ResumePositions.h"
#include "playback/ui/ResultUnit.h"
#include "util/Utils.h"

namespace orv {
namespace {

using testing::MainWindowTest;
using testing::PlayingAt;

class ResumeWindowTest : public MainWindowTest {
 protected:
  ResumeWindowTest() { player_ = FAKE_PLAYER; }
  ~ResumeWindowTest() override { ::unsetenv("FAKE_PLAYER_SCRIPT"); }

  void Script(const std::string& commands) {
    ::setenv("FAKE_PLAYER_SCRIPT", temp_.Write("script", commands).c_str(), 1);
  }
  std::string Media(const std::string& name) { return temp_.Write(name, "not really a film"); }
  std::optional<double> Kept(const std::string& media) const {
    return RecallPosition({program_, profile_}, media);
  }
  void Keep(const std::string& media, double seconds) {
    ASSERT_TRUE(KeepPosition({program_, profile_}, media, seconds));
  }
  // Until the player of `media` runs: a stop before that calls its start off.
  bool WaitUntilRunning(const std::string& media) {
    const QString line = QStringLiteral("commandline: ");
    const QString name = QString::fromStdString(media);
    return QTest::qWaitFor(
        [&] {
          const QString text = window_->ResultForm()->Memo()->toPlainText();
          return text.startsWith(line) && text.contains(name);
        },
        15000);
  }
  // Starts `media` from the window's file field until its player runs.
  bool StartUntilRunning(const std::string& media) {
    window_->SetMediaFile(QString::fromStdString(media));
    window_->ActionStart->trigger();
    return WaitUntilRunning(media);
  }
  bool WaitUntilStopped() {
    return QTest::qWaitFor([this] { return !window_->Playing(); }, 15000);
  }
};

TEST_F(ResumeWindowTest, AStoppedFileStartsAgainAFewSecondsEarlierAndOnePlayedToItsEndForgets) {
  Script("sleep:20000\n");
  TORVMainForm& w = Create();
  const std::string film = Media("film.avi");
  ASSERT_TRUE(StartUntilRunning(film));
  EXPECT_EQ(w.LastStartAt(), std::nullopt);
  w.OnPlaybackState(PlayingAt(film, 100));
  w.ActionStop->trigger();
  ASSERT_TRUE(WaitUntilStopped());
  EXPECT_EQ(Kept(film), 100);

  // This time the player ends by itself, at the end of the film.
  Script("exit:0\n");
  w.ActionStart->trigger();
  EXPECT_EQ(w.LastStartAt(), 95);
  w.OnPlaybackState(PlayingAt(film, 599.8));
  ASSERT_TRUE(WaitUntilStopped());
  EXPECT_EQ(Kept(film), std::nullopt);
  w.ActionStart->trigger();
  EXPECT_EQ(w.LastStartAt(), std::nullopt);
  ASSERT_TRUE(WaitUntilStopped());
  Destroy();
}

TEST_F(ResumeWindowTest, ClosingWhilePlayingKeepsThePosition) {
  Script("sleep:20000\n");
  TORVMainForm& w = Create();
  const std::string film = Media("film.avi");
  ASSERT_TRUE(StartUntilRunning(film));
  w.OnPlaybackState(PlayingAt(film, 200));
  Destroy();
  EXPECT_EQ(Kept(film), 200);
}

TEST_F(ResumeWindowTest, WithResumingOffNothingIsResumedAndNothingKept) {
  Script("sleep:20000\n");
  temp_.Write("program/orv.ini", "[Main]\r\nResumePlayback=0\r\n");
  const std::string film = Media("film.avi");
  Keep(film, 300);
  TORVMainForm& w = Create();
  ASSERT_TRUE(StartUntilRunning(film));
  EXPECT_EQ(w.LastStartAt(), std::nullopt);
  w.OnPlaybackState(PlayingAt(film, 100));
  w.ActionStop->trigger();
  ASSERT_TRUE(WaitUntilStopped());
  EXPECT_EQ(Kept(film), 300);
  Destroy();
  EXPECT_EQ(IniFile(ProgramIni()).Value("Main", "ResumePlayback"), "0");
}

// Each row of a playlist run resumes and is kept on its own. The player ends by itself on the
// first row and plays on for the second, whatever the run's order of events.
TEST_F(ResumeWindowTest, EachRowOfAPlaylistRunResumes) {
  const std::string first = Media("first.avi");
  const std::string second = Media("second.avi");
  std::string wrapper = R"(#!/bin/sh
for a in "$@"; do case "$a" in
  -identify) exec PLAYER "$@";;
  */second.avi) exec PLAYER sleep:20000;;
  */first.avi) exec PLAYER exit:0;;
esac; done
exec PLAYER "$@"
)";
  ReplaceAll(wrapper, "PLAYER", "'" FAKE_PLAYER "'");
  player_ = temp_.Write("program/mplayer", wrapper);
  ::chmod(player_.c_str(), 0755);
  temp_.Write("program/orv.ini", "[Main]\r\nPlaylist=1\r\n");
  Keep(first, 300);
  Keep(second, 60);
  TORVMainForm& w = Create();
  w.playlist().AddPlaylistItem(first, "");
  w.playlist().AddPlaylistItem(second, "");
  w.ActionStart->trigger();
  EXPECT_EQ(w.LastStartAt(), 295);
  w.OnPlaybackState(PlayingAt(first, 598));
  ASSERT_TRUE(WaitUntilRunning(second));
  EXPECT_EQ(w.LastStartAt(), 55);
  EXPECT_EQ(Kept(first), std::nullopt);
  w.OnPlaybackState(PlayingAt(second, 70));
  w.ActionStop->trigger();
  ASSERT_TRUE(WaitUntilStopped());
  EXPECT_EQ(Kept(second), 70);
  Destroy();
}

// A window closed before it was ever shown (during an error box of the start-up) has no place
// of its own: the next start is placed by the system, or where the run before left it.
TEST_F(MainWindowTest, AWindowNeverShownKeepsNoPlaceOfItsOwn) {
  Create();
  Destroy();
  EXPECT_EQ(IniFile(ProgramIni()).Value("Window", "Left"), std::nullopt);
  temp_.Write("program/orv.ini", "[Window]\r\nLeft=37\r\nTop=41\r\n");
  Create();
  Destroy();
  EXPECT_EQ(IniFile(ProgramIni()).Value("Window", "Left"), "37");
  EXPECT_EQ(IniFile(ProgramIni()).Value("Window", "Top"), "41");
}

}  // namespace
}  // namespace orv
