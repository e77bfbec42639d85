// The main window with a scripted stand-in player: exit codes and output chosen by the test.
#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include <gmock/gmock.h>

#include "ChildProcesses.h"
#include "MainWindowFixture.h"
#include "ShippedLanguages.h"
#include "localization/ui/Translation.h"
#include "platform/PowerOff.h"
#include "playback/OutputTail.h"
#include "playback/ui/CountdownUnit.h"
#include "playback/ui/ResultUnit.h"

namespace orv {
namespace {

using testing::MainWindowTest;
using testing::StallWatch;
using testing::TempFolder;

// Counts the shutdown requests and reports 0 for each, so a test can run through to the end of a
// countdown without turning the machine off.
class RecordingPowerOff : public PowerOff {
 public:
  int ShutdownComputer() override {
    ++calls;
    return 0;
  }
  int calls = 0;
};

class PlayingTest : public MainWindowTest {
 protected:
  // Runs before Create, which copies these pointers and the player's path into the window's
  // environment.
  PlayingTest() {
    player_ = FAKE_PLAYER;
    countdown_ = &form_;
    power_off_ = &power_;
    ::setenv("FAKE_PLAYER_LOG", log_.c_str(), 1);
  }
  ~PlayingTest() override {
    // The environment belongs to the whole process, so a variable left set would reach the players
    // of later tests.
    for (const char* name : {"FAKE_PLAYER_SCRIPT", "FAKE_PLAYER_LOG", "FAKE_PLAYER_QUESTIONS"}) {
      ::unsetenv(name);
    }
  }

  // A player that runs the stand-in as its child and is still there after it.
  void UseWrapper() {
    player_ = temp_.Write("program/mplayer", std::string("#!/bin/sh\n'") + FAKE_PLAYER +
                                                 "' \"$@\"\necho wrapper-ended\n");
    ::chmod(player_.c_str(), 0755);
  }
  // Compares whole lines, so "playing" is not found inside a longer line such as the command line.
  bool OutputHas(const QString& line) const { return Output().contains(line); }
  // How long an action takes on the window's own thread.
  template <typename Action>
  static qint64 MsFor(Action action) {
    QElapsedTimer clock;
    clock.start();
    action();
    return clock.elapsed();
  }

  // The variable holds the path of a file with the commands, not the commands themselves.
  void Script(const std::string& commands) {
    ::setenv("FAKE_PLAYER_SCRIPT", temp_.Write("script", commands).c_str(), 1);
  }
  std::string Media(const std::string& name) { return temp_.Write(name, "not really a film"); }
  // Once a run has ended, the first line is the command line and the last one the exit code.
  QStringList Output() const {
    return window_->ResultForm()->Memo()->toPlainText().split(QLatin1Char('\n'));
  }
  // Waits until the player has ended and all its output is shown.
  bool WaitUntilStopped(int ms = 10000) {
    // Both conditions are needed, because the player may be gone while lines of its output still
    // wait to be shown. The wait keeps the event loop running, so the window goes on working
    // meanwhile.
    return QTest::qWaitFor(
        [this] { return !window_->Playing() && !window_->ResultForm()->HasPendingLines(); }, ms);
  }

