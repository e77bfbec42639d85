/*
 * Exercises the MPRIS side of the player: playback states go in through Update, and properties,
 * change lists and player commands come out. The fake player and playlist share one CommandLog,
 * which the request tests compare as text. Update takes a time in seconds that the tests supply
 * themselves, so no test waits for a clock. Requests are judged against the state last reported,
 * so the tests call Update first where the state matters.
 */
#include "playback/MprisPlayer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "FakeCommands.h"

namespace orv {
namespace {

using testing::CommandLog;
using ::testing::ElementsAre;
using testing::FakePlayerCommands;
using testing::FakePlaylistCommands;
using ::testing::IsEmpty;

// States built here have a length of 600 s and the same title, whatever the medium, so a test that
// passes another medium changes the path alone.
PlaybackState Playing(double position, const std::string& media = "/films/a b.mkv") {
  PlaybackState state;
  state.status = PlaybackStatus::kPlaying;
  state.position = position;
  state.length = 600;
  state.media = media;
  state.title = "a b.mkv";
  return state;
}

PlaybackState Paused(double position) {
  PlaybackState state = Playing(position);
  state.status = PlaybackStatus::kPaused;
  return state;
}

// Members are built in the order declared, so the log has to come before the fakes that are given
// it, and both fakes before the player that uses them.
class MprisPlayerTest : public ::testing::Test {
 protected:
  CommandLog log_;
  FakePlayerCommands player_{log_};
  FakePlaylistCommands playlist_{log_};
  MprisPlayer mpris_{player_, playlist_};
};

TEST(MprisConversionsTest, TimeAndVolume) {
  EXPECT_EQ(ToMicroseconds(1.5), 1'500'000);
  // 1.5 microseconds round to 2 instead of being cut to 1.
  EXPECT_EQ(ToMicroseconds(0.0000015), 2);
  EXPECT_EQ(ToMicroseconds(NAN), 0);
  EXPECT_DOUBLE_EQ(ToSeconds(-2'500'000), -2.5);
  EXPECT_DOUBLE_EQ(VolumeFraction(35, false), 0.35);
  EXPECT_DOUBLE_EQ(VolumeFraction(35, true), 0.0);
  // 35.5 percent rounds up to 36; values outside 0 to 1 are clamped to 0 or 100.
  EXPECT_EQ(VolumePercent(0.355), 36);
  EXPECT_EQ(VolumePercent(1.7), 100);
  EXPECT_EQ(VolumePercent(-0.2), 0);
  // Not a number yields no volume at all rather than 0, which lets SetVolume drop such a request
  // instead of silencing the player.
  EXPECT_EQ(VolumePercent(NAN), std::nullopt);
}

TEST(MprisConversionsTest, MediaUrls) {
  // The third slash is the start of the absolute path. A relative path has no such form and gives
  // an empty URL, while text that already has a scheme passes unchanged.
  EXPECT_EQ(MediaUrl("/films/a b.mkv"), "file:///films/a%20b.mkv");
  // Bytes that are not UTF-8, tabs, line feeds, percent signs and backslashes all survive
  // as escapes.
  EXPECT_EQ(MediaUrl("/f/\xe9\t\n%\\-x_~.avi"), "file:///f/%E9%09%0A%25%5C-x_~.avi");
  EXPECT_EQ(MediaUrl("http://host/live?x=1"), "http://host/live?x=1");
  EXPECT_EQ(MediaUrl("dvd://2"), "dvd://2");
  EXPECT_EQ(MediaUrl("relative.avi"), "");
  EXPECT_EQ(MediaUrl(""), "");
}

TEST_F(MprisPlayerTest, PropertiesFollowTheState) {
  const MprisPlayerProperties stopped = mpris_.Properties();
  EXPECT_EQ(stopped.playback_status, "Stopped");
  EXPECT_EQ(stopped.track_id, kMprisNoTrack);
  EXPECT_FALSE(stopped.can_pause);
  EXPECT_FALSE(stopped.can_seek);
  EXPECT_EQ(mpris_.PositionUs(), 0);

  mpris_.Update(Playing(12.25), 0);
  const MprisPlayerProperties playing = mpris_.Properties();
  EXPECT_EQ(playing.playback_status, "Playing");
  EXPECT_NE(playing.track_id, kMprisNoTrack);
  EXPECT_EQ(playing.length_us, 600'000'000);
  EXPECT_EQ(playing.title, "a b.mkv");
  EXPECT_EQ(playing.url, "file:///films/a%20b.mkv");
  EXPECT_TRUE(playing.can_pause);
  EXPECT_TRUE(playing.can_seek);
  EXPECT_EQ(mpris_.PositionUs(), 12'250'000);

  PlaybackState stream = Playing(3, "http://radio/live");
  // Without a length the medium cannot be sought in, although it has a position.
  stream.length.reset();
  mpris_.Update(stream, 1);
  EXPECT_FALSE(mpris_.Properties().length_us);
  EXPECT_FALSE(mpris_.Properties().can_seek);
  EXPECT_NE(mpris_.Properties().track_id, playing.track_id);
}

TEST_F(MprisPlayerTest, TellsOnlyWhatChanged) {
  EXPECT_THAT(mpris_.Update(Playing(0), 0).properties,
              ElementsAre("PlaybackStatus", "Metadata", "CanPause", "CanSeek"));
  // Progress alone is told to nobody: the panels ask for the position.
  EXPECT_THAT(mpris_.Update(Playing(0.25), 0.25).properties, IsEmpty());

  PlaybackState louder = Playing(0.5);
  louder.volume = 40;
  EXPECT_THAT(mpris_.Update(louder, 0.5).properties, ElementsAre("Volume"));
  // Muting brings the reported fraction from 0.4 to 0, so it shows up as a change of Volume
  // although the volume itself stays at 40.
  louder.muted = true;
  EXPECT_THAT(mpris_.Update(louder, 0.75).properties, ElementsAre("Volume"));

  // The playlist's steps are read with each report.
  playlist_.can_go_next = false;
  EXPECT_THAT(mpris_.Update(louder, 1).properties, ElementsAre("CanGoNext"));

  PlaybackState later = louder;
  later.status = PlaybackStatus::kPaused;
  later.length = 601;  // the player corrected its first guess
  EXPECT_THAT(mpris_.Update(later, 1.25).properties, ElementsAre("PlaybackStatus", "Metadata"));
  // Returning to the default state also undoes the volume and the mute, which is why Volume is
  // listed again.
  EXPECT_THAT(mpris_.Update(PlaybackState{}, 1.5).properties,
              ElementsAre("PlaybackStatus", "Metadata", "Volume", "CanPause", "CanSeek"));
}

TEST_F(MprisPlayerTest, OnlyAJumpIsASeek) {
  struct Case {
    const char* what;
    PlaybackState before;
    PlaybackState after;
    double passed;
    bool seek;
  };
  PlaybackState unknown = Playing(0);
  unknown.position.reset();
  // While playing, the expected position is the earlier one plus the time passed; while paused it
  // stays put. A report of 10.1 against an expected 11 is tolerated, as is 11 against 10.25, but
  // 40 against 10.25 is a seek. A change of medium, a first known position or a stop does not
  // count as one.
  const Case cases[] = {
      {"progress", Playing(10), Playing(10.25), 0.25, false},
      {"a late report", Playing(10), Playing(13), 3, false},
      {"a player that lags", Playing(10), Playing(10.1), 1, false},
      {"a report a little behind", Playing(10), Playing(9.5), 0.25, false},
      {"a report a little ahead", Playing(10), Playing(11), 0.25, false},
      {"forwards", Playing(10), Playing(40), 0.25, true},
      {"backwards", Playing(40), Playing(10), 0.25, true},
      {"while paused", Paused(10), Paused(40), 0.25, true},
      {"paused, a while later", Paused(10), Paused(10), 30, false},
      {"paused after progress", Playing(10), Paused(10.2), 0.25, false},
      {"resumed", Paused(10), Playing(10.2), 0.25, false},
      {"a medium of its own", Playing(300), Playing(0, "/films/next.mkv"), 0.25, false},
      {"a first position", unknown, Playing(50), 0.25, false},
      {"a stop", Playing(10), PlaybackState{}, 0.25, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MprisPlayer mpris(player_, playlist_);
    mpris.Update(c.before, 100);
    const MprisPlayer::Changes changes = mpris.Update(c.after, 100 + c.passed);
    EXPECT_EQ(changes.seeked_us.has_value(), c.seek);
    if (c.seek) {
      // The change carries the new position, not the distance jumped.
      EXPECT_EQ(*changes.seeked_us, ToMicroseconds(*c.after.position));
    }
  }
}

TEST_F(MprisPlayerTest, RequestsFitTheState) {
  struct Case {
    const char* what;
    PlaybackState state;
    std::function<void(MprisPlayer&)> request;
    std::vector<std::string> commands;
  };
  PlaybackState muted = Playing(5);
  muted.muted = true;
  PlaybackState stream = Playing(5, "http://radio/live");
  stream.length.reset();
  // SetPosition compares the track id and accepts positions up to and including the length: with
  // 600 s, 600'000'000 is carried out, while 600'000'001 and -1 are ignored rather than clamped.
  // Setting a volume above 0 also unmutes, but 0 leaves the mute as it is. Pause sends nothing
  // unless something plays, so it cannot resume a paused player.
  const Case cases[] = {
      {"play-pause, stopped", {}, [](MprisPlayer& m) { m.PlayPause(); }, {"Play"}},
      {"play-pause, playing", Playing(5), [](MprisPlayer& m) { m.PlayPause(); }, {"TogglePause"}},
      {"play-pause, paused", Paused(5), [](MprisPlayer& m) { m.PlayPause(); }, {"TogglePause"}},
      {"play, paused", Paused(5), [](MprisPlayer& m) { m.Play(); }, {"Play"}},
      {"pause, playing", Playing(5), [](MprisPlayer& m) { m.Pause(); }, {"SetPaused 1"}},
      {"pause, paused", Paused(5), [](MprisPlayer& m) { m.Pause(); }, {}},
      {"pause, stopped", {}, [](MprisPlayer& m) { m.Pause(); }, {}},
      {"stop", Playing(5), [](MprisPlayer& m) { m.Stop(); }, {"Stop"}},
      {"next", Playing(5), [](MprisPlayer& m) { m.Next(); }, {"Next"}},
      {"previous", {}, [](MprisPlayer& m) { m.Previous(); }, {"Previous"}},
      {"seek", Playing(5), [](MprisPlayer& m) { m.Seek(-2'500'000); }, {"SeekBy -2.5"}},
      {"seek, stopped", {}, [](MprisPlayer& m) { m.Seek(5'000'000); }, {}},
      {"seek in a stream", stream, [](MprisPlayer& m) { m.Seek(5'000'000); }, {}},
      {"set position",
       Playing(5),
       [](MprisPlayer& m) { m.SetPosition(m.Properties().track_id, 30'000'000); },
       {"SeekTo 30"}},
      {"set position, to the end",
       Playing(5),
       [](MprisPlayer& m) { m.SetPosition(m.Properties().track_id, 600'000'000); },
       {"SeekTo 600"}},
      {"set position, past the end",
       Playing(5),
       [](MprisPlayer& m) { m.SetPosition(m.Properties().track_id, 600'000'001); },
       {}},
      {"set position, before the start",
       Playing(5),
       [](MprisPlayer& m) { m.SetPosition(m.Properties().track_id, -1); },
       {}},
      {"set position, another track",
       Playing(5),
       [](MprisPlayer& m) { m.SetPosition(kMprisNoTrack, 30'000'000); },
       {}},
      {"volume", Playing(5), [](MprisPlayer& m) { m.SetVolume(0.5); }, {"SetVolume 50"}},
      {"volume, muted",
       muted,
       [](MprisPlayer& m) { m.SetVolume(0.3); },
       {"SetVolume 30", "SetMuted 0"}},
      {"volume to nothing, muted", muted, [](MprisPlayer& m) { m.SetVolume(0); }, {"SetVolume 0"}},
      {"volume that is no number", Playing(5), [](MprisPlayer& m) { m.SetVolume(NAN); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MprisPlayer mpris(player_, playlist_);
    mpris.Update(c.state, 0);
    // Drops whatever Update may have logged, so that the request's own commands are compared.
    log_.Clear();
    c.request(mpris);
    EXPECT_EQ(log_.Lines(), c.commands);
  }
}

TEST_F(MprisPlayerTest, NoStepPastTheEndsOfThePlaylist) {
  playlist_.can_go_next = false;
  playlist_.can_go_previous = false;
  // No Update comes before these calls, so the limits hold even without a first report.
  mpris_.Next();
  mpris_.Previous();
  EXPECT_THAT(log_.Lines(), IsEmpty());
}

}  // namespace
}  // namespace orv
