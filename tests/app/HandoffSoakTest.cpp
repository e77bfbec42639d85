// Many second starts handing their files to one running copy leave that copy holding what
// it held after the first: the same descriptors, threads and children, and about the same
// memory.
//
// ORV_SOAK_HANDOFFS sets the number of second starts (100 by default).
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "PrivateHome.h"
#include "ProgramCopy.h"
#include "RunningCopy.h"
#include "TempFolder.h"
#include "core/IniFile.h"
#include "platform/Subprocess.h"

namespace orv {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

int Handoffs() {
  const char* value = std::getenv("ORV_SOAK_HANDOFFS");
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : 100;
}

class HandoffSoakTest : public ::testing::Test {
 protected:
  HandoffSoakTest() {
    fs::create_directories(program_);
    testing::CopyProgram(ORV_PROGRAM, program_);
    // The caption asks the player in the program folder for its version.
    const std::string player = temp_.Write(
        "program/mplayer", std::string("#!/bin/sh\nexec '") + FAKE_PLAYER + "' \"$@\"\n");
    ::chmod(player.c_str(), 0755);
    fs::create_directories(runtime_);
    ::chmod(runtime_.c_str(), 0700);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("USERPROFILE", (temp_.Path() + "profile").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  ~HandoffSoakTest() override { ::unsetenv("XDG_RUNTIME_DIR"); }

  std::unique_ptr<Subprocess> Start(const std::vector<std::string>& arguments) {
    int error = 0;
    auto process = Subprocess::Start({program_ + "orv", arguments, program_}, &error);
    EXPECT_NE(process, nullptr) << error;
    return process;
  }

  // A second start with one file; whether it handed it over and ended.
  bool HandOff(const std::string& file) {
    auto second = Start({file});
    return second && second->Wait(10000) == 0;
  }

  // The copy asks the player on PATH, the real one, which writes into its home.
  testing::PrivateHome home_;
  TempFolder temp_;
  std::string program_ = temp_.Path() + "program/";
  std::string runtime_ = temp_.Path() + "run";
  std::string socket_ = runtime_ + "/orvane/orv.socket";
};

TEST_F(HandoffSoakTest, HandOffsLeakNothingInTheRunningCopy) {
  auto running = Start({});
  ASSERT_TRUE(running);
  ASSERT_TRUE(testing::WaitForWindow(socket_));
  // The questions to the player run once, early, and end by keeping its answers; the first
  // look comes after them, once the copy has settled.
  ASSERT_TRUE(testing::WaitFor(
      [&] {
        return std::filesystem::exists(program_ + "players.ini") ||
               std::filesystem::exists(temp_.Path() + "profile/players.ini");
      },
      120000));
  ASSERT_TRUE(testing::WaitUntilSettled(static_cast<pid_t>(running->id())));
  const int handoffs = Handoffs();
  ASSERT_TRUE(HandOff("/m/0.avi"));
  ASSERT_TRUE(testing::WaitUntilSettled(static_cast<pid_t>(running->id())));
  const testing::ProcessHoldings first = testing::HoldingsOf(running->id());
  for (int i = 1; i < handoffs; ++i) {
    ASSERT_TRUE(HandOff("/m/" + std::to_string(i) + ".avi")) << "hand-off " << i + 1;
  }
  ASSERT_TRUE(testing::WaitUntilSettled(static_cast<pid_t>(running->id())));
  const testing::ProcessHoldings last = testing::HoldingsOf(running->id());

  testing::ExpectNoGrowth("hand-offs: " + std::to_string(handoffs), first, last);

  // Every file arrived: the last one is the window's file.
  ::kill(static_cast<pid_t>(running->id()), SIGTERM);
  ASSERT_EQ(running->Wait(15000), 0);
  EXPECT_EQ(IniFile(program_ + "orv.ini").Value("Main", "LastFile"),
            "/m/" + std::to_string(handoffs - 1) + ".avi");
}

}  // namespace
}  // namespace orv