  // The real countdown form, handed to the window in place of one of its own so that tests can
  // watch it and press its button.
  TCountdownForm form_;
  RecordingPowerOff power_;
  // Only names the file; nothing is written here.
  std::string log_ = temp_.File("player.log");
};

constexpr qint64 kGraceMs = 1500;  // how long a stopped player may take before it is killed

TEST_F(PlayingTest, APlayerThatNeverAnswersItsQuestionsFailsTheStartAndLeavesTheWindowAnswering) {
  ::setenv("FAKE_PLAYER_QUESTIONS", "hang", 1);
  // Shortened so that the unanswered question runs out quickly.
  question_time_ = std::chrono::milliseconds(300);
  Script("out:playing\\n\nexit:0\n");
  // A custom volume needs the player's option list, expand needs the probe.
  temp_.Write("program/orv.ini", "[Audio]\r\nCustomVolume=1\r\n[Video]\r\nExpand=1\r\n");
  // Started before Create, so a window that waited for the player while being built would show
  // here as well.
  StallWatch stalls;
  TORVMainForm& w = Create();
  // Until the player has told its version, the caption does not name it.
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Orvane " ORV_VERSION));
  w.SetMediaFile(QString::fromStdString(Media("a.avi")));
  w.ActionStart->trigger();  // before the version reader has even begun
  ASSERT_TRUE(WaitUntilStopped(10000));
  // The limit is below the 300 ms a question may take, so waiting for the answer on the window's
  // own thread would exceed it.
  EXPECT_LT(stalls.LongestMs(), 200);
  // Without an answer the command line the player understands is not known: no guess.
  EXPECT_FALSE(OutputHas(QStringLiteral("playing")));
  // Exactly one message is expected, although more than one question goes unanswered.
  EXPECT_THAT(messages_, ::testing::ElementsAre(::testing::Property(
                             &QString::toStdString, ::testing::HasSubstr("nem válaszolt"))));
  EXPECT_TRUE(w.btnStart->isEnabled());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Orvane " ORV_VERSION));
  // Closing may take the grace period plus a second to spare, but must not wait for the hanging
  // questions to end on their own.
  EXPECT_LT(MsFor([&] { Destroy(); }), kGraceMs + 1000);
  EXPECT_THAT(testing::LoggedPidsStillRunning(log_, std::chrono::milliseconds(500)),
              ::testing::IsEmpty());
}

TEST_F(PlayingTest, APlayerThatAnswersLateOnABusyMachineGetsTheSameCommandLine) {
  // The option list comes after 1.5 s, from a current player, which has no -aop.
  ::setenv("FAKE_PLAYER_QUESTIONS", "current:1500", 1);
  Script("out:playing\\n\nexit:0\n");
  // The expected gain follows from the volume: 180 percent is a factor of 1.8, and 20 * log10(1.8)
  // is about 5.105, shown as 5.11. Normalize adds volnorm to the same filter list.
  temp_.Write("program/orv.ini", "[Audio]\r\nCustomVolume=1\r\nVolume=180\r\nNormalize=1\r\n");
  TORVMainForm& w = Create();
  w.SetMediaFile(QString::fromStdString(Media("a.avi")));
  w.ActionStart->trigger();
  // Far longer than the 1.5 s answer, since a loaded machine may take much more.
  ASSERT_TRUE(WaitUntilStopped(60000));
  EXPECT_TRUE(messages_.empty());
  const QString first = Output().front();
  EXPECT_TRUE(first.contains(QStringLiteral(" -af volume=5.11,volnorm"))) << first.toStdString();
  // Without -aop among the options the player listed, the command line has to use -af alone.
  EXPECT_FALSE(first.contains(QStringLiteral("-aop"))) << first.toStdString();
  EXPECT_EQ(Output().back(), QStringLiteral("...exited, code: 0"));
  // The caption is filled in by a question of its own, which may end after the run does.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return w.windowTitle().endsWith(QStringLiteral("MPlayer fake-1.0")); }, 5000));
}

TEST_F(PlayingTest, StopCallsOffAStartThatWaitsForThePlayersAnswer) {
  ::setenv("FAKE_PLAYER_QUESTIONS", "hang", 1);
  // Longer than the 200 ms waited below, so the stop arrives while the question is still open.
  question_time_ = std::chrono::milliseconds(1000);
  Script("out:playing\\n\nsleep:20000\n");
  temp_.Write("program/orv.ini", "[Video]\r\nExpand=1\r\n");
  StallWatch stalls;
  TORVMainForm& w = Create();
  w.SetMediaFile(QString::fromStdString(Media("a.avi")));
  w.ActionStart->trigger();
  // A start that still waits for its answer already counts as playing, which is what makes the
  // stop action available.
  EXPECT_TRUE(w.Playing());
  EXPECT_TRUE(w.ActionStop->isVisible());
  QTest::qWait(200);
  QElapsedTimer stopping;
  stopping.start();
  w.ActionStop->trigger();
  // Must come well before the script's 20 s are over.
  ASSERT_TRUE(WaitUntilStopped(kGraceMs + 500));
  EXPECT_LT(stopping.elapsed(), kGraceMs + 500);
  EXPECT_TRUE(w.btnStart->isEnabled());
  EXPECT_FALSE(OutputHas(QStringLiteral("playing")));  // the player never started
  EXPECT_TRUE(messages_.empty());                      // a stop is no failure
  // The questions still out are ended when their time is up.
  EXPECT_TRUE(QTest::qWaitFor([&] { return testing::LoggedPidsStillRunning(log_).empty(); },
                              static_cast<int>(question_time_.count()) + 1000));
  EXPECT_LT(stalls.LongestMs(), 200);
  EXPECT_LT(MsFor([&] { Destroy(); }), kGraceMs + 1000);
}

TEST_F(PlayingTest, StopEndsAPlayerWhoseChildIgnoresTheSignal) {
  UseWrapper();
  Script("ignore-term\nout:playing\\n\nsleep:20000\n");
  StallWatch stalls;
  TORVMainForm& w = Create();
  w.SetMediaFile(QString::fromStdString(Media("a.avi")));
  w.ActionStart->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return OutputHas(QStringLiteral("playing")); }, 5000));
  QElapsedTimer stopping;
  stopping.start();
  w.ActionStop->trigger();
  ASSERT_TRUE(WaitUntilStopped(kGraceMs + 500));
  EXPECT_LT(stopping.elapsed(), kGraceMs + 500);
  // A stopped run shows 255, whatever ended its processes, and this comes after all other output.
  EXPECT_EQ(Output().back(), QStringLiteral("...exited, code: 255"));
  EXPECT_TRUE(w.btnStart->isEnabled());
  EXPECT_LT(stalls.LongestMs(), 200);
  EXPECT_THAT(testing::LoggedPidsStillRunning(log_, std::chrono::milliseconds(500)),
              ::testing::IsEmpty());
  EXPECT_LT(MsFor([&] { Destroy(); }), kGraceMs + 1000);
}

