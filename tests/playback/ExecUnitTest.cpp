#include "playback/ExecUnit.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "ClosedPort.h"
#endif

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildProcesses.h"
#include "EnvironmentVariable.h"
#include "MediaFiles.h"
#include "PrivateHome.h"
#include "TempFolder.h"
#include "platform/Subprocess.h"
#include "playback/ArgumentSplit.h"
#include "playback/CommandLine.h"
#include "playback/PlayerArguments.h"
#include "util/Utils.h"

namespace orv {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::TempFolder;
using namespace std::chrono_literals;

std::vector<std::string> Split(std::string_view bytes,
                               std::vector<std::string>* answers = nullptr) {
  OutputLineSplitter splitter;
  std::vector<std::string> lines;
  std::vector<std::string> ignored;
  splitter.Feed(bytes, lines, answers != nullptr ? *answers : ignored);
  splitter.Finish(lines);
  return lines;
}

TEST(OutputLineSplitterTest, LineRules) {
  EXPECT_THAT(Split("ab\r\ncd\n"), ElementsAre("ab", "cd"));
  EXPECT_THAT(Split("ab\rcd\n"), ElementsAre("cd"));
  EXPECT_THAT(Split("shown\nnever shown"), ElementsAre("shown"));
  EXPECT_THAT(Split("\n\n"), ElementsAre("", ""));
  EXPECT_THAT(Split(std::string(2500, 'x') + "\n"), ElementsAre(std::string(499, 'x')));
  EXPECT_THAT(Split(std::string(2000, 'y') + "\n"), ElementsAre(std::string(2000, 'y')));
  EXPECT_THAT(Split(std::string(2001, 'z') + "\n"), ElementsAre(""));

  OutputLineSplitter pieces;  // a line may arrive in several reads
  std::vector<std::string> lines;
  std::vector<std::string> answers;  // none
  pieces.Feed("A: 1.0\r", lines, answers);
  pieces.Feed("A: 2.0\r\x1b[J", lines, answers);
  pieces.Feed("\x1b[J\r\n\nrest", lines, answers);
  EXPECT_THAT(lines, ElementsAre("A: 2.0", ""));
  EXPECT_TRUE(answers.empty());

  // A thousand status lines without a line feed leave the last one.
  std::string status;
  for (int i = 0; i < 1000; ++i) status += "A: " + std::to_string(i) + " \x1b[J\r";
  EXPECT_THAT(Split(status + "\nExiting...\n"), ElementsAre("A: 999 ", "Exiting..."));
}

// The player's answers to our questions come apart from its lines: alone on a line, after
// the carriage return of a status line (the status line goes on as if they had not come),
// split between reads, or ended with CR LF. Text that only looks like one stays a line.
TEST(OutputLineSplitterTest, AnswersComeApartFromTheLines) {
  const struct {
    std::vector<std::string> reads;
    std::vector<std::string> lines;
    std::vector<std::string> answers;
  } cases[] = {
      {{"Starting playback...\nANS_TIME_POSITION=1.5\nExiting...\n"},
       {"Starting playback...", "Exiting..."},
       {"ANS_TIME_POSITION=1.5"}},
      {{"A:   0.4 (00.3) of 20.0 \x1b[J\rANS_pause=no\nA:   0.7 (00.7) of 20.0 \x1b[J\r\n"},
       {"A:   0.7 (00.7) of 20.0 "},
       {"ANS_pause=no"}},
      {{"A: 1\r", "AN", "S_LEN", "GTH=20.00\n", "A: 2\r\n"}, {"A: 2"}, {"ANS_LENGTH=20.00"}},
      // The player ends its status line before it answers; it goes on after the answers.
      {{"V:   0.3 \x1b[J\r\nANS_pause=no\nANS_TIME_POSITION=0.4\nV:   0.4 \x1b[J\r",
        "V:   0.5 \x1b[J\r\n", "ANS_LENGTH=3.00\n", "V:   0.6 \x1b[J\r\n\n\nExiting...\n"},
       {"V:   0.6 ", "", "", "Exiting..."},
       {"ANS_pause=no", "ANS_TIME_POSITION=0.4", "ANS_LENGTH=3.00"}},
      {{"A: 9\r\n"}, {"A: 9"}, {}},
      {{"ANS_volume=50.000000\r\nANS_mute=no\r\nnext\r\n"},
       {"next"},
       {"ANS_volume=50.000000", "ANS_mute=no"}},
      {{"AN\n", "ANSWER=1\n", "xANS_pause=yes\n", "A\rANS_\n"},
       {"AN", "ANSWER=1", "xANS_pause=yes"},
       {"ANS_"}},
      {{"V:   0.3 \rFailed to get value of property 'volume'.\nANS_ERROR=PROPERTY_UNAVAILABLE\n",
        "V:   0.5 \r\n"},
       {"V:   0.5 "},
       {"Failed to get value of property 'volume'.", "ANS_ERROR=PROPERTY_UNAVAILABLE"}},
      {{"ANS_" + std::string(600, 'x') + "\n"}, {"ANS_" + std::string(600, 'x')}, {}},
  };
  for (const auto& c : cases) {
    OutputLineSplitter splitter;
    std::vector<std::string> lines;
    std::vector<std::string> answers;
    for (const std::string& read : c.reads) splitter.Feed(read, lines, answers);
    splitter.Finish(lines);
    EXPECT_EQ(lines, c.lines) << c.reads.front();
    EXPECT_EQ(answers, c.answers) << c.reads.front();
  }
}

// Collects what the reader hands over and lets a test wait for the end.
class RecordingSink : public PlayerOutputSink {
 public:
  void OnPlayerLines(std::vector<std::string> lines) override {
    std::lock_guard lock(mutex_);
    EXPECT_FALSE(exited_) << "a line after the end";
    for (std::string& line : lines) lines_.push_back(std::move(line));
  }
  void OnPlayerExited(int exit_code) override {
    std::lock_guard lock(mutex_);
    EXPECT_FALSE(exited_) << "a second end";
    exited_ = true;
    code_ = exit_code;
    changed_.notify_all();
  }
  int WaitForExit(std::chrono::milliseconds limit = 20s) {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(changed_.wait_for(lock, limit, [this] { return exited_; })) << "no end";
    return code_;
  }
  void OnReaderPace() override {
    std::lock_guard lock(mutex_);
    EXPECT_FALSE(exited_) << "a beat after the end";
    ++beats_;
    changed_.notify_all();
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool WaitForBeats(int beats) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 20s, [&] { return beats_ >= beats; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  bool exited_ = false;
  int code_ = -1;
  int beats_ = 0;
};

std::unique_ptr<PlayerProcess> StartFake(RecordingSink& sink, std::vector<std::string> commands,
                                         std::string folder = "",
                                         ProcessPriority priority = ProcessPriority::kNormal,
                                         std::chrono::milliseconds pace = {}) {
  PlayerProcess::StartResult started = PlayerProcess::Start(
      {FAKE_PLAYER, std::move(commands), std::move(folder), priority}, sink, pace);
  EXPECT_NE(started.player, nullptr) << started.error;
  return std::move(started.player);
}

std::unique_ptr<PlayerProcess> StartPaced(RecordingSink& sink, std::vector<std::string> commands,
                                          std::chrono::milliseconds pace) {
  return StartFake(sink, std::move(commands), "", ProcessPriority::kNormal, pace);
}

// With a beat an hour apart, only what the pace leaves out ever reaches the sink: the end,
// a stop and a hurry are not put off until the beat.
TEST(PlayerProcessTest, APacedReaderWaitsForItsBeatButNotForTheEndAStopOrAHurry) {
  constexpr auto kHour = std::chrono::milliseconds(std::chrono::hours(1));
  RecordingSink ending;
  auto ended = StartPaced(ending, {"out:a\\n", "out:b\\n", "exit:4"}, kHour);
  EXPECT_EQ(ending.WaitForExit(), 4);
  EXPECT_THAT(ending.Lines(), ElementsAre("a", "b"));

  RecordingSink stopped;
  auto stopping = StartPaced(stopped, {"sleep:20000"}, kHour);
  stopping->Stop();
  EXPECT_EQ(stopped.WaitForExit(), kStoppedExitCode);

  RecordingSink hurried;
  auto hurrying = StartPaced(hurried, {"out:an answer\\n", "sleep:20000"}, kHour);
  for (int i = 0; i < 400 && hurried.Lines().empty(); ++i) {
    hurrying->Hurry();
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_THAT(hurried.Lines(), ElementsAre("an answer"));
}

// A paced reader beats while the player runs and never after its end, and a player that
// writes far more between two beats than the pipe holds loses none of it.
TEST(PlayerProcessTest, APacedReaderBeatsAndLosesNothingOfABurst) {
  RecordingSink beating;
  auto player = StartPaced(beating, {"sleep:20000"}, 10ms);
  EXPECT_TRUE(beating.WaitForBeats(3));
  player->Stop();
  EXPECT_EQ(beating.WaitForExit(), kStoppedExitCode);

  RecordingSink flooded;
  auto flooding = StartPaced(flooded, {"lines:200000", "exit:0"}, 50ms);
  EXPECT_EQ(flooded.WaitForExit(60s), 0);
  const std::vector<std::string> lines = flooded.Lines();
  ASSERT_EQ(lines.size(), 200000u);
  EXPECT_EQ(lines.front(), "line 0");
  EXPECT_EQ(lines.back(), "line 199999");
}

TEST(PlayerProcessTest, DeliversLinesInOrderAndThenTheExitCode) {
  RecordingSink sink;
  auto player =
      StartFake(sink, {"out:a\\x00b\\r\\ncd\\n", "sleep:50", "out:ef\\rgh\\nlast", "exit:3"});
  EXPECT_EQ(sink.WaitForExit(), 3);
  EXPECT_THAT(sink.Lines(), ElementsAre("ab", "cd", "gh"));
}

TEST(PlayerProcessTest, OutputAndErrorArriveAsOneStreamInOrder) {
  RecordingSink sink;
  auto player = StartFake(sink, {"out:one\\n", "err:two\\n", "out:three", "err:\\n", "exit:1"});
  EXPECT_EQ(sink.WaitForExit(), 1);
  EXPECT_THAT(sink.Lines(), ElementsAre("one", "two", "three"));
}

#ifdef _WIN32
// Windows exit codes are 32 bits wide; a crash's code (0xC0000005) reads as a signed number.
TEST(PlayerProcessTest, ACrashCodeReadsAsASignedNumber) {
  RecordingSink sink;
  auto player = StartFake(sink, {"exit:-1073741819"});
  EXPECT_EQ(sink.WaitForExit(), -1073741819);
}
#endif

// A path from UTF-8 text, whatever the system's narrow code page.
std::filesystem::path Utf8Path(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Whether two spellings name the same folder; a trailing delimiter does not count.
bool SameFolder(std::string a, std::string b) {
  const auto normal = [](std::string text) {
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
    return std::filesystem::weakly_canonical(Utf8Path(text));
  };
  return normal(std::move(a)) == normal(std::move(b));
}

TEST(PlayerProcessTest, ThePlayerGetsASilentInputItsFolderAndItsPriority) {
  TempFolder folder;
  // A raise that the system refuses leaves the player at normal priority.
  const struct {
    int position;
    const char* posix;
    const char* refused;
    const char* windows;
  } cases[] = {
      {0, "nice:19", "nice:19", "class:idle"}, {1, "nice:10", "nice:10", "class:below-normal"},
      {2, "nice:0", "nice:0", "class:normal"}, {3, "nice:-5", "nice:0", "class:above-normal"},
      {4, "nice:-10", "nice:0", "class:high"}, {7, "nice:0", "nice:0", "class:normal"},
  };
  for (const auto& c : cases) {
    RecordingSink sink;
    auto player = StartFake(sink, {"stdin", "where"}, folder.Path(), PriorityAt(c.position));
    EXPECT_EQ(sink.WaitForExit(), 0);
    const std::vector<std::string> lines = sink.Lines();
    ASSERT_EQ(lines.size(), 3u) << c.position;
    EXPECT_EQ(lines[0], "stdin:silent");
    EXPECT_TRUE(SameFolder(lines[1].substr(4), folder.Path())) << lines[1];
#ifdef _WIN32
    EXPECT_EQ(lines[2], c.windows) << c.position;
#else
    EXPECT_THAT(lines[2], ::testing::AnyOf(c.posix, c.refused)) << c.position;
#endif
  }
}

#ifndef _WIN32  // nice values and shell wrappers are POSIX's
TEST(PlayerProcessTest, AWrapperThatStartsItsPlayerAtOnceStartsItAtThePriority) {
  TempFolder folder;
  // The wrapper's child reads its priority the moment it runs.
  const std::string wrapper = folder.Write("mplayer", "#!/bin/sh\nexec nice\n");
  ::chmod(wrapper.c_str(), 0755);
  for (int run = 0; run < 20; ++run) {
    RecordingSink sink;
    PlayerProcess::StartResult started =
        PlayerProcess::Start({wrapper, {}, folder.Path(), ProcessPriority::kBelowNormal}, sink);
    ASSERT_NE(started.player, nullptr) << started.error;
    EXPECT_EQ(sink.WaitForExit(), 0);
    EXPECT_THAT(sink.Lines(), ElementsAre("10")) << "run " << run;
  }
  // The program's own priority stays as it was.
  errno = 0;
  EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), 0);
}
#endif

TEST(PlayerProcessTest, ARelativeProgramPathCountsFromOurFolderNotThePlayers) {
  TempFolder folder;
  RecordingSink sink;
  const std::string relative =
      std::filesystem::relative(FAKE_PLAYER, std::filesystem::current_path()).string();
  auto player = PlayerProcess::Start({relative, {"out:ran\\n"}, folder.Path()}, sink).player;
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(sink.WaitForExit(), 0);
  EXPECT_THAT(sink.Lines(), ElementsAre("ran"));
}

TEST(PlayerProcessTest, AStartThatFailsReportsTheError) {
#ifdef _WIN32
  constexpr int kMissing = ERROR_FILE_NOT_FOUND;
#else
  constexpr int kMissing = ENOENT;
#endif
  TempFolder folder;
  folder.Write("not a program/mplayer", "text\n");
  folder.Write("text.exe", "text\n");
  const struct {
    std::string program;
    std::optional<int> error;  // any error where the systems differ
  } cases[] = {
      {folder.File("missing"), kMissing},
      {folder.File("not a program"), std::nullopt},  // a folder
      {folder.File("text.exe"), std::nullopt},       // neither runnable nor a program
  };
  for (const auto& c : cases) {
    RecordingSink sink;
    const PlayerProcess::StartResult started = PlayerProcess::Start({c.program, {}, ""}, sink);
    EXPECT_EQ(started.player, nullptr) << c.program;
    EXPECT_EQ(started.stage, StartStage::kProcess) << c.program;
    EXPECT_NE(started.error, 0) << c.program;
    if (c.error) {
      EXPECT_EQ(started.error, *c.error) << c.program;
    }
  }
}

// The stand-in as the player, in a folder and under a name with blanks and letters outside
// any single-byte code page.
TEST(PlayerProcessTest, NamesAndArgumentsReachThePlayerExactly) {
  TempFolder folder;
  const std::string program = folder.File("Fő mappa ünnep/mplayer ű.exe");
  std::filesystem::create_directories(Utf8Path(folder.File("Fő mappa ünnep")));
  std::filesystem::copy_file(FAKE_PLAYER, Utf8Path(program));
  const std::string working = folder.File("munka ő");
  std::filesystem::create_directories(Utf8Path(working));
  const std::vector<std::string> arguments = {
      "args",          "where",     "a b",        "Árvíztűrő tükörfúrógép", "tab\there", "",
      "quote\"inside", "\"whole\"", "trailing\\", "back\\\\\"slash",        "C:\\x y\\", "-vf",
      "scale=1:2,eq",  "ĳ€😀",
  };
  RecordingSink sink;
  auto player = PlayerProcess::Start({program, arguments, working}, sink).player;
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(sink.WaitForExit(), 0);
  std::vector<std::string> expected;
  for (const std::string& argument : arguments) expected.push_back("arg:" + argument);
  std::vector<std::string> lines = sink.Lines();
  ASSERT_EQ(lines.size(), arguments.size() + 2);
  EXPECT_TRUE(SameFolder(lines[arguments.size()].substr(4), working)) << lines[arguments.size()];
  lines.resize(arguments.size());
  EXPECT_EQ(lines, expected);
}

TEST(PlayerProcessTest, StopReports255AndForcesAPlayerThatIgnoresIt) {
  RecordingSink polite;
  auto player = StartFake(polite, {"out:started\\n", "sleep:10000"});
  std::this_thread::sleep_for(100ms);
  player->Stop();
  EXPECT_EQ(polite.WaitForExit(5s), kStoppedExitCode);

  RecordingSink stubborn;
  auto ignoring = StartFake(stubborn, {"ignore-term", "out:ready\\n", "sleep:20000"});
  for (int i = 0; i < 100 && stubborn.Lines().empty(); ++i) std::this_thread::sleep_for(10ms);
  const auto start = std::chrono::steady_clock::now();
  ignoring->Stop();
  EXPECT_EQ(stubborn.WaitForExit(10s), kStoppedExitCode);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// The player ends with 0 also when it could not open the medium; what it printed tells.
TEST(PlayerProcessTest, ARunThatNeverStartedPlaybackIsAFailure) {
  const std::string opened = "out:Playing a.avi.\\n";
  const std::string started = "out:Starting playback...\\n";
  const std::string ended = "out:\\nExiting... (End of file)\\n";
  const struct {
    const char* name;
    std::vector<std::string> script;
    int code;
  } cases[] = {
      {"not opened", {opened, "out:Failed to open a.avi.\\n", ended, "exit:0"}, 1},
      {"no stream", {opened, "out:No stream found to handle url dvd://1\\n", ended}, 1},
      {"played", {opened, started, "status:3,0", ended, "exit:0"}, 0},
      {"second medium failed after the first played",
       {opened, started, ended, "out:Playing b.avi.\\nFailed to open b.avi.\\n", "exit:0"},
       0},
      {"quiet player that says nothing", {"exit:0"}, 0},
      {"failure with a code of its own", {opened, "exit:2"}, 2},
      {"crash reported, then its own end",
       {opened, started, "out:MPlayer interrupted by signal 6 in module: decode_video\\n",
        "exit:1"},
       1},
  };
  for (const auto& c : cases) {
    RecordingSink sink;
    auto player = StartFake(sink, c.script);
    EXPECT_EQ(sink.WaitForExit(), c.code) << c.name;
  }
}

TEST(PlayerProcessTest, AStopBeforePlaybackStartedStillReports255) {
  RecordingSink sink;
  auto player = StartFake(sink, {"out:Playing a.avi.\\n", "sleep:20000"});
  for (int i = 0; i < 1000 && sink.Lines().empty(); ++i) std::this_thread::sleep_for(10ms);
  player->Stop();
  EXPECT_EQ(sink.WaitForExit(), kStoppedExitCode);
}

// A line that only looks like a crash report (a medium's name or title may hold one) does
// not end a player that goes on printing.
TEST(PlayerProcessTest, APlayerThatGoesOnAfterACrashLineIsNotEnded) {
  const auto grace =
      std::chrono::duration_cast<std::chrono::milliseconds>(PlayerProcess::kStopGrace);
  const long redraws = 3 * grace.count() / 20;  // three graces' worth of status lines
  RecordingSink sink;
  auto player = StartFake(sink, {"out:Playing a.avi.\\n", "out:Starting playback...\\n",
                                 "out:MPlayer interrupted by signal 11 in module: x\\n",
                                 "status:" + std::to_string(redraws) + ",20",
                                 "out:\\nExiting... (End of file)\\n", "exit:0"});
  EXPECT_EQ(sink.WaitForExit(), 0);
  EXPECT_THAT(sink.Lines(), Contains("Exiting... (End of file)"));
}

TEST(SubprocessTest, TerminateEndsTheChildAndWakeEndsAWait) {
  int error = 0;
  std::unique_ptr<Subprocess> child =
      Subprocess::Start({FAKE_PLAYER, {"out:up\\n", "sleep:20000"}, ""}, &error);
  ASSERT_NE(child, nullptr) << error;
  std::string output;
  while (output.empty() && child->Await(5000, false, output)) {
  }
  EXPECT_EQ(output, "up\n");
  // Nothing more comes: only the wake from another thread ends this wait.
  std::thread waker([&] {
    std::this_thread::sleep_for(100ms);
    child->Wake();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(child->Await(10000, false, output));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  waker.join();
  EXPECT_FALSE(child->Ended().has_value());

  child->Terminate();
#ifdef _WIN32
  constexpr int kTerminated = 255;
#else
  constexpr int kTerminated = 128 + SIGTERM;
#endif
  EXPECT_EQ(child->Wait(5000), kTerminated);
  EXPECT_EQ(child->Ended(), kTerminated);
  while (child->Await(5000, false, output)) {
  }
  EXPECT_EQ(output, "up\n");
}

// The child's input takes what fits and never makes the writer wait: a child that does not
// read fills it, and then each write takes nothing. Once the child has ended its input is
// closed, and writing to it neither waits nor raises SIGPIPE (which would end this test).
TEST(SubprocessTest, WritingToTheInputNeverWaits) {
  int error = 0;
  std::unique_ptr<Subprocess> deaf =
      Subprocess::Start({FAKE_PLAYER, {"out:up\n", "sleep:20000"}, ""}, &error);
  ASSERT_NE(deaf, nullptr) << error;
  const std::string command(100, 'c');
  size_t taken = 0;
  int full = 0;
  // Far more than any pipe holds; the loop ends because the writes stop taking bytes.
  for (int i = 0; i < 100000 && full < 3; ++i) {
    const std::optional<size_t> written = deaf->Write(command);
    ASSERT_TRUE(written.has_value());
    taken += *written;
    if (*written == 0) ++full;
  }
  EXPECT_EQ(full, 3);
  EXPECT_GT(taken, 0u);
  EXPECT_LT(taken, 100000u * command.size());
  deaf->Kill();

  std::unique_ptr<Subprocess> gone = Subprocess::Start({FAKE_PLAYER, {"exit:0"}, ""}, &error);
  ASSERT_NE(gone, nullptr) << error;
  EXPECT_EQ(gone->Wait(10000), 0);
  // Where a thread of ours writes the pipe (Windows), the closing shows with its next write.
  std::optional<size_t> written = 0;
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (written && std::chrono::steady_clock::now() < give_up) {
    written = gone->Write(command);
    if (written) std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(written.has_value());
  EXPECT_FALSE(gone->Write("more").has_value());
}

// The stand-in starts a child of its own that shares its output, as a player's helper
// might, and both log their ids.
class PlayerWithChildTest : public ::testing::Test {
 protected:
  // `then`: what the player does once it is ready, before it sleeps.
  std::unique_ptr<PlayerProcess> Start(RecordingSink& sink, std::vector<std::string> then = {}) {
    std::vector<std::string> commands = {"spawn:sleep:20000", "out:ready\\n"};
    commands.insert(commands.end(), then.begin(), then.end());
    commands.push_back("sleep:20000");
    auto player = StartFake(sink, std::move(commands));
    EXPECT_NE(player, nullptr);
    for (int i = 0; i < 1000 && sink.Lines().size() < 2; ++i) std::this_thread::sleep_for(10ms);
    std::vector<std::string> lines = sink.Lines();
    lines.resize(2);
    EXPECT_THAT(lines, ElementsAre(::testing::StartsWith("child:"), "ready"));
    // The child logs itself once it runs.
    for (int i = 0; i < 500 && testing::LoggedPids(log_).size() < 2; ++i) {
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(testing::LoggedPids(log_).size(), 2u);
    return player;
  }
  std::vector<std::int64_t> StillRunning() { return testing::LoggedPidsStillRunning(log_, 2s); }

  TempFolder temp_;
  std::string log_ = temp_.File("player.log");
  testing::ScopedVariable logging_{"FAKE_PLAYER_LOG", log_};
};

TEST_F(PlayerWithChildTest, StopEndsThePlayerAndItsChild) {
  RecordingSink sink;
  auto player = Start(sink);
  player->Stop();
  EXPECT_EQ(sink.WaitForExit(5s), kStoppedExitCode);
  EXPECT_THAT(StillRunning(), ::testing::IsEmpty());
}

// A player that reports a crash and then hangs (its signal handler deadlocked) is ended with
// what it started; the run is a failure with the code of a death by the reported signal.
TEST_F(PlayerWithChildTest, ACrashReportWithoutAnEndEndsThePlayerAndItsChild) {
  RecordingSink sink;
  auto player = Start(sink, {"ignore-term", "out:Playing a.avi.\\nStarting playback...\\n",
                             "out:MPlayer interrupted by signal 11 in module: filter_video\\n"});
  EXPECT_EQ(sink.WaitForExit(10s), 128 + 11);
  EXPECT_THAT(StillRunning(), ::testing::IsEmpty());
  EXPECT_THAT(sink.Lines(), Contains("MPlayer interrupted by signal 11 in module: filter_video"));
}

TEST_F(PlayerWithChildTest, DroppingThePlayerEndsItAndItsChild) {
  RecordingSink sink;
  auto player = Start(sink);
  player.reset();
  EXPECT_EQ(sink.WaitForExit(1s), kStoppedExitCode);
  EXPECT_THAT(StillRunning(), ::testing::IsEmpty());
}

#ifndef _WIN32  // signals, shell wrappers and /proc are POSIX's
TEST(PlayerProcessTest, AKilledPlayerReports128PlusTheSignal) {
  RecordingSink sink;
  auto player = StartFake(sink, {"sleep:10000"});
  ::kill(static_cast<pid_t>(player->id()), SIGKILL);
  EXPECT_EQ(sink.WaitForExit(), 128 + SIGKILL);
}

// A player that runs the stand-in as its child rather than becoming it, logging every run.
class WrappedPlayerTest : public ::testing::Test {
 protected:
  WrappedPlayerTest() {
    wrapper_ = temp_.Write("mplayer", std::string("#!/bin/sh\n'") + FAKE_PLAYER +
                                          "' \"$@\" &\nwait\necho wrapper-ended\nexit 3\n");
    ::chmod(wrapper_.c_str(), 0755);
    testing::SetVariable("FAKE_PLAYER_LOG", log_);
  }
  ~WrappedPlayerTest() override { testing::UnsetVariable("FAKE_PLAYER_LOG"); }

  std::unique_ptr<PlayerProcess> Start(RecordingSink& sink, std::vector<std::string> commands) {
    auto player = PlayerProcess::Start({wrapper_, std::move(commands), "/"}, sink).player;
    EXPECT_NE(player, nullptr);
    for (int i = 0; i < 300 && sink.Lines().empty(); ++i) std::this_thread::sleep_for(10ms);
    return player;
  }
  std::vector<std::int64_t> StillRunning() { return testing::LoggedPidsStillRunning(log_, 500ms); }

  static constexpr auto kGrace = PlayerProcess::kStopGrace;
  TempFolder temp_;
  std::string wrapper_;
  std::string log_ = temp_.File("player.log");
};

TEST_F(WrappedPlayerTest, StopEndsTheWholeGroupThoughTheChildIgnoresTheSignal) {
  RecordingSink sink;
  auto player = Start(sink, {"ignore-term", "out:ready\\n", "sleep:20000"});
  const auto start = std::chrono::steady_clock::now();
  player->Stop();
  EXPECT_EQ(sink.WaitForExit(kGrace + 500ms), kStoppedExitCode);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kGrace + 500ms);
  player.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, kGrace + 1s);
  EXPECT_THAT(StillRunning(), ::testing::IsEmpty());
}

TEST_F(WrappedPlayerTest, DroppingAPlayerEndsItWithinTheGrace) {
  RecordingSink sink;
  auto player = Start(sink, {"ignore-term", "out:ready\\n", "sleep:20000"});
  const auto start = std::chrono::steady_clock::now();
  player.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, kGrace + 1s);
  EXPECT_EQ(sink.WaitForExit(1s), kStoppedExitCode);
  EXPECT_THAT(StillRunning(), ::testing::IsEmpty());
}

TEST_F(WrappedPlayerTest, TheEndIsReportedWhenThePlayerEndsThoughItsChildHoldsTheOutput) {
  // The wrapper gives up waiting at once and ends; its child runs on with the pipe.
  wrapper_ = temp_.Write("mplayer", std::string("#!/bin/sh\n'") + FAKE_PLAYER +
                                        "' \"$@\" &\nsleep 0.2\necho wrapper-ended\nexit 3\n");
  RecordingSink sink;
  auto player = Start(sink, {"out:child\\n", "sleep:20000"});
  EXPECT_EQ(sink.WaitForExit(2s), 3);
  EXPECT_THAT(sink.Lines(), ElementsAre("child", "wrapper-ended"));
  player.reset();
  EXPECT_THAT(StillRunning(), ::testing::IsEmpty());
}

size_t CountEntries(const char* folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                           std::filesystem::directory_iterator()));
}

TEST(PlayerProcessTest, FiveHundredStartsAndStopsLeaveNothingBehind) {
  const auto start_and_stop = [](int i) {
    RecordingSink sink;
    auto player = StartFake(sink, {"out:x\\n", i % 2 == 0 ? "sleep:2000" : "exit:0"});
    player->Stop();
    sink.WaitForExit();
    player.reset();
  };
  // What the first run sets up for good (a sanitizer's own thread starts with the first
  // thread of the process) is counted in.
  start_and_stop(0);
  const size_t descriptors = CountEntries("/proc/self/fd");
  const size_t threads = CountEntries("/proc/self/task");
  for (int i = 1; i < 500; ++i) start_and_stop(i);
  EXPECT_EQ(CountEntries("/proc/self/fd"), descriptors);
  EXPECT_EQ(CountEntries("/proc/self/task"), threads);
  for (const testing::ChildProcess& child : testing::ChildProcesses()) {
    EXPECT_NE(child.state, 'Z') << child.name;
  }
}
#endif

#ifdef _WIN32
TEST(PlayerProcessTest, StartsAndStopsLeaveNoHandleBehind) {
  const auto handles = [] {
    DWORD count = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &count);
    return count;
  };
  // The first start sets up what the process keeps for good.
  {
    RecordingSink sink;
    auto player = StartFake(sink, {"exit:0"});
    sink.WaitForExit();
  }
  const DWORD before = handles();
  for (int i = 0; i < 40; ++i) {
    RecordingSink sink;
    auto player = StartFake(sink, {"out:x\\n", i % 2 == 0 ? "sleep:2000" : "exit:0"});
    player->Stop();
    sink.WaitForExit();
    player.reset();
  }
  EXPECT_EQ(handles(), before);
}
#endif

#ifndef _WIN32  // the real player is installed only where the Linux suite runs

// The real player, on clips the test makes.
class RealPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::optional<std::string> found = FindPlayer("");
    ASSERT_TRUE(found.has_value()) << "mplayer is not installed";
    player_ = *found;
  }
  std::unique_ptr<PlayerProcess> Play(RecordingSink& sink, const std::string& text) {
    const std::optional<bool> knows_aop =
        PlayerKnowsAop(player_, folder_.Path(), {testing::kPatient, {}});
    EXPECT_TRUE(knows_aop.has_value());
    const PlayerArgumentList arguments = ArgumentsForPlayer(text, knows_aop.value_or(false));
    last_text_ = arguments.text;
    auto started = PlayerProcess::Start({player_, arguments.arguments, folder_.Path()}, sink);
    EXPECT_NE(started.player, nullptr);
    return std::move(started.player);
  }

