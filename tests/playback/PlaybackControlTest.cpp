/*
 * Drives playback runs through a scripted window and player, without a real process.
 * ActionStartExecute reads the window's fields and calls the player's Start; the test then reports
 * the end itself with OnPlayerExited, OnStartFailed or OnStartCalledOff. That report decides
 * whether another row plays, the run ends or a shutdown countdown begins. A stop or step has to be
 * requested before the end is reported, because an exit code such as 1 that nobody asked for
 * counts as a failure.
 */
#include "playback/PlaybackControl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orv {
namespace {

using ::testing::ElementsAre;

// A player that "runs" until the test ends it with an exit code; it refuses media named
// "missing" at once.
class ScriptedPlayer : public PlayerDriver {
 public:
  // Returns the reason for a refusal, or an empty string when the start succeeds. The media is
  // recorded before the check, so a refused one appears in played as well.
  std::string Start(const std::string& media, const std::string&,
                    PlayerStartSettings settings) override {
    played.push_back(media);
    contexts.push_back(settings.context);
    if (media.find("missing") != std::string::npos) return "not found";
    return {};
  }
  // Only notes the request; the run goes on until the test reports an exit, as with a process that
  // takes time to end.
  void Stop() override { stopped = true; }

  bool stopped = false;
  std::vector<std::string> played;
  std::vector<CommandLineContext> contexts;
};

// A window whose player is a ScriptedPlayer.
class ScriptedView : public PlaybackView {
 public:
  bool PlaylistVisible() const override { return playlist_visible; }
  int PlaylistCount() const override { return static_cast<int>(rows.size()); }
  int PlaylistItemIndex() const override { return current; }
  void SelectOnly(int index) override { current = index; }
  void DeselectAll() override {}
  std::pair<std::string, std::string> PlaylistEntries(int index) const override {
    return rows[static_cast<size_t>(index)];
  }
  int MediaTab() const override { return tab; }
  std::string FileText() const override { return file; }
  std::string SubtitleText() const override { return subtitle; }
  std::string TitleText() const override { return title; }
  bool Loop() const override { return loop; }
  bool ShutdownAfterPlayback() const override { return shutdown; }
  bool ShowResultWindow() const override { return show_result; }
  bool ShowResultOnErrorOnly() const override { return on_error_only; }
  Options StartOptions() override { return {}; }
  std::pair<int, int> ScreenPixels() const override { return {1920, 1080}; }
  void SetPlaying(bool value) override { playing = value; }
  // Tied to SetPlaying, so a second start works only after the window has been marked as stopped.
  bool StartEnabled() const override { return !playing; }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void ClearOutput() override { output.clear(); }
  void AddOutputLine(const std::string& line) override { output.push_back(line); }
  void AddPlayerLines(std::vector<std::string> lines) override {
    output.insert(output.end(), lines.begin(), lines.end());
  }
  void ShowPlaybackState(const PlaybackState& state) override { states.push_back(state); }
  void ShowOutputWindow() override { output_shown = true; }
  void SetMediaFields(const std::string& m, const std::string& s) override {
    file = m;
    subtitle = s;
  }
  // Records the seconds, so a countdown of 0 shows that none was run, and returns countdown_ok,
  // where false stands for a cancelled countdown.
  bool RunShutdownCountdown(int seconds) override {
    countdown = seconds;
    return countdown_ok;
  }
  void ShutdownComputer() override { powered_off = true; }
  void CloseMainWindow() override { closed = true; }