TEST_F(PlayingTest, ClosingEndsAPlayerWhoseChildIgnoresTheSignal) {
  UseWrapper();
  Script("ignore-term\nout:playing\\n\nsleep:20000\n");
  TORVMainForm& w = Create();
  w.SetMediaFile(QString::fromStdString(Media("a.avi")));
  w.ActionStart->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return OutputHas(QStringLiteral("playing")); }, 5000));
  // No stop comes first: closing has to go through the grace period and the kill by itself.
  EXPECT_LT(MsFor([&] { Destroy(); }), kGraceMs + 1000);
  EXPECT_TRUE(testing::RunningChildren().empty());
  // A killed process takes a moment to be gone.
  EXPECT_THAT(testing::LoggedPidsStillRunning(log_, std::chrono::milliseconds(500)),
              ::testing::IsEmpty());
}

TEST_F(PlayingTest, ThePlayerIsAskedOnceAndNotAgainInLaterRuns) {
  Script("out:playing\\n\nexit:0\n");
  temp_.Write("program/orv.ini", "[Audio]\r\nCustomVolume=1\r\n");
  // Counts the questions among the logged runs: one ending in " -list-options" asks for the
  // options, and one with no space in it had no arguments and asks for the banner. A playing run
  // has arguments and another ending, so it is left out. The log is read anew at each call because
  // later runs add to it.
  const auto asked = [&] {
    std::ifstream log(log_);
    int questions = 0;
    for (std::string line; std::getline(log, line);) {
      if (line.ends_with(" -list-options") || line.find(' ') == std::string::npos) ++questions;
    }
    return questions;
  };
  TORVMainForm& w = Create();
  w.SetMediaFile(QString::fromStdString(Media("a.avi")));
  w.ActionStart->trigger();  // the first start and the version reader both need the answer
  ASSERT_TRUE(WaitUntilStopped());
  // The caption question may outlast the run, so it is waited for before the questions are
  // counted.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return w.windowTitle().endsWith(QStringLiteral("MPlayer fake-1.0")); }, 5000));
  const QString first = Output().front();
  w.ActionStart->trigger();
  ASSERT_TRUE(WaitUntilStopped());
  EXPECT_EQ(asked(), 2);  // its banner and its option list
  // The second window shares the program and profile folders with this one, and can know the
  // answers only from what was kept.
  Destroy();

  // The next run knows the answers from the start: the caption has the version at once, and
  // a start asks nothing and gives the same command line.
  TORVMainForm& again = Create();
  EXPECT_EQ(again.windowTitle(), QStringLiteral("Orvane " ORV_VERSION " / MPlayer fake-1.0"));
  // Names the file written above without writing it again, so nothing about it changes between the
  // two windows.
  again.SetMediaFile(QString::fromStdString(temp_.File("a.avi")));
  again.ActionStart->trigger();
  ASSERT_TRUE(WaitUntilStopped());
  EXPECT_EQ(Output().front(), first);
  EXPECT_EQ(asked(), 2);
}

