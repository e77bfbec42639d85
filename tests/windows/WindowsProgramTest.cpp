// The whole program for Windows, in a copy of the program folder the installer ships, driven
// from outside through the system's own window calls, as a user's clicks and keys reach it.
// Runs under wine on a virtual X server; every wait is a generous limit for a hung program,
// never a measure of speed.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "core/IniFile.h"
#include "util/WideText.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

constexpr int kLimitMs = 90000;

bool WaitFor(const std::function<bool()>& done, int ms = kLimitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::string Title(HWND window) {
  wchar_t text[512] = {};
  ::GetWindowTextW(window, text, 512);
  return Narrow(text);
}

RECT Frame(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return rect;
}

std::string Where(HWND window) {
  const RECT at = Frame(window);
  return std::to_string(at.left) + "," + std::to_string(at.top) + "-" + std::to_string(at.right) +
         "," + std::to_string(at.bottom);
}

bool Topmost(HWND window) {
  return (::GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// The shown top-level windows of a process, topmost first.
std::vector<HWND> ShownWindows(DWORD process) {
  struct Search {
    DWORD process;
    std::vector<HWND> found;
  } search{process, {}};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner_process = 0;
        ::GetWindowThreadProcessId(window, &owner_process);
        if (owner_process == s->process && ::IsWindowVisible(window)) s->found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The place of `window` in the stacking order, 0 at the top; -1 when it is not shown.
int StackPlace(DWORD process, HWND window) {
  const std::vector<HWND> shown = ShownWindows(process);
  const auto at = std::find(shown.begin(), shown.end(), window);
  return at == shown.end() ? -1 : static_cast<int>(at - shown.begin());
}

// Whether the point of `window`'s client area `at` is seen, not covered by another window.
bool Uncovered(HWND window, POINT at) {
  ::ClientToScreen(window, &at);
  return ::GetAncestor(::WindowFromPoint(at), GA_ROOT) == window;
}

// A click into a client area, at a place given in the window's designed pixels.
void Click(HWND window, int x, int y) {
  const LPARAM at = MAKELPARAM(x, y);
  ::PostMessageW(window, WM_MOUSEMOVE, 0, at);
  ::PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::PostMessageW(window, WM_LBUTTONUP, 0, at);
}

void PressKey(HWND window, UINT key) {
  ::SetForegroundWindow(window);
  const UINT scan = ::MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
  ::PostMessageW(window, WM_KEYDOWN, key, 1 | (scan << 16));
  ::PostMessageW(window, WM_KEYUP, key, 1 | (scan << 16) | (3u << 30));
}

void SetVariable(const char* name, const std::string& value) {
  ::SetEnvironmentVariableW(Widen(name).c_str(), Widen(value).c_str());
}

// A started program, ended at the latest with the test.
class Program {
 public:
  Program(const std::string& path, const std::vector<std::string>& arguments,
          const std::string& working_folder) {
    std::wstring command = L"\"" + Widen(path) + L"\"";
    for (const std::string& argument : arguments) command += L" \"" + Widen(argument) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    started_ = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                Widen(working_folder).c_str(), &startup, &info_) != 0;
  }
  ~Program() {
    if (!started_) return;
    if (!Exit(0)) ::TerminateProcess(info_.hProcess, 1);
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return started_; }
  DWORD id() const { return info_.dwProcessId; }
  // The exit code once the program has ended within `ms`.
  std::optional<DWORD> Exit(int ms = kLimitMs) const {
    if (::WaitForSingleObject(info_.hProcess, static_cast<DWORD>(ms)) != WAIT_OBJECT_0) {
      return std::nullopt;
    }
    DWORD code = 0;
    ::GetExitCodeProcess(info_.hProcess, &code);
    return code;
  }
  // The first shown window whose title begins with `title`; nullptr after the limit.
  HWND AwaitWindow(const std::string& title) const {
    HWND found = nullptr;
    WaitFor([&] {
      for (HWND window : ShownWindows(id())) {
        if (Title(window).rfind(title, 0) == 0) found = window;
      }
      return found != nullptr || Exit(0).has_value();
    });
    return found;
  }

 private:
  PROCESS_INFORMATION info_{};
  bool started_ = false;
};

// The program folder as installed, copied into a folder of the test's own with the stand-in
// player as its mplayer.exe. The test's temp folder gives the copies a hand-off channel of
// their own, and its profile folder stands for the user's.
class WindowsProgramTest : public ::testing::Test {
 protected:
  WindowsProgramTest() {
    fs::copy(testing::FsPath(ORV_PROGRAM_FOLDER), testing::FsPath(temp_.File("Orvane")),
             fs::copy_options::recursive);
    fs::copy_file(testing::FsPath(FAKE_PLAYER), testing::FsPath(program_ + "mplayer.exe"));
    fs::create_directories(testing::FsPath(temp_.File("temp")));
    fs::create_directories(testing::FsPath(temp_.File("profile")));
    for (const char* name : {"TEMP", "TMP", "USERPROFILE"}) {
      const char* value = std::getenv(name);
      kept_.emplace_back(name, value != nullptr ? value : "");
    }
    SetVariable("TEMP", temp_.File("temp"));
    SetVariable("TMP", temp_.File("temp"));
    SetVariable("USERPROFILE", temp_.File("profile"));
    SetVariable("FAKE_PLAYER_LOG", log_);
    SetVariable("FAKE_PLAYER_SCRIPT", temp_.Write("script.txt", "out:the stand-in plays\\n\n"));
  }

  ~WindowsProgramTest() override {
    for (const auto& [name, value] : kept_) SetVariable(name.c_str(), value);
  }

  std::string Log() const {
    std::ifstream in(testing::FsPath(log_), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Closes the main window as its close box does; whether the program then ended well.
  static bool ClosedWell(const Program& program, HWND main) {
    ::PostMessageW(main, WM_CLOSE, 0, 0);
    return program.Exit() == std::optional<DWORD>(0);
  }

  std::vector<std::pair<std::string, std::string>> kept_;
  TempFolder temp_;
  std::string program_ = temp_.File("Orvane") + "\\";
  std::string log_ = temp_.File("player.log");
  std::string media_ = temp_.Write("a.avi", "not really a film");
};

constexpr char kMainTitle[] = "Orvane " ORV_VERSION " / MPlayer";

TEST_F(WindowsProgramTest, StartRunsThePlayerAndF11ShowsItsOutputBesideTheMainWindow) {
  Program orv(program_ + "orv.exe", {media_}, program_);
  ASSERT_TRUE(orv.started());
  HWND main = orv.AwaitWindow(kMainTitle);
  ASSERT_NE(main, nullptr) << "no main window";
  // The caption names the player once it has told its version.
  EXPECT_TRUE(WaitFor([&] { return Title(main).find("fake-1.0") != std::string::npos; }))
      << Title(main);

  Click(main, 428, 268);  // Start
  ASSERT_TRUE(WaitFor([&] { return Log().find(media_) != std::string::npos; })) << Log();

  PressKey(main, VK_F11);
  HWND output = orv.AwaitWindow("MPlayer output");
  ASSERT_NE(output, nullptr) << "F11 showed no output window";
  // Kept with the main window: above it, minimised with it, never above other programs.
  EXPECT_EQ(::GetWindow(output, GW_OWNER), main);
  EXPECT_FALSE(Topmost(output));
  // Placed by the system, not over the main window: its Settings and Start buttons stay in
  // sight.
  EXPECT_TRUE(Uncovered(main, {428, 140}))
      << "output " << Where(output) << ", main " << Where(main);
  EXPECT_TRUE(Uncovered(main, {428, 268}));
  EXPECT_TRUE(ClosedWell(orv, main));
}

// The settings panel with "Windows always on top" off and on: on, the main window is topmost
// and takes its panel along, yet a modal dialog still comes above both.
class SettingsPanelTest : public WindowsProgramTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SettingsPanelTest, SitsBesideTheMainWindowAndBelowTheOpenDialog) {
  const bool on_top = GetParam();
  temp_.Write("Orvane/orv.ini", on_top ? "[Main]\r\nOnTop=1\r\n" : "[Main]\r\nOnTop=0\r\n");
  Program orv(program_ + "orv.exe", {}, program_);
  ASSERT_TRUE(orv.started());
  HWND main = orv.AwaitWindow(kMainTitle);
  ASSERT_NE(main, nullptr) << "no main window";

  Click(main, 428, 140);  // Settings ->
  HWND panel = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    for (HWND window : ShownWindows(orv.id())) {
      if (window != main) panel = window;
    }
    return panel != nullptr;
  })) << "no settings panel";
  EXPECT_EQ(::GetWindow(panel, GW_OWNER), main);
  EXPECT_EQ(Topmost(main), on_top);
  EXPECT_TRUE(WaitFor([&] { return Topmost(panel) == on_top; })) << "panel " << Topmost(panel);
  // Against the right edge; where the frame ends, wine and Qt may see a few pixels apart.
  EXPECT_TRUE(WaitFor([&] {
    const RECT at = Frame(panel);
    return std::abs(at.left - Frame(main).right) <= 8 && at.top == Frame(main).top;
  })) << "the panel is not against the main window's right edge: main "
      << Where(main) << ", panel " << Where(panel);

  Click(main, 428, 42);  // Browse: the modal open dialog
  HWND dialog = orv.AwaitWindow("Open file");
  ASSERT_NE(dialog, nullptr) << "no open dialog";
  // The dialog is found as soon as it is made; the system raises it when it is shown.
  EXPECT_TRUE(WaitFor([&] { return StackPlace(orv.id(), dialog) < StackPlace(orv.id(), panel); }))
      << "the settings panel stays above the modal dialog: dialog " << Where(dialog) << ", panel "
      << Where(panel);
  ::PostMessageW(dialog, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !::IsWindowVisible(dialog); }));
  EXPECT_TRUE(ClosedWell(orv, main));
}

