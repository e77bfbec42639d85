// The real program on a private session bus (the test runs under dbus-run-session), as the
// desktop's media panels see it through playerctl and gdbus.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildProcesses.h"
#include "PrivateHome.h"
#include "ProgramCopy.h"
#include "RunningCopy.h"
#include "TempFolder.h"
#include "core/IniFile.h"
#include "platform/RunAndCapture.h"
#include "platform/Subprocess.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::TempFolder;
using Strings = std::vector<std::string>;

// Bounds a single tool run as well as a whole polling wait. WaitFor takes a plain count, so
// callers convert it first: 60 seconds become 60000.
constexpr auto kPatient = std::chrono::seconds(60);
const std::string kObject = "/org/mpris/MediaPlayer2";

// Strips the newline the tools print last, so "Stopped\n" compares equal to "Stopped". Other
// trailing characters, tabs included, stay, and empty text stays empty.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Hands back the text alone. A failed command shows up as text that doesn't match what the test
// expects, not as an error of its own.
std::string Tool(const std::string& program, const Strings& arguments) {
  return Trimmed(RunAndCapture({"/usr/bin/" + program, arguments, ""}, kPatient).text);
}

Strings Players() {
  std::istringstream lines(Tool("playerctl", {"-l"}));
  Strings players;
  for (std::string line; std::getline(lines, line);) players.push_back(line);
  return players;
}

// Waits until the panels list `player`; false when they never do.
bool Listed(const std::string& player) {
  // Each poll asks playerctl afresh and compares whole names, so "orvane.instance7" doesn't count
  // as "orvane".
  return testing::WaitFor(
      [&] {
        const Strings players = Players();
        return std::find(players.begin(), players.end(), player) != players.end();
      },
      std::chrono::milliseconds(kPatient).count());
}

// The destination is fixed to the plain name, so a copy registered under an instance name isn't
// reached. gdbus prints the reply as a tuple, "()" for a method that returns nothing.
std::string Call(const std::string& method, const Strings& arguments = {}) {
  Strings command = {"call",          "--session", "--dest",   "org.mpris.MediaPlayer2.orvane",
                     "--object-path", kObject,     "--method", method};
  // gdbus takes the method's own parameters last, after the options.
  command.insert(command.end(), arguments.begin(), arguments.end());
  return Tool("gdbus", command);
}