// What the player answers reaches the window as its state, and stays out of the output
// window; after its end the window holds a stopped state.
TEST_F(PlayingTest, ThePlayersStateReachesTheWindowAndItsAnswersStayOutOfTheOutput) {
  // Two status lines and two ANS_ answers arrive in one burst, and the pause before the exit
  // leaves time for a playing state to be reported.
  Script(
      "out:Playing a.avi.\\nStarting playback...\\nA:   3.4 \\x1b[J\\r\\nANS_pause=no\\n"
      "ANS_TIME_POSITION=3.5\\nA:   3.5 \\x1b[J\\r\n"
      "sleep:300\nout:\\nExiting... (End of file)\\n\nexit:0\n");
  TORVMainForm& w = Create();
  std::vector<PlaybackState> states;
  // Set before the start, so the first state of the run is not missed.
  w.playback_state_listener = [&](const PlaybackState& state) { states.push_back(state); };
  w.SetMediaFile(QString::fromStdString(Media("a.avi")));
  w.ActionStart->trigger();
  ASSERT_TRUE(WaitUntilStopped());
  // Exactly two, playing and stopped: the status line at 3.4 brings no state of its own.
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].status, PlaybackStatus::kPlaying);
  EXPECT_EQ(states[0].position, 3.5);
  EXPECT_EQ(states[0].title, "a.avi");
  EXPECT_EQ(states[1].status, PlaybackStatus::kStopped);
  EXPECT_EQ(w.LastPlaybackState(), states[1]);
  const QStringList lines = Output();
  EXPECT_EQ(lines.filter(QStringLiteral("ANS_")).size(), 0)
      << lines.join(QLatin1Char('\n')).toStdString();
  // The carriage return makes the second status line overwrite the first, so just one of the two
  // is left.
  EXPECT_EQ(lines.filter(QStringLiteral("A:   3.")).size(), 1)
      << lines.join(QLatin1Char('\n')).toStdString();
  // Commands with no player go nowhere.
  ASSERT_NE(w.CurrentPlayerCommands(), nullptr);
  // The commands object is still there after the run, so calls on it must be harmless and must not
  // report a state.
  w.CurrentPlayerCommands()->SeekTo(10);
  w.CurrentPlayerCommands()->SetPaused(true);
  EXPECT_EQ(states.size(), 2u);
}

TEST_F(PlayingTest, AFailedPlayerStopsTheRunAndShowsTheOutput) {
  Script("out:Cannot open the file\\n\nexit:1\n");
  TORVMainForm& w = Create();
  const std::string a = Media("a.avi");
  // No media file is set here, so the rows are what the start has to play. The second one shows
  // whether the run goes on after a failure.
  w.playlist().AddPlaylistItem(a, "");
  w.playlist().AddPlaylistItem(Media("b.avi"), "");
  if (!w.PlaylistVisible()) w.TogglePlaylistPanel();
  w.ActionStart->trigger();
  // Both hold as soon as the trigger returns, before the player has had a chance to fail.
  EXPECT_TRUE(w.Playing());
  EXPECT_FALSE(w.btnStart->isEnabled());
  ASSERT_TRUE(WaitUntilStopped());
  EXPECT_TRUE(w.ResultForm()->isVisible());
  const QStringList lines = Output();
  EXPECT_TRUE(
      lines.front().startsWith(QStringLiteral("commandline: \"") + QString::fromStdString(a)));
  EXPECT_EQ(lines.at(1), QStringLiteral("Cannot open the file"));
  EXPECT_EQ(lines.back(), QStringLiteral("...exited, code: 1"));
  EXPECT_TRUE(w.btnStart->isEnabled());
}