  testing::PrivateHome home_;
  TempFolder folder_;
  std::string player_;
  std::string last_text_;
};

TEST_F(RealPlayerTest, PlaysAGeneratedClipToTheEnd) {
  testing::WriteY4m(folder_.File("clip.y4m"), 64, 48, 10);
  RecordingSink sink;
  auto player = Play(sink, folder_.File("clip.y4m") + " -vo null -ao null");
  EXPECT_EQ(sink.WaitForExit(), 0);
  const std::vector<std::string> lines = sink.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(lines.front(), HasSubstr("MPlayer"));
  EXPECT_THAT(lines, Contains(HasSubstr("Exiting... (End of file)")));
}

// The player ends with 0 for media it could not open; such a run is a failure. Media that
// do play, also without a picture, still end with 0.
TEST_F(RealPlayerTest, MediaThePlayerCannotOpenCountAsFailed) {
  const std::string empty_dvd = folder_.File("empty dvd");
  std::filesystem::create_directories(empty_dvd);
  testing::WriteWav(folder_.File("tone.wav"), 0.3);
  testing::WriteY4m(folder_.File("clip.y4m"), 64, 48, 5);
  const struct {
    std::string media;
    int code;
  } cases[] = {
      {QuotePath(folder_.File("missing.avi")), 1},
      {"file://" + folder_.File("missing.avi"), 1},
      {"http://127.0.0.1:" + std::to_string(testing::ClosedPort()) + "/x.avi", 1},
      {"dvd://1 -dvd-device " + QuotePath(empty_dvd), 1},
      {QuotePath(folder_.File("tone.wav")), 0},
      {QuotePath(folder_.File("clip.y4m")), 0},
  };
  for (const auto& c : cases) {
    RecordingSink sink;
    auto player = Play(sink, c.media + " -vo null -ao null");
    EXPECT_EQ(sink.WaitForExit(60s), c.code) << c.media;
  }
}

