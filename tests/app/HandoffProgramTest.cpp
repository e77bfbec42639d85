// Two real copies of the program, each started as a user would: the second hands its command
// line to the first, or starts on its own when it cannot.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildProcesses.h"
#include "ProgramCopy.h"
#include "RunningCopy.h"
#include "TempFolder.h"
#include "core/Handoff.h"
#include "core/IniFile.h"
#include "platform/HandoffChannel.h"
#include "platform/Subprocess.h"

namespace orv {
namespace {

using testing::TempFolder;
using Strings = std::vector<std::string>;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::Plays;
using testing::WaitFor;

constexpr uid_t kNobody = 65534;

using testing::CatchesSignal;

sockaddr_un Address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, path.size());
  return address;
}

// A listener of the test's own; it never answers.
int Listen(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  const sockaddr_un address = Address(path);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 4) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool HasCaller(int listener) {
  const int peer = ::accept(listener, nullptr, nullptr);
  if (peer < 0) return false;
  ::close(peer);
  return true;
}

class HandoffProgramTest : public ::testing::Test {
 protected:
  HandoffProgramTest() {
    fs::create_directories(program_);
    testing::CopyProgram(ORV_PROGRAM, program_);
    fs::create_directories(runtime_);
    ::chmod(runtime_.c_str(), 0700);
    fs::create_directories(temp_.Path() + "tmp");
    const std::string player = temp_.Write(
        "my program/mplayer", std::string("#!/bin/sh\nexec '") + FAKE_PLAYER + "' \"$@\"\n");
    ::chmod(player.c_str(), 0755);
    // Never the user's own running copy, nor their settings.
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    ::setenv("TMPDIR", (temp_.Path() + "tmp").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("USERPROFILE", (temp_.Path() + "profile").c_str(), 1);
    ::setenv("FAKE_PLAYER_LOG", log_.c_str(), 1);
    ::setenv("FAKE_PLAYER_SCRIPT", temp_.Write("script", "sleep:20000\n").c_str(), 1);
  }
  ~HandoffProgramTest() override {
    for (const char* name :
         {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "TMPDIR", "FAKE_PLAYER_LOG", "FAKE_PLAYER_SCRIPT"}) {
      ::unsetenv(name);
    }
  }

  std::unique_ptr<Subprocess> Start(const Strings& arguments, const std::string& folder = "") {
    int error = 0;
    auto process = Subprocess::Start(
        {program_ + "orv", arguments, folder.empty() ? program_ : folder}, &error);
    EXPECT_NE(process, nullptr) << error;
    return process;
  }

  // Whether a copy takes calls on the socket now: any answer to the query counts.
  bool Answers() const { return testing::AnswersHandoffQuery(socket_); }

  // The first copy, once it answers hand-offs; nullptr when it never does. Generous: a
  // copy that starts slowly on a busy machine is still a copy.
  std::unique_ptr<Subprocess> StartRunning(const Strings& arguments = {}) {
    auto process = Start(arguments);
    if (process && !WaitFor([&] { return Answers(); }, 60000)) return nullptr;
    return process;
  }

  // A second start; its exit code, nullopt when it is still running after the limit.
  std::optional<int> HandOff(const Strings& arguments, const std::string& folder = "") {
    auto process = Start(arguments, folder);
    const std::optional<int> code = process->Wait(8000);
    return code;
  }

  // Closes a copy the orderly way; its saved settings.
  IniFile Close(Subprocess& process, int limit_ms = 15000) {
    ::kill(static_cast<pid_t>(process.id()), SIGTERM);
    EXPECT_TRUE(process.Wait(limit_ms).has_value());
    return IniFile(program_ + "orv.ini");
  }

  Strings PlaylistRows() const {
    const IniFile playlist(program_ + "playlist.mpl");
    Strings rows;
    for (const std::string& key : playlist.ReadSection("Media files")) {
      rows.push_back(playlist.ReadString("Media files", key, ""));
    }
    return rows;
  }

  std::string PlayerLog() const { return TempFolder::Read(log_); }

  TempFolder temp_;
  // A blank in the program's path: the command line quotes it.
  std::string program_ = temp_.Path() + "my program/";
  std::string runtime_ = temp_.Path() + "run";
  std::string socket_ = runtime_ + "/orvane/orv.socket";
  std::string log_ = temp_.File("player.log");
};

struct HandoffCase {
  const char* name;
  std::string settings;  // [Main] lines of the running copy
  Strings arguments;     // of the second start; "@" stands for the test's folder
  std::string last_file;
  Strings rows;  // the playlist afterwards
  bool playlist_shown;
};

void PrintTo(const HandoffCase& row, std::ostream* out) { *out << row.name; }

class HandoffCaseTest : public HandoffProgramTest,
                        public ::testing::WithParamInterface<HandoffCase> {};

std::string Expand(std::string text, const std::string& folder) {
  if (text.starts_with("@")) text = folder + text.substr(1);
  return text;
}

TEST_P(HandoffCaseTest, TheSecondStartEndsAndTheRunningCopyTakesItsFiles) {
  const HandoffCase& row = GetParam();
  temp_.Write("my program/orv.ini",
              "[Main]\r\nLastFile=/m/old.avi\r\nPlaylist=0\r\n" + row.settings);
  temp_.Write("my program/playlist.mpl", "[Media files]\r\n0=/m/row.avi\r\n");
  temp_.Write("list.m3u", "/m/l1.avi\r\n/m/l2.avi\r\n");
  auto running = StartRunning();
  ASSERT_TRUE(running);

  Strings arguments;
  for (const std::string& argument : row.arguments)
    arguments.push_back(Expand(argument, temp_.Path()));
  // Started from the test's folder, where relative names lie.
  EXPECT_EQ(HandOff(arguments, temp_.Path()), 0);

  const IniFile saved = Close(*running);
  EXPECT_EQ(saved.Value("Main", "LastFile"), Expand(row.last_file, temp_.Path()));
  EXPECT_EQ(saved.Value("Main", "LastSubFile"), "");
  EXPECT_EQ(saved.Value("Main", "Playlist"), row.playlist_shown ? "1" : "0");
  Strings rows;
  for (const std::string& file : row.rows) rows.push_back(Expand(file, temp_.Path()));
  EXPECT_EQ(PlaylistRows(), rows);
  EXPECT_EQ(PlayerLog(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, HandoffCaseTest,
    ::testing::Values(
        HandoffCase{"OneFileWithBlanks", "", {"/m/a b.avi"}, "/m/a b.avi", {"/m/row.avi"}, false},
        HandoffCase{"TwoFiles",
                    "",
                    {"/m/a.avi", "/m/b b.avi"},
                    "/m/a.avi",
                    {"/m/a.avi", "/m/b b.avi"},
                    true},
        HandoffCase{"PlaylistFileThenAFile",
                    "",
                    {"@list.m3u", "/m/b.avi"},
                    "/m/old.avi",
                    {"/m/row.avi", "/m/l1.avi", "/m/l2.avi"},
                    true},
        HandoffCase{"StartSwitchIsDroppedAndDoesNotStart",
                    "",
                    {"/start", "/m/a.avi"},
                    "/m/a.avi",
                    {"/m/row.avi"},
                    false},
        HandoffCase{"NoArgumentsLeavesTheWindowAlone", "", {}, "/m/old.avi", {"/m/row.avi"}, false},
        HandoffCase{"OnlySwitches", "", {"-start"}, "/m/old.avi", {"/m/row.avi"}, false},
        // The running copy works elsewhere: relative names arrive whole.
        HandoffCase{"RelativeName", "", {"rel a.avi"}, "@rel a.avi", {"/m/row.avi"}, false},
        HandoffCase{"BytesThatAreNotUtf8",
                    "",
                    {"/m/\xe9t\xe9\t1.avi"},
                    "/m/\xe9t\xe9\t1.avi",
                    {"/m/row.avi"},
                    false}),
    [](const auto& row) { return std::string(row.param.name); });

// The player runs in another folder than the one a relative name was given in, and a name
// that is not absolute does not count as one on a local disk.
class RelativeNameTest : public HandoffProgramTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RelativeNameTest, PlaysTheFileOfTheFolderTheNameWasGivenIn) {
  const bool handed_off = GetParam();
  const std::string films = temp_.Path() + "films/";
  const std::string clip = temp_.Write("films/clip.avi", "x");
  temp_.Write("my program/orv.ini", "[Main]\r\nAutoStartCmdLine=1\r\n");
  std::unique_ptr<Subprocess> running;
  if (handed_off) {
    running = StartRunning();
    ASSERT_TRUE(running);
    EXPECT_EQ(HandOff({"clip.avi"}, films), 0);
  } else {
    running = Start({"clip.avi", "-start"}, films);
  }
  ASSERT_TRUE(WaitFor([&] { return Plays(log_, clip) == 1; })) << PlayerLog();
  EXPECT_THAT(PlayerLog(), Not(HasSubstr("-cache")));
  EXPECT_EQ(Close(*running).Value("Main", "LastFile"), clip);
}

INSTANTIATE_TEST_SUITE_P(Starts, RelativeNameTest, ::testing::Bool(),
                         [](const auto& row) { return row.param ? "HandedOff" : "FirstStart"; });

TEST_F(HandoffProgramTest, WithOneInstanceOffTheSecondStartRunsItsOwnWindow) {
  temp_.Write("my program/orv.ini", "[Main]\r\nOneInstanceOnly=0\r\n");
  auto running = StartRunning();
  ASSERT_TRUE(running);
  auto second = Start({"/m/a.avi"});
  ASSERT_TRUE(CatchesSignal(second->id(), SIGTERM));
  EXPECT_FALSE(second->Wait(500).has_value());
  EXPECT_EQ(Close(*second).Value("Main", "LastFile"), "/m/a.avi");
}

TEST_F(HandoffProgramTest, APlayingCopyStopsAndPlaysTheHandedFileOnceThePlayerHasEnded) {
  const std::string first = temp_.Write("first.avi", "x");
  const std::string second = temp_.Write("second.avi", "x");
  auto running = StartRunning({first, "-start"});
  ASSERT_TRUE(running);
  ASSERT_TRUE(WaitFor([&] { return Plays(log_, first) == 1; }));
  EXPECT_EQ(HandOff({second}), 0);
  ASSERT_TRUE(WaitFor([&] { return Plays(log_, second) == 1; })) << PlayerLog();
  EXPECT_EQ(Close(*running).Value("Main", "LastFile"), second);
}

TEST_F(HandoffProgramTest, WithAutoStartAShownPlaylistWithRowsIsWhatPlays) {
  const std::string row = temp_.Write("row.avi", "x");
  temp_.Write("my program/orv.ini", "[Main]\r\nAutoStartCmdLine=1\r\nPlaylist=1\r\n");
  temp_.Write("my program/playlist.mpl", "[Media files]\r\n0=" + row + "\r\n");
  const std::string handed = temp_.Write("handed.avi", "x");
  auto running = StartRunning();
  ASSERT_TRUE(running);
  EXPECT_EQ(HandOff({handed}), 0);
  ASSERT_TRUE(WaitFor([&] { return Plays(log_, row) == 1; })) << PlayerLog();
  EXPECT_EQ(Plays(log_, handed), 0);
  EXPECT_EQ(Close(*running).Value("Main", "LastFile"), handed);
}

TEST_F(HandoffProgramTest, SecondStartsAtTheSameMomentAllDeliver) {
  auto running = StartRunning();
  ASSERT_TRUE(running);
  std::vector<std::unique_ptr<Subprocess>> starts;
  Strings files;
  for (int i = 0; i < 6; ++i) {
    files.push_back("/m/" + std::to_string(i) + ".avi");
    // Playlist files add to the playlist, so every delivery shows.
    starts.push_back(Start({temp_.Write(std::to_string(i) + ".m3u", files.back() + "\r\n")}));
  }
  for (auto& start : starts) EXPECT_EQ(start->Wait(8000), 0);
  Close(*running);
  EXPECT_THAT(PlaylistRows(), ::testing::UnorderedElementsAreArray(files));
}

// Tens of thousands of relative names from a deep folder: the second start hands them all
// over and ends, and the running copy takes each exactly once, in order.
TEST_F(HandoffProgramTest, FiftyThousandNamesAreHandedOverWhole) {
  std::string folder = temp_.Path();
  for (int i = 0; i < 4; ++i)
    folder += "a folder with a long name to make each path longer " + std::to_string(i) + "/";
  fs::create_directories(folder);
  Strings names;
  Strings rows;
  for (int i = 0; i < 50000; ++i) {
    names.push_back("film " + std::to_string(i) + ".avi");
    rows.push_back(folder + names.back());
  }
  auto running = StartRunning();
  ASSERT_TRUE(running);
  auto second = Start(names, folder);
  // Generous: what counts is that it ends, handed off, rather than opening a window.
  const std::optional<int> code = second->Wait(120000);
  ASSERT_EQ(code, 0);
  // Saving fifty thousand rows on a busy machine takes its time.
  const IniFile saved = Close(*running, 120000);
  EXPECT_EQ(saved.Value("Main", "LastFile"), rows.front());
  EXPECT_EQ(saved.Value("Main", "Playlist"), "1");
  const Strings taken = PlaylistRows();
  EXPECT_EQ(taken.size(), rows.size());
  EXPECT_TRUE(taken == rows);  // not printed: fifty thousand rows
}

// Many starts at once against a copy busy with a long playlist that it starts playing after
// each hand-off: every start hands over and ends, each file arrives exactly once, and the
// running copy shows no box. Its window is on a display of its own, where a box would show.
TEST_F(HandoffProgramTest, TwoHundredStartsAtOnceAllHandOverToABusyCopy) {
  // Rows that play: one file that exists, many times.
  const std::string row = temp_.Write("row.avi", "x");
  std::string playlist = "[Media files]\r\n";
  for (int i = 0; i < 20000; ++i) playlist += std::to_string(i) + "=" + row + "\r\n";
  temp_.Write("my program/playlist.mpl", playlist);
  temp_.Write("my program/orv.ini", "[Main]\r\nAutoStartCmdLine=1\r\nPlaylist=1\r\n");
  const std::string display_file = temp_.File("display");
  const std::string pid_file = temp_.File("pid");
  int error = 0;
  auto server = Subprocess::Start(
      {"/usr/bin/xvfb-run",
       {"-a", "-s", "-screen 0 1024x768x24 -ac", "/bin/sh", "-c",
        "echo \"$DISPLAY\" > \"$1\"; echo $$ > \"$2\"; QT_QPA_PLATFORM=xcb exec \"$0\"",
        program_ + "orv", display_file, pid_file},
       program_},
      &error);
  ASSERT_NE(server, nullptr) << error;
  ASSERT_TRUE(WaitFor([&] { return Answers(); }, 60000));
  const pid_t running = std::stoi(TempFolder::Read(pid_file));
  std::string display = TempFolder::Read(display_file);
  display.erase(display.find_last_not_of("\n") + 1);

  std::vector<std::unique_ptr<Subprocess>> starts;
  Strings files;
  for (int i = 0; i < 200; ++i) {
    files.push_back("/m/handed " + std::to_string(i) + ".avi");
    temp_.Write("lists/" + std::to_string(i) + ".m3u", files.back() + "\r\n");
  }
  for (int i = 0; i < 200; ++i)
    starts.push_back(Start({temp_.File("lists/" + std::to_string(i) + ".m3u")}));
  // One time limit for them all: starts that run windows of their own instead fail the test
  // once, not after a wait for each.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  int handed_off = 0;
  for (auto& start : starts) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    handed_off += start->Wait(static_cast<int>(std::max<std::int64_t>(left.count(), 0))) == 0;
  }
  EXPECT_EQ(handed_off, 200);
  ASSERT_TRUE(testing::WaitUntilSettled(running));

  // "Orv - " begins the title of every box of the program's own.
  const std::string boxes = "DISPLAY=" + display + " xdotool search --name '^Orv - ' >/dev/null";
  EXPECT_NE(std::system(boxes.c_str()), 0) << "a box is open";
  ::kill(running, SIGTERM);
  EXPECT_EQ(server->Wait(30000), 0);
  Strings taken = PlaylistRows();
  ASSERT_EQ(taken.size(), 20200u);
  taken.erase(taken.begin(), taken.begin() + 20000);
  EXPECT_THAT(taken, ::testing::UnorderedElementsAreArray(files));
}

TEST_F(HandoffProgramTest, ASocketLeftByAKilledCopyIsReplacedByTheNextStart) {
  auto killed = StartRunning();
  ASSERT_TRUE(killed);
  ::kill(static_cast<pid_t>(killed->id()), SIGKILL);
  killed->Wait(5000);
  ASSERT_TRUE(fs::exists(socket_));
  ASSERT_FALSE(Answers());

  const auto started = Clock::now();
  auto next = Start({"/m/a.avi"});
  ASSERT_TRUE(CatchesSignal(next->id(), SIGTERM));
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(10));
  ASSERT_TRUE(WaitFor([&] { return Answers(); }));
  EXPECT_EQ(HandOff({"/m/b.avi"}), 0);
  EXPECT_EQ(Close(*next).Value("Main", "LastFile"), "/m/b.avi");
}