// A player that reports a crash and then hangs in its handler, here with the stand-in as its
// child: it is ended with its group, the run stops as after any failed player, and the
// output window comes up.
TEST_F(PlayingTest, ACrashedPlayerThatDoesNotEndIsEndedAndFailsTheRun) {
  // With the wrapper the crash report comes from the child, and the child ignores the polite
  // signal, so ending it takes a kill of the whole group.
  UseWrapper();
  Script(
      "ignore-term\nout:Playing a.avi.\\nStarting playback...\\n\n"
      "out:MPlayer interrupted by signal 11 in module: filter_video\\n\nsleep:20000\n");
  TORVMainForm& w = Create();
  w.playlist().AddPlaylistItem(Media("a.avi"), "");
  w.playlist().AddPlaylistItem(Media("b.avi"), "");
  if (!w.PlaylistVisible()) w.TogglePlaylistPanel();
  w.ActionStart->trigger();
  ASSERT_TRUE(WaitUntilStopped(15000));
  EXPECT_EQ(Output().back(), QStringLiteral("...exited, code: 139"));
  EXPECT_TRUE(w.ResultForm()->isVisible());
  EXPECT_TRUE(w.btnStart->isEnabled());
  std::ifstream log(log_);
  // Takes the whole log as one string, so one search tells whether any run was given b.avi.
  const std::string runs((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_THAT(runs, ::testing::HasSubstr("a.avi"));
  EXPECT_THAT(runs, ::testing::Not(::testing::HasSubstr("b.avi")));  // the run stopped
  EXPECT_THAT(testing::LoggedPidsStillRunning(log_, std::chrono::milliseconds(2000)),
              ::testing::IsEmpty());
}

TEST_F(PlayingTest, StopGives255AndTheCountdownFollows) {
  Script("out:playing\\n\nsleep:20000\n");
  temp_.Write("program/orv.ini", "[Main]\r\nShutdown=1\r\n");
  TORVMainForm& w = Create();
  w.SetMediaFile(QString::fromStdString(Media("a.avi")));
  // The countdown runs modally; a timer answers it by cancelling it once it is up.
  int shown_remaining = -1;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    // The timer runs from before the start, so its first ticks find no form yet.
    if (!form_.isVisible()) return;
    shown_remaining = form_.Remaining();
    form_.CancelButton()->click();
  });
  // Polls often enough to read the full 30 before the countdown's first step.
  answer.start(20);
  w.ActionStart->trigger();
  // Triggered from the event loop, because the wait below is what lets the player run.
  QTimer::singleShot(200, &w, [&] { w.ActionStop->trigger(); });
  ASSERT_TRUE(WaitUntilStopped());
  // The countdown may come up only after the run counts as over, so it has a wait of its own.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown_remaining >= 0; }, 10000));
  EXPECT_EQ(shown_remaining, 30);
  EXPECT_EQ(Output().back(), QStringLiteral("...exited, code: 255"));
  EXPECT_EQ(power_.calls, 0);
  EXPECT_TRUE(w.btnStart->isEnabled());
}

TEST_F(PlayingTest, ACloseRequestDuringTheCountdownCancelsItAndClosesTheWindow) {
  Script("exit:0\n");
  temp_.Write("program/orv.ini", "[Main]\r\nShutdown=1\r\n");
  TORVMainForm& w = Create();
  w.show();
  w.SetMediaFile(QString::fromStdString(Media("a.avi")));
  // Lets the wait below tell a form that was shown and closed from one that never came up.
  bool was_up = false;
  QTimer request;
  QObject::connect(&request, &QTimer::timeout, [&] {
    if (!form_.isVisible()) return;
    was_up = true;
    w.RequestClose();
  });
  request.start(20);
  w.ActionStart->trigger();
  ASSERT_TRUE(WaitUntilStopped());
  ASSERT_TRUE(QTest::qWaitFor([&] { return was_up && !form_.isVisible(); }, 10000));
  EXPECT_EQ(power_.calls, 0);
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(w.CloseRequested());
  // Nothing waits for an answer any more.
  w.ShowErrorBox(QStringLiteral("late"));
  // The late error must not reach show_message: after the close request a box would keep the
  // closing window waiting.
  EXPECT_TRUE(messages_.empty());
}

