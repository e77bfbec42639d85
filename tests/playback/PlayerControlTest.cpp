// Control of a running player: the answers it gives, the state they make, the commands on
// their way to its input, and a session whose player does not read them or has ended.
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "EnvironmentVariable.h"
#include "SessionHarness.h"
#include "TempFolder.h"
#include "playback/PlayerInput.h"
#include "playback/PlayerStatus.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using Kind = PlayerAnswer::Kind;
using namespace std::chrono_literals;

TEST(PlayerAnswerTest, ReadsTheAnswersAskedForAndNothingElse) {
  const struct {
    const char* line;
    std::optional<Kind> kind;
    double number;
    bool flag;
  } cases[] = {
      {"ANS_TIME_POSITION=12.3", Kind::kPosition, 12.3, false},
      {"ANS_TIME_POSITION=0.0", Kind::kPosition, 0, false},
      {"ANS_LENGTH=60.00", Kind::kLength, 60, false},
      {"ANS_volume=50.000000", Kind::kVolume, 50, false},
      {"ANS_pause=yes", Kind::kPaused, 0, true},
      {"ANS_pause=no", Kind::kPaused, 0, false},
      {"ANS_mute=yes\r", Kind::kMuted, 0, true},
      // Errors, other answers, cut lines and garbage.
      {"ANS_ERROR=PROPERTY_UNAVAILABLE", std::nullopt, 0, false},
      {"Failed to get value of property 'volume'.", std::nullopt, 0, false},
      {"ANS_filename='a.avi'", std::nullopt, 0, false},
      {"ANS_TIME_POSITION=", std::nullopt, 0, false},
      {"ANS_TIME_POSITION", std::nullopt, 0, false},
      {"ANS_TIME_POSITION=1.5x", std::nullopt, 0, false},
      {"ANS_TIME_POSITION=nan", std::nullopt, 0, false},
      {"ANS_TIME_POSITION=1e999", std::nullopt, 0, false},
      {"ANS_pause=maybe", std::nullopt, 0, false},
      {"ANS_", std::nullopt, 0, false},
      {"A:  12.3 (12.2) of 60.0", std::nullopt, 0, false},
      {"", std::nullopt, 0, false},
      {"ANS_LENGTH=\xff\xfe", std::nullopt, 0, false},
  };
  for (const auto& c : cases) {
    const std::optional<PlayerAnswer> answer = ParsePlayerAnswer(c.line);
    ASSERT_EQ(answer.has_value(), c.kind.has_value()) << c.line;
    if (!answer) continue;
    EXPECT_EQ(answer->kind, *c.kind) << c.line;
    EXPECT_DOUBLE_EQ(answer->number, c.number) << c.line;
    EXPECT_EQ(answer->flag, c.flag) << c.line;
  }
}

PlayerAnswer Answer(Kind kind, double number, bool flag = false) { return {kind, number, flag}; }

TEST(PlaybackStateTrackerTest, ARoundOfAnswersMakesTheState) {
  PlaybackStateTracker tracker;
  EXPECT_FALSE(tracker.See(Answer(Kind::kPosition, 3)));  // nothing plays
#ifdef _WIN32
  const std::string media = "C:\\m\\films\\a b.avi";
#else
  const std::string media = "/m/films/a b.avi";
#endif
  tracker.Begin(media);
  EXPECT_EQ(tracker.State().status, PlaybackStatus::kPlaying);
  EXPECT_EQ(tracker.State().title, "a b.avi");
  EXPECT_FALSE(tracker.State().position.has_value());
  tracker.PauseAsked();
  EXPECT_FALSE(tracker.See(Answer(Kind::kPaused, 0, false)));
  EXPECT_FALSE(tracker.See(Answer(Kind::kVolume, 49.6)));
  EXPECT_FALSE(tracker.See(Answer(Kind::kMuted, 0, true)));
  EXPECT_FALSE(tracker.See(Answer(Kind::kLength, 60)));
  EXPECT_TRUE(tracker.See(Answer(Kind::kPosition, 12.5)));
  const PlaybackState& state = tracker.State();
  EXPECT_EQ(state.status, PlaybackStatus::kPlaying);
  EXPECT_EQ(state.position, 12.5);
  EXPECT_EQ(state.length, 60);
  EXPECT_EQ(state.volume, 50);
  EXPECT_TRUE(state.muted);
  EXPECT_EQ(state.media, media);

  tracker.See(Answer(Kind::kLength, 0));  // a stream
  tracker.See(Answer(Kind::kVolume, 250));
  EXPECT_FALSE(tracker.State().length.has_value());
  EXPECT_EQ(tracker.State().volume, 100);
  tracker.End();
  EXPECT_EQ(tracker.State().status, PlaybackStatus::kStopped);

  tracker.Begin("http://radio.example/live");
  EXPECT_EQ(tracker.State().title, "http://radio.example/live");
  EXPECT_FALSE(tracker.State().position.has_value());
}