TEST_F(HandoffProgramTest, AStoppedCopyDoesNotHoldTheNextStartBeyondTheLimit) {
  auto stopped = StartRunning();
  ASSERT_TRUE(stopped);
  ::kill(static_cast<pid_t>(stopped->id()), SIGSTOP);
  const auto started = Clock::now();
  auto next = Start({"/m/a.avi"});
  ASSERT_TRUE(CatchesSignal(next->id(), SIGTERM));
  // The limit of three seconds, and the start-up of a window.
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(8));
  EXPECT_GE(Clock::now() - started, std::chrono::seconds(3));
  EXPECT_EQ(Close(*next).Value("Main", "LastFile"), "/m/a.avi");
  ::kill(static_cast<pid_t>(stopped->id()), SIGCONT);
}

// Without a runtime folder, another user who made the shared temporary folder's name first
// does not switch the single instance off: the copies meet in the user's cache folder.
TEST_F(HandoffProgramTest, AnotherUsersTemporaryFolderDoesNotStopTheHandOff) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to give files away";
  ::unsetenv("XDG_RUNTIME_DIR");
  const std::string taken = temp_.Path() + "tmp/orvane-" + std::to_string(::getuid());
  fs::create_directories(taken);
  ::chmod(taken.c_str(), 0777);
  ASSERT_EQ(::chown(taken.c_str(), kNobody, kNobody), 0);
  ::setenv("XDG_CACHE_HOME", (temp_.Path() + "cache").c_str(), 1);
  socket_ = temp_.Path() + "cache/orvane/run/orv.socket";

  auto running = StartRunning();
  ASSERT_TRUE(running);
  ASSERT_TRUE(Answers());
  EXPECT_EQ(HandOff({"/m/a.avi"}), 0);
  EXPECT_EQ(Close(*running).Value("Main", "LastFile"), "/m/a.avi");
  EXPECT_TRUE(fs::is_empty(taken));
}