TEST_F(PlayingTest, TheCaptionShowsThePlayersVersion) {
  TORVMainForm& w = Create();
  // Nothing is started here; the window asks for the version by itself once it is open.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return w.windowTitle().endsWith(QStringLiteral("MPlayer fake-1.0")); }, 5000));
}

TEST_F(PlayingTest, AMissingFileIsReportedAndNothingStarts) {
  TORVMainForm& w = Create();
  w.SetMediaFile(QString::fromStdString(temp_.File("missing.avi")));
  w.ActionStart->trigger();
  // Checked without waiting, since the refusal happens within the trigger.
  EXPECT_FALSE(w.Playing());
  EXPECT_TRUE(w.btnStart->isEnabled());
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], QStringLiteral("Orv - Hiba: A média fájl nem található!"));

  w.SetMediaFile(QString::fromStdString(temp_.Path()));  // a folder is no media file
  w.ActionStart->trigger();
  // The messages add up, so the second one belongs to the folder.
  EXPECT_EQ(messages_.size(), 2u);
}

TEST_F(PlayingTest, AFileNamedInAnotherCodePageReachesThePlayerByteForByte) {
  Script("args\nexit:0\n");
  const std::string film = Media("\xE1rv.avi");  // "árv" in code page 1250
  // The name comes in as a start argument this time and not through SetMediaFile, so that path is
  // covered as well.
  TORVMainForm& w = Create({film});
  w.ActionStart->trigger();
  ASSERT_TRUE(w.Playing()) << (messages_.empty() ? "" : messages_[0].toStdString());
  ASSERT_TRUE(WaitUntilStopped());
  std::vector<std::string> arguments;
  // Turns the shown text back into bytes, so the comparison is with the very name on disk.
  for (const QString& line : Output()) arguments.push_back(ToBytes(line));
  EXPECT_THAT(arguments, ::testing::Contains("arg:" + film));
}

TEST_F(PlayingTest, AMillionLinesKeepTheWindowAnswering) {
  Script("lines:1000000\n");
  TORVMainForm& w = Create();
  w.SetMediaFile(QString::fromStdString(Media("a.avi")));
  // Started after Create, so only the run itself is measured.
  StallWatch stalls;
  w.ActionStart->trigger();
  ASSERT_TRUE(WaitUntilStopped(60000));
  // Read before the output is copied and checked, as that work blocks the loop too.
  const qint64 longest = stalls.LongestMs();
  // The command line, the count of what was left out, and the latest lines up to the exit.
  const QStringList output = Output();
  constexpr int kKept = static_cast<int>(OutputTail::kKeptLines);
  // The kept lines include the exit line; the command line and the notice come on top of them.
  ASSERT_EQ(output.size(), kKept + 2);
  EXPECT_TRUE(output.front().startsWith(QStringLiteral("commandline: ")));
  const int left_out = 1000000 + 1 - kKept;
  EXPECT_EQ(output[1], QStringLiteral("... %1 sor kimaradt ...").arg(left_out));
  EXPECT_EQ(output[2], QStringLiteral("line %1").arg(left_out));
  EXPECT_EQ(output[kKept], QStringLiteral("line 999999"));
  EXPECT_EQ(output.back(), QStringLiteral("...exited, code: 0"));
  // The stall is only recorded, not held to a limit.
  RecordProperty("longest_stall_ms", static_cast<int>(longest));
  std::printf("longest event loop stall while a million lines arrived: %lld ms\n",
              static_cast<long long>(longest));
}