// The player answers a pause question with the state as it was when asked; toggles sent
// after the question and before its answer still count.
TEST(PlaybackStateTrackerTest, APauseAnswerCountsTheTogglesSentAfterItsQuestion) {
  PlaybackStateTracker tracker;
  tracker.Begin("/a.avi");
  tracker.PauseAsked();  // asked while playing
  tracker.PauseSent();   // then paused, before the answer came
  EXPECT_TRUE(tracker.Paused());
  tracker.See(Answer(Kind::kPaused, 0, false));
  EXPECT_TRUE(tracker.Paused());  // "no" was before the toggle
  tracker.PauseAsked();
  tracker.See(Answer(Kind::kPaused, 0, true));
  EXPECT_TRUE(tracker.Paused());
  tracker.PauseAsked();
  tracker.PauseSent();
  tracker.PauseAsked();
  tracker.PauseSent();
  EXPECT_TRUE(tracker.Paused());
  tracker.See(Answer(Kind::kPaused, 0, true));  // before both toggles
  EXPECT_TRUE(tracker.Paused());
  tracker.See(Answer(Kind::kPaused, 0, false));  // before the second
  EXPECT_TRUE(tracker.Paused());
  // A question that was dropped gets no answer; the next answer is to the next question.
  tracker.PauseAsked();
  tracker.PauseQuestionDropped();
  tracker.See(Answer(Kind::kPaused, 0, false));
  EXPECT_FALSE(tracker.Paused());
}

// A pipe that takes `room` bytes until the test reads them, or is closed.
struct ScriptedPipe {
  std::string written;
  size_t room = 1000;
  bool closed = false;
  PlayerInput::Writer Writer() {
    return [this](std::string_view bytes) -> std::optional<size_t> {
      if (closed) return std::nullopt;
      const size_t taken = std::min(room, bytes.size());
      written.append(bytes.substr(0, taken));
      room -= taken;
      return taken;
    };
  }
};

TEST(PlayerInputTest, CommandsGoWholeAndInOrderAndAreDroppedBeyondTheQueue) {
  ScriptedPipe pipe;
  pipe.room = 10;
  PlayerInput input(pipe.Writer());
  EXPECT_TRUE(input.Send("pause"));
  EXPECT_TRUE(input.Send("seek 5 0"));  // half of it fits
  EXPECT_EQ(pipe.written, "pause\nseek");
  EXPECT_FALSE(input.Idle());
  for (size_t i = 1; i < PlayerInput::kMaxWaiting; ++i) EXPECT_TRUE(input.Send("mute 1"));
  EXPECT_FALSE(input.Send("volume 10 1"));  // the queue is full: dropped
  pipe.room = 1000;
  input.Flush();
  EXPECT_TRUE(input.Idle());
  std::string expected = "pause\nseek 5 0\n";
  for (size_t i = 1; i < PlayerInput::kMaxWaiting; ++i) expected += "mute 1\n";
  EXPECT_EQ(pipe.written, expected);

  pipe.closed = true;
  EXPECT_FALSE(input.Send("pause"));
  EXPECT_TRUE(input.Closed());
  EXPECT_FALSE(input.Send("pause"));
  EXPECT_FALSE(PlayerInput().Send("pause"));
}

class PlayerSessionControlTest : public ::testing::Test {
 protected:
  void Script(const std::string& script) { temp_.Write("script", script); }

  testing::TempFolder temp_;
  testing::ScopedVariable script_{"FAKE_PLAYER_SCRIPT", temp_.File("script")};
  std::string media_ = temp_.Write("a.avi", "");
  testing::SessionHarness harness_{FAKE_PLAYER};
};

// A player that never reads its input: however many commands come, each returns at once,
// and the session keeps running, stops it and reports its end.
TEST_F(PlayerSessionControlTest, APlayerThatNeverReadsItsInputHoldsUpNobody) {
  Script("out:Playing a.avi.\\nStarting playback...\\n\nsleep:60000\n");
  ASSERT_TRUE(harness_.StartAndWait(media_));
  ASSERT_TRUE(harness_.started_);
  PlayerSession& session = harness_.session();
  // Far more than the pipe holds (each command is some 30 bytes).
  for (int i = 0; i < 100000; ++i) {
    session.SeekBy(i % 2 == 0 ? 10 : -10);
    session.SetVolume(i % 101);
    session.TogglePause();
  }
  // The questions of a few rounds go out too, and wait like the commands.
  harness_.RunUntil([] { return false; }, 1s);
  session.Stop();
  ASSERT_TRUE(harness_.RunUntil([this] { return harness_.exit_code_.has_value(); }));
  EXPECT_EQ(harness_.exit_code_, 255);
  ASSERT_FALSE(harness_.states_.empty());
  EXPECT_EQ(harness_.states_.back().status, PlaybackStatus::kStopped);
  for (const std::string& line : harness_.Lines()) EXPECT_FALSE(line.starts_with("ANS_"));
}

// A player that has ended takes no commands: they go nowhere, and nothing is reported.
TEST_F(PlayerSessionControlTest, CommandsAfterThePlayerEndedGoNowhere) {
  Script("out:Playing a.avi.\\nStarting playback...\\n\nexit:0\n");
  ASSERT_TRUE(harness_.StartAndWait(media_));
  PlayerSession& session = harness_.session();
  // Between its end and the report of it, the input is already closed.
  for (int i = 0; i < 1000; ++i) session.SeekTo(i);
  ASSERT_TRUE(harness_.RunUntil([this] { return harness_.exit_code_.has_value(); }));
  EXPECT_EQ(harness_.exit_code_, 0);
  const size_t reported = harness_.states_.size();
  ASSERT_GT(reported, 0u);
  EXPECT_EQ(harness_.states_.back().status, PlaybackStatus::kStopped);
  session.SetPaused(true);
  session.TogglePause();
  session.SeekBy(5);
  session.SeekTo(std::numeric_limits<double>::quiet_NaN());
  session.SetVolume(-5);
  session.SetMuted(true);
  harness_.RunUntil([] { return false; }, 500ms);
  EXPECT_EQ(harness_.states_.size(), reported);
}

}  // namespace
}  // namespace orv