class MediaPanelsProgramTest : public ::testing::Test {
 protected:
  MediaPanelsProgramTest() {
    fs::create_directories(program_);
    testing::CopyProgram(ORV_PROGRAM, program_);
    // The runtime folder must belong to the user alone, hence mode 0700. The variables are set
    // here because a program inherits them at its start.
    fs::create_directories(runtime_);
    ::chmod(runtime_.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("USERPROFILE", (temp_.Path() + "profile").c_str(), 1);
  }
  ~MediaPanelsProgramTest() override { ::unsetenv("XDG_RUNTIME_DIR"); }

  std::unique_ptr<Subprocess> Start() {
    int error = 0;
    // An ASSERT can't be used in a function that returns a value, so a failed start is recorded
    // here and the null pointer still goes to the caller.
    auto process = Subprocess::Start({program_ + "orv", {}, program_}, &error);
    EXPECT_NE(process, nullptr) << error;
    return process;
  }

  testing::PrivateHome home_;
  TempFolder temp_;
  // Built from temp_, as is runtime_, so both must stay declared below it. The closing slash lets
  // file names be appended directly.
  std::string program_ = temp_.Path() + "program/";
  std::string runtime_ = temp_.Path() + "run";
};

TEST_F(MediaPanelsProgramTest, ThePanelsSeeTheProgramAndCloseIt) {
  temp_.Write("program/orv.ini", "[Audio]\r\nVolume=77\r\n");
  auto program = Start();
  ASSERT_TRUE(Listed("orvane"));
  EXPECT_EQ(Tool("playerctl", {"-p", "orvane", "status"}), "Stopped");
  // Get returns a variant inside a tuple: the angle brackets mark the variant, the trailing comma
  // a tuple of one.
  EXPECT_EQ(Call("org.freedesktop.DBus.Properties.Get", {"org.mpris.MediaPlayer2", "DesktopEntry"}),
            "(<'orvane'>,)");
  EXPECT_EQ(Call("org.mpris.MediaPlayer2.Raise"), "()");
  // Quit closes the window the orderly way: the settings are saved.
  EXPECT_EQ(Call("org.mpris.MediaPlayer2.Quit"), "()");
  // The settings are read back only after the exit, since closing is what saves them.
  EXPECT_EQ(program->Wait(60'000), 0);
  EXPECT_EQ(IniFile(program_ + "orv.ini").Value("Audio", "Volume"), "77");
  EXPECT_THAT(Players(), Not(::testing::Contains("orvane")));
}

TEST_F(MediaPanelsProgramTest, ASecondCopyTakesANameOfItsOwn) {
  // Both copies share one program folder and one runtime folder; this setting lets them run side
  // by side.
  temp_.Write("program/orv.ini", "[Main]\r\nOneInstanceOnly=0\r\n");
  auto first = Start();
  // The first copy must hold the plain name before the second starts, or the two could race for
  // it.
  ASSERT_TRUE(Listed("orvane"));
  auto second = Start();
  // The suffix is the process id: id 4321 is expected as "orvane.instance4321".
  ASSERT_TRUE(Listed("orvane.instance" + std::to_string(second->id())));
  for (Subprocess* copy : {first.get(), second.get()}) {
    ::kill(static_cast<pid_t>(copy->id()), SIGTERM);
    EXPECT_EQ(copy->Wait(60'000), 0);
  }
}

// With Debian's mplayer playing a clip the test makes, the panels see what plays, where it
// is and how long it is, and their pause and seek reach the player: its next reports say so.
TEST_F(MediaPanelsProgramTest, ThePanelsFollowAndSteerTheRealPlayer) {
  const std::string ffmpeg = "/usr/bin/ffmpeg";
  ASSERT_TRUE(fs::exists(ffmpeg)) << "ffmpeg is not installed";
  // The space is deliberate: the title must keep it, while the URL must carry it as %20.
  const std::string clip = temp_.File("a clip.avi");
  const CaptureResult made =
      RunAndCapture({ffmpeg,
                     {"-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                      "testsrc=size=64x48:rate=10:duration=20", "-c:v", "mpeg4", clip},
                     ""},
                    kPatient);
  ASSERT_TRUE(fs::exists(clip)) << made.text;
  // No picture or sound device: the panels only need the player's reports.
  temp_.Write("program/orv.ini", "[Main]\r\nParameters=-vo null -ao null\r\nPlaylist=0\r\n");
  int error = 0;
  auto program = Subprocess::Start({program_ + "orv", {clip, "-start"}, program_}, &error);
  ASSERT_NE(program, nullptr) << error;
  ASSERT_TRUE(Listed("orvane"));
  // A command is merely a request; the new state shows once the player has reported it, so it is
  // polled.
  const auto eventually = [](const std::function<bool()>& done) {
    return testing::WaitFor(done, std::chrono::milliseconds(kPatient).count());
  };
  const auto position = [] {
    const std::string text = Tool("playerctl", {"-p", "orvane", "position"});
    // std::stod throws on empty text; -1 instead fails both position checks below, and polling
    // goes on.
    return text.empty() ? -1.0 : std::stod(text);
  };
  ASSERT_TRUE(eventually([&] {
    return Tool("playerctl", {"-p", "orvane", "status"}) == "Playing";
  }));
  ASSERT_TRUE(eventually([&] { return position() > 0; }));
  EXPECT_EQ(Tool("playerctl", {"-p", "orvane", "metadata", "xesam:title"}), "a clip.avi");
  // MPRIS counts in microseconds: the 20 second clip gives 20 × 1000000.
  EXPECT_EQ(Tool("playerctl", {"-p", "orvane", "metadata", "mpris:length"}), "20000000");
  EXPECT_THAT(Tool("playerctl", {"-p", "orvane", "metadata", "xesam:url"}),
              ::testing::EndsWith("/a%20clip.avi"));

  Tool("playerctl", {"-p", "orvane", "pause"});
  ASSERT_TRUE(eventually([&] {
    return Tool("playerctl", {"-p", "orvane", "status"}) == "Paused";
  }));
  Tool("playerctl", {"-p", "orvane", "position", "12"});
  // The range leaves room for a seek that doesn't land exactly on 12.
  ASSERT_TRUE(eventually([&] { return position() >= 11 && position() < 14; }))
      << "at " << position();
  // Paused, the position stays where the seek put it.
  const double held = position();
  // Had playback gone on, the position would move by about 1 second, twice the tolerance below.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_NEAR(position(), held, 0.5);

  Tool("playerctl", {"-p", "orvane", "stop"});
  ASSERT_TRUE(eventually([&] {
    return Tool("playerctl", {"-p", "orvane", "status"}) == "Stopped";
  }));
  ::kill(static_cast<pid_t>(program->id()), SIGTERM);
  EXPECT_EQ(program->Wait(60'000), 0);
}

// Without a session bus the program runs as ever, and says nothing of it.
TEST_F(MediaPanelsProgramTest, NoBusNoService) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_NE(bus, nullptr) << "run under dbus-run-session";
  // Copied because unsetenv may invalidate the pointer getenv returned.
  const std::string address = bus;
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // Started while the address is absent, which is what the program inherits. It is put back
  // straight after, so that playerctl can still reach the bus for the last check.
  auto program = Start();
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  // No bus name will appear to wait for, so the signal handler shows that start-up got far enough.
  // Without it SIGTERM would kill the program and the exit code wouldn't be 0.
  ASSERT_TRUE(testing::CatchesSignal(program->id(), SIGTERM));
  ::kill(static_cast<pid_t>(program->id()), SIGTERM);
  std::string output;
  while (program->Await(60'000, true, output)) {
  }
  EXPECT_EQ(program->Wait(60'000), 0);
  // HasSubstr is case-sensitive, so both spellings are checked.
  EXPECT_THAT(output, Not(HasSubstr("Bus")));
  EXPECT_THAT(output, Not(HasSubstr("bus")));
  EXPECT_THAT(Players(), Not(::testing::Contains("orvane")));
}

}  // namespace
}  // namespace orv