TEST_F(PlayingTest, ARedrawnStatusLineShowsOnceAndLongLinesWrap) {
  // The status line is redrawn a thousand times, and just its last state, number 999, is expected
  // in the output.
  Script(
      "out:MPlayer fake-1.0\\nPlaying a.avi.\\nStarting playback...\\n\nstatus:1000,1\n"
      "out:\\n\\nExiting... (End of file)\\n\n");
  TORVMainForm& w = Create();
  // A long path makes the command line wider than the window.
  const std::string media = Media(std::string(150, 'm') + ".avi");
  w.SetMediaFile(QString::fromStdString(media));
  // Shown before the run, because the scroll bars can be visible only in a visible window.
  w.ResultForm()->show();
  StallWatch stalls;
  w.ActionStart->trigger();
  ASSERT_TRUE(WaitUntilStopped(60000));
  EXPECT_LT(stalls.LongestMs(), 200);

  const QStringList lines = Output();
  // The command line, three opening lines, one status line, an empty line, the closing line and
  // the exit code.
  ASSERT_EQ(lines.size(), 8) << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("commandline: ")));
  EXPECT_EQ(lines[1], QStringLiteral("MPlayer fake-1.0"));
  EXPECT_EQ(lines[2], QStringLiteral("Playing a.avi."));
  EXPECT_EQ(lines[3], QStringLiteral("Starting playback..."));
  EXPECT_EQ(lines[4], QStringLiteral("A:  40.0 V:  40.0 A-V:  0.000 ct:  0.000  999/ 999  2%  1%  "
                                     "0.3% 0 0 "));
  // Two line breaks follow the status line: the first ends it and the second makes this empty
  // line.
  EXPECT_EQ(lines[5], QString());
  EXPECT_EQ(lines[6], QStringLiteral("Exiting... (End of file)"));
  EXPECT_EQ(lines[7], QStringLiteral("...exited, code: 0"));
  QPlainTextEdit* memo = w.ResultForm()->Memo();
  // A maximum of 0 means there is nothing to scroll sideways, so the 150-letter name has been
  // wrapped.
  EXPECT_EQ(memo->horizontalScrollBar()->maximum(), 0);
  EXPECT_FALSE(memo->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(memo->verticalScrollBar()->isVisible());
}

TEST_F(PlayingTest, ClosingWhilePlayingEndsThePlayerAndSavesEverything) {
  Script("out:playing\\n\nsleep:30000\n");
  TORVMainForm& w = Create();
  w.SetMediaFile(QString::fromStdString(Media("a.avi")));
  w.playlist().AddPlaylistItem("/m/kept.avi", "");
  w.ActionStart->trigger();
  ASSERT_TRUE(w.Playing());
  // The window goes while the player still has most of its 30 s to sleep, with no stop before it.
  Destroy();
  EXPECT_TRUE(std::filesystem::exists(ProgramIni()));
  EXPECT_TRUE(std::filesystem::exists(program_ + "playlist.mpl"));
  // No player is left behind: the stand-in player would still be sleeping.
  EXPECT_TRUE(testing::RunningChildren().empty());
}

TEST(CountdownTest, CountsDownToZeroThenEndsWithOk) {
  TCountdownForm form;
  form.StartCountdown(3);
  EXPECT_EQ(form.Remaining(), 3);
  EXPECT_TRUE(form.Label()->text().contains(QStringLiteral("<b>3</b>")));
  // The steps are made by hand. No event loop runs before exec, so the form's own timer cannot add
  // one, and two steps take 3 to 1.
  form.TimerTimer();
  form.TimerTimer();
  EXPECT_TRUE(form.Label()->text().contains(QStringLiteral("<b>1</b>")));
  // Queued so that the last step happens inside exec, where reaching 0 can close the dialog with
  // Accepted.
  QTimer::singleShot(0, &form, [&] { form.TimerTimer(); });
  EXPECT_EQ(form.exec(), QDialog::Accepted);
  EXPECT_EQ(form.Remaining(), 0);

  // The same form is used again, so the finished countdown must leave nothing behind that ends
  // this one early.
  form.StartCountdown(30);
  QTimer::singleShot(0, &form, [&] { form.CancelButton()->click(); });
  EXPECT_EQ(form.exec(), QDialog::Rejected);
  EXPECT_FALSE(form.Timer()->isActive());
}

