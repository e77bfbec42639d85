// `orv --version` and `orv --help`, run as a user runs them: on a machine without a display,
// beside a running copy, and with a file of the same name given as "./--version".
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildProcesses.h"
#include "PrivateHome.h"
#include "ProgramCopy.h"
#include "RunningCopy.h"
#include "SubprocessOutput.h"
#include "TempFolder.h"
#include "core/IniFile.h"
#include "platform/Subprocess.h"

namespace orv {
namespace {

using ::testing::HasSubstr;
using testing::TempFolder;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

constexpr char kVersionLine[] = "Orvane " ORV_VERSION "\n";

struct Finished {
  std::optional<int> code;  // nullopt: still running after the limit
  std::string output;
};

class VersionHelpTest : public ::testing::Test {
 protected:
  VersionHelpTest() {
    fs::create_directories(program_);
    testing::CopyProgram(ORV_PROGRAM, program_);
    fs::create_directories(runtime_);
    ::chmod(runtime_.c_str(), 0700);
    // Never the user's own running copy, nor their settings.
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    ::setenv("USERPROFILE", (temp_.Path() + "profile").c_str(), 1);
    // A machine without any display: a program that made a window here would fail.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
  }

  // Runs the program through the shell with `redirection` applied to it (the pipe that is
  // read takes standard output and standard error unless the redirection moves them); waits
  // up to `limit_ms` for it to end.
  Finished Start(const Strings& arguments, const std::string& redirection, int limit_ms = 5000) {
    Strings shell = {"-c", "exec \"$0\" \"$@\" " + redirection, program_ + "orv"};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    int error = 0;
    auto process = Subprocess::Start({"/bin/sh", shell, temp_.Path()}, &error);
    EXPECT_NE(process, nullptr) << error;
    if (!process) return {};
    Finished run;
    run.output = testing::ReadOutput(*process, std::chrono::milliseconds(limit_ms));
    // The pipe closes a moment before the process counts as ended.
    run.code = process->Wait(1000);
    return run;
  }
  Finished StandardOutput(const Strings& arguments) { return Start(arguments, "2>/dev/null"); }
  Finished StandardError(const Strings& arguments) { return Start(arguments, "2>&1 >/dev/null"); }

  // A copy with a window (drawn off screen) that takes hand-offs, once it answers them.
  std::unique_ptr<Subprocess> StartRunningCopy() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int error = 0;
    auto process = Subprocess::Start({program_ + "orv", {}, program_}, &error);
    ::unsetenv("QT_QPA_PLATFORM");
    EXPECT_NE(process, nullptr) << error;
    EXPECT_TRUE(process && testing::WaitForWindow(socket_));
    return process;
  }

  // Closes a window the orderly way; its saved settings.
  IniFile Close(Subprocess& process) {
    ::kill(static_cast<pid_t>(process.id()), SIGTERM);
    EXPECT_EQ(process.Wait(15000), 0);
    return IniFile(program_ + "orv.ini");
  }

