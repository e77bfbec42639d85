// The real program, started as a user would, in a program folder of its own.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildProcesses.h"
#include "PrivateHome.h"
#include "ProgramCopy.h"
#include "TempFolder.h"
#include "core/IniFile.h"
#include "platform/Subprocess.h"

namespace orv {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

using testing::CatchesSignal;

class ProgramFolderTest : public ::testing::Test {
 protected:
  ProgramFolderTest() {
    fs::create_directories(program_);
    testing::CopyProgram(ORV_PROGRAM, program_);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("USERPROFILE", (temp_.Path() + "profile").c_str(), 1);
    // Each program gets its own runtime folder, so it never hands its files to another.
    fs::create_directories(temp_.Path() + "run");
    ::setenv("XDG_RUNTIME_DIR", (temp_.Path() + "run").c_str(), 1);
  }
  // Runs the program until it catches `signal`, then sends it; its exit code, nullopt when
  // it did not end.
  static std::optional<int> RunUntilSignalled(const std::string& command,
                                              std::vector<std::string> arguments,
                                              const std::string& folder, int signal = SIGTERM) {
    int error = 0;
    auto program = Subprocess::Start({command, std::move(arguments), folder}, &error);
    if (program == nullptr) {
      ADD_FAILURE() << "the program did not start: " << error;
      return std::nullopt;
    }
    // Signal once the program catches the signal, as the system reports it.
    if (!CatchesSignal(program->id(), signal)) {
      ADD_FAILURE() << "the program never caught signal " << signal;
      ::kill(static_cast<pid_t>(program->id()), SIGKILL);
      return std::nullopt;
    }
    ::kill(static_cast<pid_t>(program->id()), signal);
    return program->Wait(15000);
  }