TEST_F(RealPlayerTest, StopMidPlayReports255) {
  testing::WriteY4m(folder_.File("long.y4m"), 64, 48, 10, 1);  // ten seconds
  RecordingSink sink;
  auto player = Play(sink, folder_.File("long.y4m") + " -vo null -ao null");
  std::this_thread::sleep_for(500ms);
  player->Stop();
  EXPECT_EQ(sink.WaitForExit(5s), kStoppedExitCode);
}

TEST_F(RealPlayerTest, VolumeNormalizeAndExtraStereoPlay) {
  testing::WriteWav(folder_.File("tone.wav"), 0.3);
  Options options;
  options.custom_volume = options.normalize = options.extra_stereo = true;
  options.volume = 180;
  options.eq = true;
  options.post_processing = options.double_buffer = false;
  options.cache = false;
  const CommandLineServices services{[](const std::string&) { return true; }, {}, {}};
  const std::string designed =
      BuildCommandLine(folder_.File("tone.wav"), "", options, {}, services).text;
  ASSERT_THAT(designed, HasSubstr("-aop \"list=volume,volnorm,extrastereo:volume=180:mul=2.5\""));

  // The text as designed is refused by a current player...
  RecordingSink refused;
  auto plain = PlayerProcess::Start(
      {player_, SplitArguments(designed + " -vo null -ao null"), folder_.Path()}, refused);
  EXPECT_EQ(refused.WaitForExit(), 1);
  EXPECT_THAT(refused.Lines(), Contains(HasSubstr("-aop has been removed")));

  // ...and plays once the plug-ins are filters.
  RecordingSink played;
  auto adapted = Play(played, designed + " -vo null -ao null");
  EXPECT_EQ(played.WaitForExit(), 0);
  EXPECT_THAT(last_text_, HasSubstr("-af equalizer=0:0:0:0:0:0:0:0:0:0,volume=5.11,volnorm,"
                                    "extrastereo=2.5"));
  EXPECT_THAT(played.Lines(), Contains(HasSubstr("Exiting... (End of file)")));
}

#endif

}  // namespace
}  // namespace orv
