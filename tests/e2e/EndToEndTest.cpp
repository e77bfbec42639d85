// The main window with Debian's real mplayer, on clips the test makes, under a virtual X
// server that the test command starts.
#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "ChildProcesses.h"
#include "ClosedPort.h"
#include "EnvironmentVariable.h"
#include "MainWindowFixture.h"
#include "MediaFiles.h"
#include "PrivateHome.h"
#include "SubprocessOutput.h"
#include "platform/Subprocess.h"
#include "playback/PlayerArguments.h"
#include "playback/ui/ControlStrip.h"
#include "playback/ui/ResultUnit.h"

namespace orv {
namespace {

using testing::MainWindowTest;

class EndToEndTest : public MainWindowTest {
 protected:
  EndToEndTest() {
    player_ = FindPlayer("").value_or("");
    question_time_ = testing::kPatient;
    temp_.Write("program/orv.ini", "[Main]\r\nPlaylist=1\r\n");
  }
  testing::PrivateHome home_;
  std::string Clip(const std::string& name, int frames = 50) {
    const std::string path = temp_.File(name);
    testing::WriteY4m(path, 64, 48, frames);  // 25 frames a second
    return path;
  }
  QStringList Output() const {
    return window_->ResultForm()->Memo()->toPlainText().split(QLatin1Char('\n'));
  }
  // Waits for the run to end, and collects the command line of every start on the way.
  QStringList WaitForRun(int ms = 30000) {
    QStringList starts;
    const bool ended = QTest::qWaitFor(
        [&] {
          const QString first = Output().front();
          if (first.startsWith(QStringLiteral("commandline:")) && !starts.contains(first)) {
            starts << first;
          }
          return !window_->Playing() && !window_->ResultForm()->HasPendingLines();
        },
        ms);
    EXPECT_TRUE(ended) << "the run did not end";
    return starts;
  }
};

TEST_F(EndToEndTest, TheCommandLineFilePlaysToItsEnd) {
  ASSERT_FALSE(player_.empty());
  const std::string clip = Clip("clip.y4m");
  TORVMainForm& w = Create({clip, "-start"});
  EXPECT_TRUE(w.Playing());
  WaitForRun();
  const QStringList lines = Output();
  EXPECT_EQ(lines.front(), QStringLiteral("commandline: \"") + QString::fromStdString(clip) +
                               QStringLiteral(" -double -vf pp -autoq 10 -subcp enca:hu:latin2"
                                              " -slave -softvol -softvol-max 100\""));
  EXPECT_TRUE(lines.contains(QStringLiteral("Exiting... (End of file)")));
  EXPECT_EQ(lines.back(), QStringLiteral("...exited, code: 0"));
  EXPECT_TRUE(messages_.empty());
  // The player redrew its status line many times; it shows once, its last state, clean.
  const QStringList status = lines.filter(QRegularExpression(QStringLiteral("^V: +\\d")));
  ASSERT_EQ(status.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(status.front().contains(QStringLiteral("1.9")) ||
              status.front().contains(QStringLiteral("2.0")))
      << status.front().toStdString();
  for (const QString& line : lines) {
    EXPECT_FALSE(line.contains(QLatin1Char('\x1b')) || line.contains(QLatin1Char('\r')));
  }
}

TEST_F(EndToEndTest, AClipNamedInAnotherCodePagePlays) {
  const std::string clip = Clip("\xE1rv.y4m", 25);  // "árv" in code page 1250
  TORVMainForm& w = Create({clip, "-start"});
  EXPECT_TRUE(w.Playing());
  WaitForRun();
  EXPECT_TRUE(Output().contains(QStringLiteral("Exiting... (End of file)")));
  EXPECT_EQ(Output().back(), QStringLiteral("...exited, code: 0"));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(EndToEndTest, ASavedPlaylistPlaysBothClipsInOrderAndSurvivesARestart) {
  const std::string first = Clip("first.y4m", 25);
  const std::string second = Clip("second.y4m", 25);
  TORVMainForm& w = Create();
  w.playlist().AddPlaylistItem(first, "");
  w.playlist().AddPlaylistItem(second, "");
  ASSERT_EQ(SavePlaylist(w.playlist(), temp_.File("lists/two.m3u"), true), "");
  w.ActionPlClear->trigger();
  Destroy();

  TORVMainForm& again = Create({temp_.File("lists/two.m3u")});
  ASSERT_EQ(again.playlist().Count(), 2);
  again.ActionStart->trigger();
  const QStringList starts = WaitForRun();
  ASSERT_EQ(starts.size(), 2);
  EXPECT_TRUE(starts[0].contains(QString::fromStdString(first)));
  EXPECT_TRUE(starts[1].contains(QString::fromStdString(second)));
  EXPECT_EQ(Output().back(), QStringLiteral("...exited, code: 0"));
  Destroy();

  // The playlist is the default playlist of the next start.
  TORVMainForm& restarted = Create();
  ASSERT_EQ(restarted.playlist().Count(), 2);
  EXPECT_EQ(restarted.playlist().Row(1).MediaPath, second);
}

TEST_F(EndToEndTest, StopMidPlayLeavesNoPlayer) {
  const std::string clip = Clip("long.y4m", 500);  // twenty seconds
  TORVMainForm& w = Create({clip});
  w.ActionPlToggle->trigger();  // play the file, not the playlist
  w.ActionStart->trigger();
  ASSERT_TRUE(w.Playing());
  // The player starts once its questions are answered; then it plays for a moment.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Output().front().startsWith(QStringLiteral("commandline:")); }, 10000));
  QTest::qWait(500);
  EXPECT_THAT(testing::RunningChildren(), ::testing::Contains("(mplayer)"));
  w.ActionStop->trigger();
  WaitForRun(10000);
  EXPECT_FALSE(w.Playing());
  EXPECT_EQ(Output().back(), QStringLiteral("...exited, code: 255"));
  EXPECT_THAT(testing::RunningChildren(), ::testing::Not(::testing::Contains("(mplayer)")));
}

// A clip stopped before its end picks up where it was left at the next start: the start
// begins a few seconds before the kept second, the window's strip shows the position the
// player reports, and the stop keeps the new position for the start after.
TEST_F(EndToEndTest, AClipLeftBeforeItsEndResumesNearWhereItWasLeft) {
  const std::string ffmpeg = testing::ProgramOnPath("ffmpeg").value_or("");
  ASSERT_FALSE(ffmpeg.empty()) << "ffmpeg is not installed";
  const std::string clip = temp_.File("long clip.avi");
  int error = 0;
  const std::unique_ptr<Subprocess> make =
      Subprocess::Start({ffmpeg,
                         {"-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                          "testsrc=size=64x48:rate=10:duration=30", "-c:v", "mpeg4", clip},
                         temp_.Path()},
                        &error);
  ASSERT_NE(make, nullptr) << error;
  const std::string made = testing::ReadOutput(*make, std::chrono::minutes(2));
  ASSERT_EQ(make->Wait(60000), 0) << made;
  temp_.Write("program/resume.ini", "[Positions]\r\n1=20 " + clip + "\r\n");

  TORVMainForm& w = Create({clip});
  std::optional<PlaybackState> first;
  w.playback_state_listener = [&](const PlaybackState& state) {
    if (!first && state.position) first = state;
  };
  w.ActionPlToggle->trigger();  // play the file, not the playlist
  w.ActionStart->trigger();
  EXPECT_EQ(w.LastStartAt(), std::optional<double>(15));
  ASSERT_TRUE(QTest::qWaitFor([&] { return first.has_value(); }, 60000)) << "no position came";
  EXPECT_GE(*first->position, 14.5);
  EXPECT_LT(*first->position, 19.5);
  EXPECT_EQ(first->length, std::optional<double>(30));
  EXPECT_TRUE(Output().front().contains(QStringLiteral(" -ss 15")))
      << Output().front().toStdString();
  const QWidget* strip = w.controlStrip;
  EXPECT_FALSE(strip->isHidden());

  w.ActionStop->trigger();
  WaitForRun(15000);
  EXPECT_TRUE(strip->isHidden());
  std::ifstream kept(temp_.File("program/resume.ini"));
  std::string line, entry;
  while (std::getline(kept, line)) {
    if (line.find(clip) != std::string::npos) entry = line;
  }
  ASSERT_EQ(entry.rfind("1=", 0), 0u) << entry;
  EXPECT_GE(std::stod(entry.substr(2)), 14.5) << entry;
}

// The player ends with 0 also for media it could not open. Such a run is a failure: with the
// output window set to come up only after an error it comes up, and a playlist run stops on
// that row.
TEST_F(EndToEndTest, MediaThePlayerCannotOpenFailTheRunAndShowTheOutput) {
  const std::string clip = Clip("clip.y4m", 10);
  const std::string empty_dvd = temp_.File("empty dvd");
  std::filesystem::create_directories(empty_dvd);
  const std::string unreachable =
      "http://127.0.0.1:" + std::to_string(testing::ClosedPort()) + "/missing.avi";
  const struct {
    std::string media;
    std::string second;  // the subtitle, or a DVD row's device
    bool playlist;       // else the main window's file
  } cases[] = {
      {unreachable, "", false},
      {unreachable, "", true},
      {"dvd://1", empty_dvd, true},
  };
  temp_.Write("program/orv.ini",
              "[Main]\r\nPlaylist=1\r\nShowResultWindow=1\r\nShowResultOnErrorOnly=1\r\n");
  for (const auto& c : cases) {
    TORVMainForm& w = Create();
    w.ActionPlClear->trigger();
    if (c.playlist) {
      w.playlist().AddPlaylistItem(c.media, c.second);
      w.playlist().AddPlaylistItem(clip, "");  // never reached
    } else {
      w.SetMediaFile(QString::fromStdString(c.media));
    }
    w.ActionStart->trigger();
    ASSERT_TRUE(w.Playing()) << c.media;
    const QStringList starts = WaitForRun(60000);
    EXPECT_EQ(starts.size(), 1) << c.media;
    EXPECT_TRUE(starts.front().contains(QString::fromStdString(c.media))) << c.media;
    EXPECT_EQ(Output().back(), QStringLiteral("...exited, code: 1")) << c.media;
    EXPECT_TRUE(w.ResultForm()->isVisible()) << c.media;
    EXPECT_TRUE(messages_.empty());
    Destroy();
  }
}

}  // namespace
}  // namespace orv

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