TEST(CountdownTest, ACountdownAfterACancelledOneShowsItsOwnNumbers) {
  TCountdownForm form;
  form.StartCountdown(30);
  form.TimerTimer();
  QTimer::singleShot(0, &form, [&] { form.CancelButton()->click(); });
  ASSERT_EQ(form.exec(), QDialog::Rejected);
  // The cancelled form still shows its old text, which is what the next countdown has to replace.
  EXPECT_TRUE(form.Label()->text().contains(QStringLiteral("<b>29</b>")));

  form.StartCountdown(30);
  // Checked before any step: the start itself has to write the new number and not leave it to the
  // first tick.
  EXPECT_TRUE(form.Label()->text().contains(QStringLiteral("<b>30</b>")));
  form.TimerTimer();
  EXPECT_TRUE(form.Label()->text().contains(QStringLiteral("<b>29</b>")));
  form.TimerTimer();
  // Two steps from 30 give 28. The whole text is compared, so an old sentence left in the label
  // would show.
  EXPECT_EQ(form.Label()->text(),
            QStringLiteral("<p align=\"center\"><br>A számítógép leáll <b>28</b> másodperc "
                           "múlva</p>"));
}

TEST_F(MainWindowTest, TheCountdownTakesItsTextsFromTheLanguage) {
  temp_.Write("program/lang/enu.lng",
              "[Shutdown]\r\n100=Power off\r\n101=Switching off in %s seconds\r\n102=Cancel\r\n");
  // Creating the window loads the language, so it comes before the form that uses it.
  Create();
  TCountdownForm form;
  form.StartCountdown(30);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Power off"));
  // The number takes the place of %s. This language's text has no bold mark of its own, so none
  // appears.
  EXPECT_EQ(form.Label()->text(),
            QStringLiteral("<p align=\"center\">Switching off in 30 seconds</p>"));
  EXPECT_EQ(form.CancelButton()->text(), QStringLiteral("Cancel"));
}

// With the longest count, the sentence fits the label and the button its text, in every
// language.
TEST_F(MainWindowTest, TheCountdownsTextsFitInEveryLanguage) {
  // Every language gets its own window, since the settings file is read when the window is
  // created.
  for (const std::string& language : testing::InstallLanguages(temp_, "program/lang/")) {
    temp_.Write("program/orv.ini", "[Main]\r\nLanguage=" + language);
    Create();
    TCountdownForm form;
    form.StartCountdown(30);
    form.show();
    // The sizes are those of the laid out form, so they are compared only once it is on the
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QLabel* label = form.Label();
    EXPECT_TRUE(label->text().contains(QStringLiteral("<b>30</b>"))) << language;
    // The size hint is the room the sentence would like; a label smaller than that would cut it
    // off.
    EXPECT_LE(label->sizeHint().width(), label->width()) << language << " sentence is clipped";
    EXPECT_LE(label->sizeHint().height(), label->height()) << language << " sentence is clipped";
    QPushButton* cancel = form.CancelButton();
    // The text must fit inside the button's frame, so the style is asked for the room left within
    // it and the button's full width is not used.
    QStyleOptionButton option;
    option.initFrom(cancel);
    option.text = cancel->text();
    const QRect room =
        cancel->style()->subElementRect(QStyle::SE_PushButtonContents, &option, cancel);
    // Measured with the mnemonic flag, so an ampersand that marks the shortcut key is not counted
    // as a letter.
    EXPECT_LE(cancel->fontMetrics().size(Qt::TextShowMnemonic, cancel->text()).width(),
              room.width())
        << language << " button is clipped";
    // The label has to end above the button, so a sentence that takes more lines cannot run into
    // it.
    EXPECT_LE(label->geometry().bottom(), cancel->geometry().top()) << language;
    EXPECT_TRUE(form.rect().contains(cancel->geometry())) << language;
    // Closes this language's window before the settings for the next one are written, so saving on
    // close cannot overwrite them.
    Destroy();
  }
}

}  // namespace
}  // namespace orv
