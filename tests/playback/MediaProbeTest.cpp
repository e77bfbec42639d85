/*
 * Checks how a media player is run to identify a file, from splitting its output into ID_ lines up
 * to stopping a program that hangs. ParseIdentify is tested on plain text, ProbeMedia with both
 * the real player and a fake one, and RunAndCapture with the fake player and shell scripts. The
 * timed tests pair a long sleep with a much shorter bound on the elapsed time, so a run that
 * waited for the sleep would fail.
 */
#include "playback/MediaProbe.h"

#include <chrono>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildProcesses.h"
#include "EnvironmentVariable.h"
#include "MediaFiles.h"
#include "PrivateHome.h"
#include "TempFolder.h"
#include "playback/PlayerArguments.h"

namespace orv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TempFolder;
using namespace std::chrono_literals;

TEST(ParseIdentifyTest, KeepsOnlyLinesThatBeginWithId) {
  // LF, CRLF and a lone CR all end a line, so ID_VIDEO_HEIGHT is found after the noise. The
  // leading space, the lower case and the bare ID without an underscore each keep a line out,
  // while the last line counts although nothing ends it.
  EXPECT_THAT(ParseIdentify("MPlayer 1.5\nID_VIDEO_WIDTH=720\r\nnoise\rID_VIDEO_HEIGHT=576\r"
                            " ID_X=1\nid_y=2\nID\nID_AUDIO_ID=0"),
              ElementsAre("ID_VIDEO_WIDTH=720", "ID_VIDEO_HEIGHT=576", "ID_AUDIO_ID=0"));
  EXPECT_THAT(ParseIdentify(""), IsEmpty());
}

#ifndef _WIN32  // the real player is installed only where the Linux suite runs
// The real player, in a home of its own, with all the time it needs.
class RealProbeTest : public ::testing::Test {
 protected:
  static MediaProbeResult Probe(const std::string& media, const std::string& folder) {
    return ProbeMedia(*FindPlayer(""), media, folder, {testing::kPatient, {}});
  }
  testing::PrivateHome home_;
};

TEST_F(RealProbeTest, TheRealPlayerReportsTheSizeOfAGeneratedClip) {
  TempFolder folder;
  const std::string clip = folder.File("a clip.y4m");
  testing::WriteY4m(clip, 176, 144, 5);
  const MediaProbeResult probe = Probe(clip, folder.Path());
  ASSERT_TRUE(probe.success);
  EXPECT_THAT(probe.lines, Contains("ID_VIDEO_WIDTH=176"));
  EXPECT_THAT(probe.lines, Contains("ID_VIDEO_HEIGHT=144"));
}

TEST_F(RealProbeTest, TheRealPlayerGetsNamesThatLookLikeOptionsWhole) {
  TempFolder folder;
  // The probe runs in the folder, so the first name is relative to it.
  for (const std::string& name :
       {std::string("-fs.y4m"), folder.File("a\t-fs\tb.y4m"), folder.File("x \"-fs\" y\\"),
        folder.File("-"), folder.File("line\nfeed \xff.y4m")}) {
    testing::WriteY4m(name.starts_with('/') ? name : folder.File(name), 32, 16, 2);
    const MediaProbeResult probe = Probe(name, folder.Path());
    ASSERT_TRUE(probe.success);
    EXPECT_THAT(probe.lines, Contains("ID_VIDEO_WIDTH=32")) << name;
    if (name.find('\n') != std::string::npos) continue;  // the player's line ends there
    // A relative name with a leading dash is expected back with ./ before it, so -fs.y4m is
    // reported as ./-fs.y4m and cannot be taken for an option. The other names are absolute and
    // come back unchanged.
    const std::string received = name.starts_with('-') ? "./" + name : name;
    EXPECT_THAT(probe.lines, Contains("ID_FILENAME=" + received)) << name;
  }
}

TEST_F(RealProbeTest, AudioOnlyMediaHaveNoSize) {
  TempFolder folder;
  testing::WriteWav(folder.File("a.wav"), 0.2);
  const MediaProbeResult probe = Probe(folder.File("a.wav"), folder.Path());
  ASSERT_TRUE(probe.success);
  EXPECT_THAT(probe.lines, Contains("ID_AUDIO_FORMAT=1"));
  for (const std::string& line : probe.lines) EXPECT_FALSE(line.starts_with("ID_VIDEO_WIDTH"));
}

#endif

