// Control of Debian's mplayer while it plays, through a player session as the window drives
// it: pause, seek, volume and the start second, on clips the test makes. The player writes
// its sound into a WAV file, so the volume is measured on what it played. Positions are
// compared with positions, never with times, so a slow machine only makes the test longer.
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PrivateHome.h"
#include "SessionHarness.h"
#include "SubprocessOutput.h"
#include "TempFolder.h"
#include "Tones.h"
#include "platform/Subprocess.h"
#include "playback/PlayerArguments.h"

namespace orv {
namespace {

using namespace std::chrono_literals;

constexpr double kTone = 1000;
constexpr double kClipSeconds = 12;

class PlayerControlEndToEndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    media_ = new testing::TempFolder();
    // A small picture paces the playback in real time; the tone is what the volume acts on.
    const std::string ffmpeg = testing::ProgramOnPath("ffmpeg").value_or("");
    ASSERT_FALSE(ffmpeg.empty()) << "ffmpeg is not installed";
    const std::string seconds = std::to_string(kClipSeconds);
    int error = 0;
    const std::unique_ptr<Subprocess> run = Subprocess::Start(
        {ffmpeg,
         {"-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
          "testsrc=size=64x48:rate=10:duration=" + seconds, "-f", "lavfi", "-i",
          "sine=frequency=1000:duration=" + seconds + ":sample_rate=44100", "-c:v", "mpeg4", "-c:a",
          "pcm_s16le", "-ac", "2", media_->File("clip.avi")},
         media_->Path()},
        &error);
    ASSERT_NE(run, nullptr) << ffmpeg << " cannot start: " << error;
    const std::string output = testing::ReadOutput(*run, 2min);
    ASSERT_EQ(run->Wait(60000), 0) << output;
  }
  static void TearDownTestSuite() {
    delete media_;
    media_ = nullptr;
  }

  void SetUp() override { ASSERT_FALSE(player_.empty()) << "mplayer is not installed"; }

  // Starts the clip with its sound going into `sound` and waits until a position came.
  std::optional<PlaybackState> Play(std::optional<double> start_at = {}) {
    PlayerStartSettings settings;
    settings.options.parameters = "-vo null -ao \"pcm:file=" + sound_ + "\"";
    settings.start_at = start_at;
    EXPECT_TRUE(harness_.StartAndWait(media_->File("clip.avi"), std::move(settings)));
    EXPECT_TRUE(harness_.started_) << harness_.failed_.value_or("");
    return harness_.WaitForState([](const PlaybackState& s) { return s.position.has_value(); });
  }
  std::optional<PlaybackState> WaitFor(const std::function<bool(const PlaybackState&)>& wanted) {
    return harness_.WaitForState(wanted);
  }
  void PlayToTheEnd() {
    ASSERT_TRUE(harness_.RunUntil([this] { return harness_.exit_code_.has_value(); }));
    EXPECT_EQ(harness_.exit_code_, 0);
    for (const std::string& line : harness_.Lines()) {
      EXPECT_FALSE(line.starts_with("ANS_")) << line;  // our answers stay ours
    }
  }
  // The tone's level in `seconds` of the sound from `from`, in dB of full scale.
  double LevelDb(double from, double seconds) const {
    const std::optional<testing::WavChannel> wav = testing::ReadWavChannel(sound_);
    EXPECT_TRUE(wav.has_value());
    if (!wav) return -400;
    testing::WavChannel part = *wav;
    const auto begin = static_cast<size_t>(std::max(from, 0.0) * wav->rate);
    const auto end =
        std::min(wav->samples.size(), begin + static_cast<size_t>(seconds * wav->rate));
    EXPECT_LT(begin, end) << "the sound holds " << wav->samples.size() << " samples";
    part.samples.assign(wav->samples.begin() + static_cast<std::ptrdiff_t>(std::min(begin, end)),
                        wav->samples.begin() + static_cast<std::ptrdiff_t>(end));
    return testing::ToneLevelDb(part, kTone, 0.05);
  }
  double SoundSeconds() const {
    const std::optional<testing::WavChannel> wav = testing::ReadWavChannel(sound_);
    return wav && wav->rate > 0 ? static_cast<double>(wav->samples.size()) / wav->rate : 0;
  }

  inline static testing::TempFolder* media_ = nullptr;
  testing::PrivateHome home_;
  testing::TempFolder temp_;
  std::string player_ = FindPlayer("").value_or("");
  std::string sound_ = temp_.File("sound.wav");
  testing::SessionHarness harness_{player_};
};