// What another user could leave where the program looks: a socket there, or the folder.
struct Foreign {
  const char* name;
  bool folder_owned_by_nobody;
};

class ForeignSocketTest : public HandoffProgramTest,
                          public ::testing::WithParamInterface<Foreign> {};

TEST_P(ForeignSocketTest, IsNeverUsed) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to give files away";
  const std::string folder = runtime_ + "/orvane";
  fs::create_directories(folder);
  ::chmod(folder.c_str(), GetParam().folder_owned_by_nobody ? 0777 : 0700);
  const int listener = Listen(socket_);
  ASSERT_GE(listener, 0);
  if (GetParam().folder_owned_by_nobody) {
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
  } else {
    ASSERT_EQ(::chown(socket_.c_str(), kNobody, kNobody), 0);
  }

  auto next = Start({"/m/a.avi"});
  ASSERT_TRUE(CatchesSignal(next->id(), SIGTERM));
  EXPECT_FALSE(HasCaller(listener));
  EXPECT_EQ(Close(*next).Value("Main", "LastFile"), "/m/a.avi");
  ::close(listener);
}

INSTANTIATE_TEST_SUITE_P(Owners, ForeignSocketTest,
                         ::testing::Values(Foreign{"SocketOfAnotherUser", false},
                                           Foreign{"FolderOfAnotherUser", true}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace orv