INSTANTIATE_TEST_SUITE_P(OnTop, SettingsPanelTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& row) {
                           return std::string(row.param ? "On" : "Off");
                         });

TEST_F(WindowsProgramTest, AClosedMainWindowSavesItsSettingsBesideTheProgram) {
  temp_.Write("Orvane/orv.ini", "[Audio]\r\nVolume=77\r\n");
  Program orv(program_ + "orv.exe", {media_}, program_);
  ASSERT_TRUE(orv.started());
  HWND main = orv.AwaitWindow(kMainTitle);
  ASSERT_NE(main, nullptr) << "no main window";
  ASSERT_TRUE(ClosedWell(orv, main));

  const IniFile saved(program_ + "orv.ini");
  EXPECT_EQ(saved.Value("Audio", "Volume"), "77");
  EXPECT_EQ(saved.Value("Main", "LastFile"), media_);
  EXPECT_EQ(saved.ReadSection("Main").size(), 28u);
  EXPECT_FALSE(fs::exists(testing::FsPath(temp_.File("profile/orv.ini"))));
}

// A second start hands its file to the running window and ends; a relative name counts from
// the folder the second copy was started in.
struct HandedName {
  const char* name;
  std::string given;
  std::string opened;  // empty: the test folder's b.avi
};

void PrintTo(const HandedName& row, std::ostream* out) { *out << row.name; }

