// The real program, started as a user would, in a program folder of its own.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "IniFile.h"
#include "Subprocess.h"
#include "TempFolder.h"

namespace orv {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

// Whether the process has a handler for `signal` (its SigCgt mask), waiting up to 15 s.
bool CatchesSignal(pid_t pid, int signal) {
  for (int i = 0; i < 1500; ++i) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("SigCgt:", 0) == 0 &&
          (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

class ProgramTest : public ::testing::TestWithParam<int> {
 protected:
  ProgramTest() {
    fs::create_directories(program_);
    fs::copy_file(ORV_PROGRAM, program_ + "orv");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("USERPROFILE", (temp_.Path() + "profile").c_str(), 1);
  }
  TempFolder temp_;
  std::string program_ = temp_.Path() + "program/";
};

TEST_P(ProgramTest, ASignalClosesTheWindowAndSavesEverything) {
  temp_.Write("program/orv.ini", "[Audio]\r\nVolume=77\r\n[Files]\r\nItem1=/m/a.avi\r\n");
  int error = 0;
  auto program = Subprocess::Start({program_ + "orv", {"/m/b.avi"}, program_, 0}, &error);
  ASSERT_NE(program, nullptr) << error;
  // Signal once the program catches the signal, as the system reports it.
  ASSERT_TRUE(CatchesSignal(program->pid(), GetParam()));
  program->Signal(GetParam());
  const std::optional<int> code = program->Wait(15000);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);

  const IniFile saved(program_ + "orv.ini");
  EXPECT_EQ(saved.Value("Audio", "Volume"), "77");
  EXPECT_EQ(saved.Value("Main", "LastFile"), "/m/b.avi");
  EXPECT_EQ(saved.Value("Files", "Item1"), "/m/a.avi");
  EXPECT_EQ(saved.ReadSection("Main").size(), 27u);
  EXPECT_FALSE(fs::exists(temp_.Path() + "profile"));
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

}  // namespace
}  // namespace orv