  bool playlist_visible = true, loop = false, shutdown = false, show_result = true,
       on_error_only = true, playing = false, output_shown = false, countdown_ok = true,
       powered_off = false, closed = false;
  int tab = 0, current = -1, countdown = 0;
  std::string file = "/m/file.avi", subtitle, title = "2";
  std::vector<std::pair<std::string, std::string>> rows;
  std::vector<std::string> output, errors;
  std::vector<PlaybackState> states;
  ScriptedPlayer player;
};

class PlaybackControlTest : public ::testing::Test {
 protected:
  void Rows(std::vector<std::string> media) {
    for (const std::string& m : media) view_.rows.emplace_back(m, "");
  }
  ScriptedView view_;
  // Built after view_, whose player it is given a pointer to, so the view must stay declared
  // first.
  PlaybackControl control_{view_, &view_.player};
};

TEST_F(PlaybackControlTest, APlaylistRunPlaysFromTheCurrentRowToTheEnd) {
  Rows({"/a", "/b", "/c"});
  view_.current = 1;
  control_.ActionStartExecute();
  control_.OnPlayerExited(0);
  control_.OnPlayerExited(0);
  EXPECT_THAT(view_.player.played, ElementsAre("/b", "/c"));
  EXPECT_FALSE(view_.playing);
  // After the last row the current index goes back to the first, although the run began at row 1.
  EXPECT_EQ(control_.CurrentIndex(), 0);
  EXPECT_THAT(view_.output, ElementsAre("...exited, code: 0", "...exited, code: 0"));
}

TEST_F(PlaybackControlTest, RepeatWrapsUntilStop) {
  Rows({"/a", "/b", "/c"});
  view_.loop = true;
  view_.current = 1;
  control_.ActionStartExecute();
  // Four exits give five plays: /b, /c, then the wrap to /a, /b and /c.
  for (int i = 0; i < 4; ++i) control_.OnPlayerExited(0);
  EXPECT_THAT(view_.player.played, ElementsAre("/b", "/c", "/a", "/b", "/c"));
  control_.ActionStopExecute(view_.playing);
  EXPECT_TRUE(view_.player.stopped);
  // The stop outweighs the repeat, so this exit starts no sixth play.
  control_.OnPlayerExited(255);
  EXPECT_EQ(view_.player.played.size(), 5u);
  EXPECT_FALSE(view_.playing);
}

TEST_F(PlaybackControlTest, AFailureEndsTheRunAndShowsTheOutput) {
  Rows({"/a", "/b"});
  view_.shutdown = true;
  control_.ActionStartExecute();
  control_.OnPlayerExited(1);
  EXPECT_THAT(view_.player.played, ElementsAre("/a"));
  EXPECT_FALSE(view_.playing);
  EXPECT_TRUE(view_.output_shown);
  // A failed run skips the shutdown even though it was requested.
  EXPECT_EQ(view_.countdown, 0);
  EXPECT_THAT(view_.output, ElementsAre("...exited, code: 1"));

  // When the output is not kept for errors only, opening it belongs to OnPlayerStarting, so an
  // error exit does not open it. The negative code is printed with its sign.
  ScriptedView quiet;
  quiet.on_error_only = false;
  PlaybackControl control(quiet, &quiet.player);
  control.ActionStartExecute();
  control.OnPlayerExited(-1073741819);
  EXPECT_FALSE(quiet.output_shown);
  EXPECT_THAT(quiet.output, ElementsAre("...exited, code: -1073741819"));
}

TEST_F(PlaybackControlTest, StopCountsAsANormalEndForTheShutdown) {
  view_.playlist_visible = false;
  view_.shutdown = true;
  control_.ActionStartExecute();
  control_.ActionStopExecute(view_.playing);
  // The exit code 255 follows a requested stop, so it counts as a normal end and the countdown of
  // 30 runs.
  control_.OnPlayerExited(255);
  EXPECT_EQ(view_.countdown, 30);
  EXPECT_TRUE(view_.powered_off);
  EXPECT_TRUE(view_.closed);

  ScriptedView cancelled;
  cancelled.shutdown = true;
  cancelled.countdown_ok = false;
  PlaybackControl control(cancelled, &cancelled.player);
  control.ActionStartExecute();
  control.OnPlayerExited(0);
  EXPECT_EQ(cancelled.countdown, 30);
  EXPECT_FALSE(cancelled.powered_off);
  EXPECT_FALSE(cancelled.closed);
}

TEST_F(PlaybackControlTest, AWaitingStartRunsWhenThePlayerEnds) {
  view_.playlist_visible = false;
  view_.shutdown = true;
  control_.ActionStartExecute();
  // The pending start takes its fields when the player ends, not when it is requested, so the file
  // set below is played. It also takes the place of the shutdown, whose countdown stays at 0.
  control_.SetStartPending(true);
  view_.file = "/m/handed-over.avi";
  control_.ActionStopExecute(view_.playing);
  control_.OnPlayerExited(255);
  EXPECT_THAT(view_.player.played, ElementsAre("/m/file.avi", "/m/handed-over.avi"));
  EXPECT_EQ(view_.countdown, 0);
}

TEST_F(PlaybackControlTest, ARowThatCannotStartLeavesTheWindowStopped) {
  Rows({"/a", "/missing", "/c"});
  control_.ActionStartExecute();
  control_.OnPlayerExited(0);
  // The refused row counts as tried, and the run ends there without going on to /c.
  EXPECT_THAT(view_.player.played, ElementsAre("/a", "/missing"));
  EXPECT_THAT(view_.errors, ElementsAre("not found"));
  EXPECT_FALSE(view_.playing);
  EXPECT_FALSE(control_.PlaylistMode());
}

TEST_F(PlaybackControlTest, StartChoosesThePlaylistTheFileOrTheDvd) {
  view_.playlist_visible = false;
  Rows({"/a"});
  control_.ActionStartExecute();
  EXPECT_THAT(view_.player.played, ElementsAre("/m/file.avi"));  // a hidden playlist is ignored

  ScriptedView dvd;
  dvd.tab = 2;
  PlaybackControl dvd_control(dvd, &dvd.player);
  dvd_control.ActionStartExecute();  // the shown playlist is empty
  EXPECT_THAT(dvd.player.played, ElementsAre("dvd://2"));

  ScriptedView busy;
  busy.playing = true;
  PlaybackControl busy_control(busy, &busy.player);
  busy_control.ActionStartExecute();
  EXPECT_TRUE(busy.player.played.empty());  // Start is disabled while a player runs
}

TEST_F(PlaybackControlTest, DoubleClickCopiesAFileRowAndIgnoresADvdRow) {
  view_.rows = {{"/m/a.avi", "/m/a.srt"}, {"dvd://3", "/dev/sr0"}};
  // Row 1 is the DVD entry; double-clicking it leaves the fields alone, and even a file row is
  // copied without being played.
  view_.current = 1;
  control_.lbPlaylistDblClick();
  EXPECT_EQ(view_.file, "/m/file.avi");
  view_.current = 0;
  control_.lbPlaylistDblClick();
  EXPECT_EQ(view_.file, "/m/a.avi");
  EXPECT_EQ(view_.subtitle, "/m/a.srt");
  EXPECT_TRUE(view_.player.played.empty());
}

TEST_F(PlaybackControlTest, AStartThatEndsBeforeItsPlayerRanEndsTheRun) {
  Rows({"/a", "/b"});
  view_.current = 0;
  control_.ActionStartExecute();
  // Here Start has already accepted the row and the failure is reported later; the error is shown
  // and the run ends as with an immediate refusal.
  control_.OnStartFailed("no player");
  EXPECT_THAT(view_.errors, ElementsAre("no player"));
  EXPECT_FALSE(view_.playing);
  EXPECT_FALSE(control_.PlaylistMode());

  // Called off by Stop: as after a stopped player, without an exit line.
  view_.shutdown = true;
  view_.countdown_ok = false;
  control_.ActionStartExecute();
  control_.ActionStopExecute(true);
  control_.OnStartCalledOff();
  EXPECT_THAT(view_.player.played, ElementsAre("/a", "/a"));
  EXPECT_FALSE(view_.playing);
  EXPECT_EQ(view_.countdown, PlaybackControl::kCountdownSeconds);
  EXPECT_TRUE(view_.output.empty());
}

// Next and previous stop the row that plays; its end plays the row asked for.
TEST_F(PlaybackControlTest, NextAndPreviousStepThroughTheRunAndStopAtItsEnds) {
  Rows({"/a", "/b", "/c"});
  view_.current = 0;
  control_.ActionStartExecute();
  EXPECT_FALSE(control_.HasPreviousRow());
  control_.PlayPreviousRow();  // nothing before the first row
  EXPECT_FALSE(view_.player.stopped);
  ASSERT_TRUE(control_.HasNextRow());
  control_.PlayNextRow();
  EXPECT_TRUE(view_.player.stopped);
  control_.PlayNextRow();  // asked twice before the end came: two rows on
  EXPECT_FALSE(control_.HasNextRow());
  // The steps count from the row asked for, not the one playing: from row 0, two calls aim at row
  // 2, so /b is skipped. Because the exit was asked for, code 255 does not end the run.
  control_.OnPlayerExited(255);
  EXPECT_THAT(view_.player.played, ElementsAre("/a", "/c"));
  EXPECT_EQ(control_.CurrentIndex(), 2);
  view_.player.stopped = false;
  control_.PlayNextRow();  // nothing after the last row
  EXPECT_FALSE(view_.player.stopped);
  control_.PlayPreviousRow();
  control_.OnPlayerExited(255);
  EXPECT_THAT(view_.player.played, ElementsAre("/a", "/c", "/b"));
  // The run goes on from the row stepped to.
  control_.OnPlayerExited(0);
  EXPECT_THAT(view_.player.played, ElementsAre("/a", "/c", "/b", "/c"));

  // A stop after a step ends the run.
  control_.PlayPreviousRow();
  // Stop overrides the step just asked for, so the exit plays nothing more and the count stays at
  // 4.
  control_.ActionStopExecute(view_.playing);
  control_.OnPlayerExited(255);
  EXPECT_EQ(view_.player.played.size(), 4u);
  EXPECT_FALSE(view_.playing);
  EXPECT_FALSE(control_.HasNextRow());
  EXPECT_FALSE(control_.HasPreviousRow());
}

TEST_F(PlaybackControlTest, WithRepeatTheStepsWrapAroundTheEnds) {
  Rows({"/a", "/b", "/c"});
  view_.loop = true;
  view_.current = 0;
  control_.ActionStartExecute();
  // With repeat on, row 0 has a previous row: stepping back from 0 goes to 2, and stepping on from
  // 2 goes to 0.
  ASSERT_TRUE(control_.HasPreviousRow());
  control_.PlayPreviousRow();
  control_.OnPlayerExited(255);
  control_.PlayNextRow();
  control_.OnStartCalledOff();  // a step during a start being made
  EXPECT_THAT(view_.player.played, ElementsAre("/a", "/c", "/a"));
}

TEST_F(PlaybackControlTest, OutsideAPlaylistRunThereAreNoRowsToStepTo) {
  view_.playlist_visible = false;
  Rows({"/a", "/b"});
  control_.ActionStartExecute();
  EXPECT_FALSE(control_.HasNextRow());
  EXPECT_FALSE(control_.HasPreviousRow());
  control_.PlayNextRow();
  EXPECT_FALSE(view_.player.stopped);

  // A failed row ends the run: nothing to step to afterwards.
  view_.playlist_visible = true;
  // No exit was reported for the first start, so the window still counts as playing and would
  // refuse the next one.
  view_.playing = false;
  control_.ActionStartExecute();
  control_.OnPlayerExited(1);
  EXPECT_FALSE(control_.HasNextRow());
}

TEST_F(PlaybackControlTest, AStartTellsThePlayerHowItPlays) {
  Rows({"/a"});
  control_.ActionStartExecute();
  view_.playlist_visible = false;
  view_.tab = 1;
  // The stop and its exit end the first run, which makes the second start possible; the window's
  // new settings are read at that start.
  control_.ActionStopExecute(true);
  control_.OnPlayerExited(255);
  control_.ActionStartExecute();
  ASSERT_EQ(view_.player.contexts.size(), 2u);
  EXPECT_TRUE(view_.player.contexts[0].playlist_mode);
  EXPECT_FALSE(view_.player.contexts[1].playlist_mode);
  EXPECT_EQ(view_.player.contexts[1].media_tab, 1);
  EXPECT_EQ(view_.player.contexts[1].screen_width, 1920);
  EXPECT_EQ(view_.player.contexts[1].screen_height, 1080);
}

TEST_F(PlaybackControlTest, ThePlayersReportsReachTheWindow) {
  view_.output = {"an earlier run"};
  // Starting clears the output of the earlier run, which is why that line is missing from the list
  // checked below.
  control_.OnPlayerStarting();
  EXPECT_FALSE(view_.output_shown);  // shown on errors only
  view_.on_error_only = false;
  control_.OnPlayerStarting();
  EXPECT_TRUE(view_.output_shown);
  // The command line is shown inside a pair of quotes, and quotes of its own are left as they are.
  control_.OnPlayerStarted("-fs \"/m/a b.avi\"");
  control_.OnPlayerLines({"Playing /m/a b.avi."});
  EXPECT_THAT(view_.output,
              ElementsAre("commandline: \"-fs \"/m/a b.avi\"\"", "Playing /m/a b.avi."));
  PlaybackState paused;
  paused.status = PlaybackStatus::kPaused;
  control_.OnPlaybackState(paused);
  EXPECT_THAT(view_.states, ElementsAre(paused));
}

}  // namespace
}  // namespace orv