class HandoffTest : public WindowsProgramTest, public ::testing::WithParamInterface<HandedName> {};

TEST_P(HandoffTest, ASecondCopyHandsItsFileToTheRunningWindow) {
  const std::string media = temp_.Write("b.avi", "another film");
  Program first(program_ + "orv.exe", {}, program_);
  ASSERT_TRUE(first.started());
  HWND main = first.AwaitWindow(kMainTitle);
  ASSERT_NE(main, nullptr) << "no main window";

  Program second(program_ + "orv.exe", {GetParam().given}, temp_.Path());
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.Exit(), std::optional<DWORD>(0));
  EXPECT_TRUE(ShownWindows(second.id()).empty());
  ASSERT_TRUE(ClosedWell(first, main));

  const IniFile saved(program_ + "orv.ini");
  EXPECT_EQ(saved.Value("Main", "LastFile"), GetParam().opened.empty() ? media : GetParam().opened);
}

INSTANTIATE_TEST_SUITE_P(
    Names, HandoffTest,
    ::testing::Values(HandedName{"Absolute", "Z:\\media\\b.avi", "Z:\\media\\b.avi"},
                      HandedName{"Relative", "b.avi", ""}),
    [](const ::testing::TestParamInfo<HandedName>& row) { return std::string(row.param.name); });

// The program where the installer put it, in a folder the user cannot write: the installer
// test names it in ORV_INSTALLED_FOLDER and takes write access away from it first.
TEST(InstalledProgramTest, KeepsItsSettingsInTheUsersProfileWhenItsFolderCannotBeWritten) {
  const char* folder = std::getenv("ORV_INSTALLED_FOLDER");
  const char* profile = std::getenv("USERPROFILE");
  if (folder == nullptr || profile == nullptr) GTEST_SKIP() << "run by the installer test";
  const std::string per_user = std::string(profile) + "\\orv.ini";
  Program orv(std::string(folder) + "orv.exe", {}, folder);
  ASSERT_TRUE(orv.started());
  HWND main = orv.AwaitWindow(kMainTitle);
  ASSERT_NE(main, nullptr) << "no main window";
  ::PostMessageW(main, WM_CLOSE, 0, 0);
  ASSERT_EQ(orv.Exit(), std::optional<DWORD>(0));

  EXPECT_FALSE(fs::exists(testing::FsPath(std::string(folder) + "orv.ini")));
  const IniFile saved(per_user);
  EXPECT_EQ(saved.ReadSection("Main").size(), 28u) << per_user;
}

}  // namespace
}  // namespace orv
