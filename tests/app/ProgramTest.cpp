// The real program, started as a user would, in a program folder of its own.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildProcesses.h"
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

TEST(ProgramWithAPlayerTest, ASignalClosesTheWindowWhileThePlayerLeavesItsQuestionsUnanswered) {
  TempFolder temp;
  const std::string program = temp.Path() + "program/";
  fs::create_directories(program);
  fs::copy_file(ORV_PROGRAM, program + "orv");
  // The player in the program folder comes first; this one never answers a question.
  const std::string player =
      temp.Write("program/mplayer", std::string("#!/bin/sh\nexec '") + FAKE_PLAYER + "' \"$@\"\n");
  ASSERT_EQ(::chmod(player.c_str(), 0755), 0);
  const std::string log = temp.File("player.log");
  ::setenv("FAKE_PLAYER_QUESTIONS", "hang", 1);
  ::setenv("FAKE_PLAYER_LOG", log.c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("USERPROFILE", (temp.Path() + "profile").c_str(), 1);
  // A custom volume needs the player's option list, expand needs the probe.
  temp.Write("program/orv.ini", "[Audio]\r\nCustomVolume=1\r\n[Video]\r\nExpand=1\r\n");
  const std::string media = temp.Write("a.avi", "not really a film");

  int error = 0;
  auto orv = Subprocess::Start({program + "orv", {media, "-start"}, program, 0}, &error);
  ASSERT_NE(orv, nullptr) << error;
  ASSERT_TRUE(CatchesSignal(orv->pid(), SIGTERM));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the questions are out
  orv->Signal(SIGTERM);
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