  // The copy asks the player on PATH, the real one, which writes into its home.
  testing::PrivateHome home_;
  TempFolder temp_;
  std::string program_ = temp_.Path() + "program/";
};

class ProgramTest : public ProgramFolderTest, public ::testing::WithParamInterface<int> {};

TEST_P(ProgramTest, ASignalClosesTheWindowAndSavesEverything) {
  temp_.Write("program/orv.ini", "[Audio]\r\nVolume=77\r\n[Files]\r\nItem1=/m/a.avi\r\n");
  ASSERT_EQ(RunUntilSignalled(program_ + "orv", {"/m/b.avi"}, program_, GetParam()), 0);

  const IniFile saved(program_ + "orv.ini");
  EXPECT_EQ(saved.Value("Audio", "Volume"), "77");
  EXPECT_EQ(saved.Value("Main", "LastFile"), "/m/b.avi");
  EXPECT_EQ(saved.Value("Files", "Item1"), "/m/a.avi");
  EXPECT_EQ(saved.ReadSection("Main").size(), 28u);
  EXPECT_FALSE(fs::exists(temp_.Path() + "profile"));
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

// The window's place and the current playlist row come back at the next start; a place
// that is on no screen any more is left to the window system.
TEST_F(ProgramFolderTest, TheWindowsPlaceAndThePlaylistRowSurviveARestart) {
  const struct {
    const char* what;
    std::string left;
    bool restored;
  } cases[] = {{"on the screen", "37", true}, {"off every screen", "-30000", false}};
  for (const auto& c : cases) {
    temp_.Write("program/orv.ini", "[Main]\r\nPlaylist=1\r\n[Window]\r\nLeft=" + c.left +
                                       "\r\nTop=41\r\nPlaylistRow=1\r\n");
    temp_.Write("program/playlist.mpl",
                "[Media files]\r\n0=/m/a.avi\r\n1=/m/b.avi\r\n2=/m/c.avi\r\n");
    ASSERT_EQ(RunUntilSignalled(program_ + "orv", {}, program_), 0) << c.what;

    // What the program saved is where it stood and what was current.
    const IniFile saved(program_ + "orv.ini");
    EXPECT_EQ(saved.Value("Window", "Left") == c.left, c.restored) << c.what;
    EXPECT_EQ(saved.Value("Window", "Top") == "41", c.restored) << c.what;
    EXPECT_EQ(saved.Value("Window", "PlaylistRow"), "1") << c.what;
  }
}

// Installed, the command is a relative link into the program folder: the program still
// reads and writes the files of the folder it really lies in, not of the link's.
TEST_F(ProgramFolderTest, StartedThroughALinkItKeepsToItsOwnFolder) {
  fs::create_directories(temp_.Path() + "bin");
  fs::create_symlink("../program/orv", temp_.Path() + "bin/orv");
  temp_.Write("program/orv.ini", "[Audio]\r\nVolume=77\r\n");
  ASSERT_EQ(RunUntilSignalled(temp_.Path() + "bin/orv", {}, temp_.Path()), 0);

  const IniFile saved(program_ + "orv.ini");
  EXPECT_EQ(saved.Value("Audio", "Volume"), "77");
  EXPECT_EQ(saved.ReadSection("Main").size(), 28u);
  EXPECT_FALSE(fs::exists(temp_.Path() + "bin/orv.ini"));
  EXPECT_FALSE(fs::exists(temp_.Path() + "orv.ini"));
}

// Start-up ends in an error box that waits for OK: a file that does not exist with the start
// switch, or a default playlist that cannot be read (a socket, which nobody can read, not
// even root).
struct StartUpError {
  const char* name;
  std::vector<std::string> arguments;
  bool unreadable_playlist;
  std::string last_file;
};

void PrintTo(const StartUpError& error_case, std::ostream* out) { *out << error_case.name; }

class StartUpErrorTest : public ProgramFolderTest,
                         public ::testing::WithParamInterface<StartUpError> {};

TEST_P(StartUpErrorTest, ASignalWhileTheErrorBoxIsOpenEndsTheProgramTheOrderlyWay) {
  const StartUpError& error_case = GetParam();
  temp_.Write("program/orv.ini", "[Audio]\r\nVolume=77\r\n[Main]\r\nLastFile=/m/old.avi\r\n");
  const std::string playlist = program_ + "playlist.mpl";
  const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (error_case.unreadable_playlist) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(playlist.size(), sizeof address.sun_path);
    playlist.copy(address.sun_path, playlist.size());
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  int error = 0;
  auto program = Subprocess::Start({program_ + "orv", error_case.arguments, program_}, &error);
  ASSERT_NE(program, nullptr) << error;
  ASSERT_TRUE(CatchesSignal(program->id(), SIGTERM));
  // The box comes up right after the handler is in place.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ::kill(static_cast<pid_t>(program->id()), SIGTERM);
  const std::optional<int> code = program->Wait(15000);
  ::close(socket);
  if (!code) ::kill(static_cast<pid_t>(program->id()), SIGKILL);
  ASSERT_TRUE(code.has_value()) << "the program runs on after the signal";
  EXPECT_EQ(*code, 0);

  // Saved as at a normal close. A signal during the playlist's box ends start-up before the
  // command line is looked at.
  const IniFile saved(program_ + "orv.ini");
  EXPECT_EQ(saved.Value("Audio", "Volume"), "77");
  EXPECT_EQ(saved.Value("Main", "LastFile"), error_case.last_file);
  EXPECT_EQ(saved.ReadSection("Main").size(), 28u);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, StartUpErrorTest,
    ::testing::Values(
        StartUpError{"MissingMedia", {"/nonexistent.avi", "-start"}, false, "/nonexistent.avi"},
        StartUpError{"UnreadablePlaylist", {"/m/b.avi"}, true, "/m/old.avi"}),
    [](const ::testing::TestParamInfo<StartUpError>& row) { return std::string(row.param.name); });

// A session manager ends the program with one SIGTERM, whatever the start-up still had to
// report: here the settings and the playlist, both links to a device that cannot be read.
TEST_F(ProgramFolderTest, OneSignalEndsAStartUpWithTwoErrorsToReport) {
  fs::create_symlink("/dev/null", program_ + "orv.ini");
  fs::create_symlink("/dev/null", program_ + "playlist.mpl");
  int error = 0;
  auto program = Subprocess::Start({program_ + "orv", {"/m/b.avi"}, program_}, &error);
  ASSERT_NE(program, nullptr) << error;
  ASSERT_TRUE(CatchesSignal(program->id(), SIGTERM));
  ::kill(static_cast<pid_t>(program->id()), SIGTERM);
  const std::optional<int> code = program->Wait(15000);
  if (!code) ::kill(static_cast<pid_t>(program->id()), SIGKILL);
  ASSERT_TRUE(code.has_value()) << "the program waits on after one signal";
  EXPECT_EQ(*code, 0);

  // The orderly close saved the settings where they can be written, and left the links.
  const IniFile saved(temp_.Path() + "profile/orv.ini");
  EXPECT_EQ(saved.ReadSection("Main").size(), 28u);
  EXPECT_TRUE(fs::is_symlink(program_ + "orv.ini"));
  EXPECT_TRUE(fs::is_symlink(program_ + "playlist.mpl"));
}

TEST(ProgramWithAPlayerTest, ASignalClosesTheWindowWhileThePlayerLeavesItsQuestionsUnanswered) {
  TempFolder temp;
  const std::string program = temp.Path() + "program/";
  fs::create_directories(program);
  testing::CopyProgram(ORV_PROGRAM, program);
  // The player in the program folder comes first; this one never answers a question.
  const std::string player =
      temp.Write("program/mplayer", std::string("#!/bin/sh\nexec '") + FAKE_PLAYER + "' \"$@\"\n");
  ASSERT_EQ(::chmod(player.c_str(), 0755), 0);
  const std::string log = temp.File("player.log");
  ::setenv("FAKE_PLAYER_QUESTIONS", "hang", 1);
  ::setenv("FAKE_PLAYER_LOG", log.c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("USERPROFILE", (temp.Path() + "profile").c_str(), 1);
  fs::create_directories(temp.Path() + "run");
  ::setenv("XDG_RUNTIME_DIR", (temp.Path() + "run").c_str(), 1);
  // A custom volume needs the player's option list, expand needs the probe.
  temp.Write("program/orv.ini", "[Audio]\r\nCustomVolume=1\r\n[Video]\r\nExpand=1\r\n");
  const std::string media = temp.Write("a.avi", "not really a film");

  int error = 0;
  auto orv = Subprocess::Start({program + "orv", {media, "-start"}, program}, &error);
  ASSERT_NE(orv, nullptr) << error;
  ASSERT_TRUE(CatchesSignal(orv->id(), SIGTERM));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the questions are out
  ::kill(static_cast<pid_t>(orv->id()), SIGTERM);
  // The stop's grace and a second to spare.
  const std::optional<int> code = orv->Wait(2500);
  ::unsetenv("FAKE_PLAYER_QUESTIONS");
  ::unsetenv("FAKE_PLAYER_LOG");
  ASSERT_TRUE(code.has_value()) << "the window did not close";
  EXPECT_EQ(*code, 0);
  EXPECT_FALSE(testing::LoggedPids(log).empty());
  EXPECT_THAT(testing::LoggedPidsStillRunning(log, std::chrono::milliseconds(500)),
              ::testing::IsEmpty());
}

}  // namespace
}  // namespace orv