  // The copy asks the player on PATH, the real one, which writes into its home.
  testing::PrivateHome home_;
  TempFolder temp_;
  std::string program_ = temp_.Path() + "program/";
  std::string runtime_ = temp_.Path() + "run";
  std::string socket_ = runtime_ + "/orvane/orv.socket";
};

// Each switch alone: its text on standard output, nothing on standard error, exit code 0, and
// neither a display nor the library that holds the windows is needed.
TEST_F(VersionHelpTest, PrintsToStandardOutputWithoutDisplayOrWindowLibrary) {
  fs::remove(program_ + "liborvane.so");
  // Without the library a start that needs a window fails, so these cannot have used it.
  EXPECT_EQ(StandardOutput({"/m/a.avi"}).code, 1);

  const Finished version = StandardOutput({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.output, kVersionLine);
  const Finished help = StandardOutput({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_THAT(help.output, ::testing::StartsWith("Usage: orv "));
  EXPECT_THAT(help.output, HasSubstr(std::string("Orvane ") + ORV_VERSION));
  EXPECT_EQ(help.output.back(), '\n');
  for (const char* alone : {"--version", "--help"}) {
    const Finished errors = StandardError({alone});
    EXPECT_EQ(errors.code, 0) << alone;
    EXPECT_EQ(errors.output, "") << alone;
  }
}

TEST_F(VersionHelpTest, HelpNamesEverySwitchAndHowToOpenAFileNamedLikeOne) {
  const std::string help = StandardOutput({"--help"}).output;
  for (const char* text : {"-start", "/start", "--version", "--help", "./--version"}) {
    EXPECT_THAT(help, HasSubstr(text));
  }
  for (size_t start = 0, end; start < help.size(); start = end + 1) {
    end = help.find('\n', start);
    EXPECT_LE(end - start, 80u) << "a line wider than a terminal: " << help.substr(start, end);
  }
}

// Output that cannot be written is a failure the caller sees, with the reason.
TEST_F(VersionHelpTest, OutputThatCannotBeWrittenFailsWithAMessage) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* alone : {"--version", "--help"}) {
    const Finished run = Start({alone}, ">/dev/full");
    EXPECT_EQ(run.code, 1) << alone;
    EXPECT_THAT(run.output, HasSubstr("orv: cannot write to standard output")) << alone;
  }
}

sockaddr_un Address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  return address;
}

// A running copy neither hears of these starts nor holds them: a listener of the test's own
// in its place sees no caller, and a real copy leaves them to print.
TEST_F(VersionHelpTest, ARunningCopyIsNotCalled) {
  fs::create_directories(runtime_ + "/orvane");
  ::chmod((runtime_ + "/orvane").c_str(), 0700);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  const sockaddr_un address = Address(socket_);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  for (const char* alone : {"--version", "--help"}) {
    EXPECT_EQ(StandardOutput({alone}).code, 0) << alone;
    const int caller = ::accept(listener, nullptr, nullptr);
    EXPECT_LT(caller, 0) << alone << " called the socket of a running copy";
    if (caller >= 0) ::close(caller);
  }
  ::close(listener);
  fs::remove(socket_);

  auto running = StartRunningCopy();
  ASSERT_TRUE(running);
  const Finished version = StandardOutput({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.output, kVersionLine);
  EXPECT_THAT(StandardOutput({"--help"}).output, ::testing::StartsWith("Usage: orv "));
  EXPECT_TRUE(testing::AnswersHandoffQuery(socket_));
  // A file named like the switch, written with its folder, is handed over as a file.
  const Finished file = StandardOutput({"./--version"});
  EXPECT_EQ(file.code, 0);
  EXPECT_EQ(file.output, "");
  EXPECT_EQ(Close(*running).Value("Main", "LastFile"), temp_.Path() + "--version");
}

// Only either switch alone is answered; any other command line starts the window as ever, the
// first name taken as the media file (made absolute) and the other switches taken out.
struct NotAlone {
  const char* name;
  Strings arguments;
  std::string last_file;
};

void PrintTo(const NotAlone& row, std::ostream* out) { *out << row.name; }

class NotAloneTest : public VersionHelpTest, public ::testing::WithParamInterface<NotAlone> {};

TEST_P(NotAloneTest, StartsTheWindowWithTheFirstNameAsTheFile) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int error = 0;
  auto window = Subprocess::Start({program_ + "orv", GetParam().arguments, program_}, &error);
  ::unsetenv("QT_QPA_PLATFORM");
  ASSERT_NE(window, nullptr) << error;
  ASSERT_TRUE(testing::CatchesSignal(window->id(), SIGTERM));
  const std::string& last_file = GetParam().last_file;
  EXPECT_EQ(Close(*window).Value("Main", "LastFile"),
            last_file.starts_with("@") ? program_ + last_file.substr(1) : last_file);
}

// "@" stands for the folder the program was started in.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, NotAloneTest,
    ::testing::Values(NotAlone{"FileWithItsFolder", {"./--version"}, "@--version"},
                      NotAlone{"VersionThenAFile", {"--version", "/m/a.avi"}, "/m/a.avi"},
                      NotAlone{"AFileThenHelp", {"/m/a.avi", "--help"}, "/m/a.avi"},
                      NotAlone{"OtherCase", {"--Help"}, ""}, NotAlone{"OneDash", {"-version"}, ""}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace orv