// Paused, the player reports the same position round after round; going on, it moves again.
// A seek while paused moves it and the pause stays.
TEST_F(PlayerControlEndToEndTest, PauseHoldsThePositionAndGoingOnMovesIt) {
  ASSERT_TRUE(Play());
  ASSERT_TRUE(WaitFor([](const PlaybackState& s) { return *s.position >= 1; }));
  PlayerSession& session = harness_.session();
  session.SetPaused(true);
  const std::optional<PlaybackState> paused = WaitFor([](const PlaybackState& s) {
    return s.status == PlaybackStatus::kPaused && s.position.has_value();
  });
  ASSERT_TRUE(paused);
  // The answers of a round may have been on their way before the pause took hold.
  std::optional<PlaybackState> held;
  for (int i = 0; i < 2; ++i) held = WaitFor([](const PlaybackState&) { return true; });
  ASSERT_TRUE(held);
  const double at = *held->position;
  for (int i = 0; i < 6; ++i) {
    const std::optional<PlaybackState> later = WaitFor([](const PlaybackState&) { return true; });
    ASSERT_TRUE(later);
    EXPECT_EQ(later->status, PlaybackStatus::kPaused);
    EXPECT_NEAR(*later->position, at, 0.15) << "report " << i;
  }
  session.SetPaused(true);  // already paused: nothing changes
  session.SeekTo(7);
  const std::optional<PlaybackState> sought =
      WaitFor([](const PlaybackState& s) { return *s.position >= 6.5; });
  ASSERT_TRUE(sought);
  EXPECT_LT(*sought->position, 8);
  EXPECT_EQ(sought->status, PlaybackStatus::kPaused);
  session.TogglePause();
  const std::optional<PlaybackState> going = WaitFor([&](const PlaybackState& s) {
    return s.status == PlaybackStatus::kPlaying && *s.position > *sought->position + 0.5;
  });
  EXPECT_TRUE(going);
  session.Stop();
  ASSERT_TRUE(harness_.RunUntil([this] { return harness_.exit_code_.has_value(); }));
  EXPECT_EQ(harness_.states_.back().status, PlaybackStatus::kStopped);
}

// Seeks move the position: to a second, and back by some seconds from there.
TEST_F(PlayerControlEndToEndTest, SeeksMoveThePosition) {
  const std::optional<PlaybackState> first = Play();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->length, kClipSeconds);
  EXPECT_LT(*first->position, 5);
  PlayerSession& session = harness_.session();
  session.SeekTo(9);
  const std::optional<PlaybackState> forward =
      WaitFor([](const PlaybackState& s) { return *s.position >= 8.5; });
  ASSERT_TRUE(forward);
  EXPECT_LT(*forward->position, kClipSeconds);
  session.SeekBy(-5);
  const std::optional<PlaybackState> back =
      WaitFor([](const PlaybackState& s) { return *s.position < 8; });
  ASSERT_TRUE(back);
  EXPECT_GE(*back->position, 3);
  session.Stop();
  ASSERT_TRUE(harness_.RunUntil([this] { return harness_.exit_code_.has_value(); }));
}

// A start at a second begins there, not at the start.
TEST_F(PlayerControlEndToEndTest, AStartAtASecondBeginsNearIt) {
  const std::optional<PlaybackState> first = Play(6.0);
  ASSERT_TRUE(first);
  EXPECT_GE(*first->position, 5.5);
  EXPECT_LT(*first->position, 9);
  EXPECT_NE(harness_.command_text_.find(" -ss 6"), std::string::npos) << harness_.command_text_;
  harness_.session().Stop();
  ASSERT_TRUE(harness_.RunUntil([this] { return harness_.exit_code_.has_value(); }));
}

// The volume changes what the player plays: the end of the sound, played after the change,
// is quieter than its start by what the volume asks (100 is the sound as it is; the volume
// scales the amplitude). Muting is reported. The player writes its sound faster than real
// time, so the change is made while it is paused, past its first second.
TEST_F(PlayerControlEndToEndTest, TheVolumeChangesTheLevelOfWhatPlays) {
  const std::optional<PlaybackState> first = Play();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->volume, 100);
  EXPECT_FALSE(first->muted);
  ASSERT_TRUE(WaitFor([](const PlaybackState& s) { return *s.position >= 1; }));
  PlayerSession& session = harness_.session();
  session.SetPaused(true);
  ASSERT_TRUE(WaitFor([](const PlaybackState& s) { return s.status == PlaybackStatus::kPaused; }));
  session.SetVolume(25);
  ASSERT_TRUE(WaitFor([](const PlaybackState& s) { return s.volume == 25; }));
  session.SetMuted(true);
  ASSERT_TRUE(WaitFor([](const PlaybackState& s) { return s.muted; }));
  session.SetMuted(false);
  ASSERT_TRUE(WaitFor([](const PlaybackState& s) { return !s.muted; }));
  session.SetPaused(false);
  PlayToTheEnd();
  const double seconds = SoundSeconds();
  ASSERT_GT(seconds, kClipSeconds - 1);
  const double start = LevelDb(0, 0.5);
  const double end = LevelDb(seconds - 2.5, 2);
  std::printf("[ measured ] 1 kHz at volume 100: %.2f dBFS, at volume 25: %.2f dBFS\n", start, end);
  EXPECT_GT(start, -40);  // the clip's own level, with no filter in between
  EXPECT_NEAR(end - start, 20 * std::log10(0.25), 1.5);
}

}  // namespace
}  // namespace orv