TEST(ProbeMediaTest, FailurePaths) {
  const MediaProbeResult missing = ProbeMedia("/nonexistent/mplayer", "/a.avi", "/");
  EXPECT_FALSE(missing.success);

  // The fake player treats its arguments as commands: these print no ID_ lines.
  const MediaProbeResult silent = ProbeMedia(FAKE_PLAYER, "/a.avi", "/");
  // Success means that the program ran and answered, so an answer without ID_ lines is still a
  // success.
  EXPECT_TRUE(silent.success);
  EXPECT_THAT(silent.lines, IsEmpty());
}

// The stand-in starts a child that shares its output and logs both ids.
TEST(RunAndCaptureTest, AProgramThatDoesNotAnswerInTimeIsEndedWithItsChild) {
  const struct {
    std::vector<std::string> commands;
  } cases[] = {
      {{"spawn:sleep:5000", "out:ID_A=1\\n", "sleep:5000"}},
      {{"spawn:sleep:5000", "out:ID_A=1\\n"}},  // the child alone holds the output open
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const std::string log = folder.File("pids");
    // Has to be in place before the run, because the started program takes the log's path from its
    // environment.
    testing::ScopedVariable logging("FAKE_PLAYER_LOG", log);
    const auto start = std::chrono::steady_clock::now();
    // The limit runs out while the child still holds the output open; what was written until then
    // is still returned.
    const CaptureResult capture = RunAndCapture({FAKE_PLAYER, c.commands, ""}, {500ms, {}});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_TRUE(capture.started);
    EXPECT_FALSE(capture.answered) << c.commands.size();
    EXPECT_THAT(capture.text, ::testing::StartsWith("child:"));
    EXPECT_THAT(capture.text, ::testing::EndsWith("\nID_A=1\n"));
    EXPECT_EQ(testing::LoggedPids(log).size(), 2u);
    EXPECT_THAT(testing::LoggedPidsStillRunning(log, 2s), IsEmpty()) << c.commands.size();
  }
}

#ifndef _WIN32  // shell scripts
TEST(RunAndCaptureTest, WaitsAtMostASecondForAPlayerThatRunsOn) {
  // Closes its output, then runs on.
  const auto start = std::chrono::steady_clock::now();
  // The shell closes both output streams before it sleeps, so the end of the output comes at once
  // while the process lives on for 5 s.
  const CaptureResult capture =
      RunAndCapture("/bin/sh", "-c \"echo ID_A=1; exec 1>&- 2>&-; sleep 5\"", "/");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(capture.started);
  EXPECT_TRUE(capture.answered);  // all it had to say came
  EXPECT_EQ(capture.text, "ID_A=1\n");
  EXPECT_LT(elapsed, std::chrono::seconds(3));
}

TEST(RunAndCaptureTest, AProgramThatDoesNotAnswerInTimeIsEndedWithWhatItStarted) {
  TempFolder folder;
  const std::string pids = folder.File("pids");
  // The helper it starts keeps the output open after the program itself has ended.
  const struct {
    const char* script;
  } cases[] = {
      {"sleep 5 & echo $! >'%p'; echo ID_A=1; sleep 5"},
      {"sleep 5 & echo $! >'%p'; echo ID_A=1"},
  };
  for (const auto& c : cases) {
    std::string script = c.script;
    // Puts the pid file's path into the script, where the shell writes the id of its background
    // sleep from $!.
    script.replace(script.find("%p"), 2, pids);
    const auto start = std::chrono::steady_clock::now();
    const CaptureResult capture =
        RunAndCapture("/bin/sh", "-c \"" + script + "\"", "/", {500ms, {}});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms) << script;
    EXPECT_TRUE(capture.started);
    EXPECT_FALSE(capture.answered) << script;
    EXPECT_EQ(capture.text, "ID_A=1\n");
    EXPECT_THAT(testing::LoggedPidsStillRunning(pids, 500ms), IsEmpty()) << script;
  }
}

TEST(RunAndCaptureTest, TheCallerCanCallTheQuestionOff) {
  std::stop_source stop;
  std::thread caller([&] {
    std::this_thread::sleep_for(100ms);
    stop.request_stop();
  });
  const auto start = std::chrono::steady_clock::now();
  // Both the 10 s limit and the 5 s sleep lie beyond the 1 s bound, so the stop request after 100
  // ms alone can explain an early return.
  const CaptureResult capture =
      RunAndCapture("/bin/sh", "-c \"echo ID_A=1; sleep 5\"", "/", {10s, stop.get_token()});
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_FALSE(capture.answered);
  EXPECT_EQ(capture.text, "ID_A=1\n");
  // The thread must be joined before it is destroyed, or std::terminate is called; an ASSERT above
  // would return early and skip this.
  caller.join();
}

#endif

}  // namespace
}  // namespace orv
