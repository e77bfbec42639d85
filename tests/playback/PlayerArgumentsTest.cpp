#include "playback/PlayerArguments.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ChildProcesses.h"
#include "EnvironmentVariable.h"
#include "PrivateHome.h"
#include "TempFolder.h"
#include "platform/Subprocess.h"
#include "playback/ArgumentSplit.h"
#include "playback/PlayerQuestions.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TempFolder;
using namespace std::chrono_literals;

TEST(PlayerVersionFromBannerTest, TakesTheLineThatCarriesTheBanner) {
  const struct {
    const char* output;
    const char* version;
  } cases[] = {
      {"MPlayer 1.5 (Debian), built with gcc-12 (C) 2000-2023 MPlayer Team\nUsage: ...\n",
       "1.5 (Debian)"},
      {"MPlayer UNKNOWN-12 (C) 2000-2023 MPlayer Team\r\n", "UNKNOWN-12"},
      // A user's first run: the player first reports the config file it creates.
      {"Creating config file: /home/u/.mplayer/config\nMPlayer 1.5 (Debian), built with gcc-12 "
       "(C) 2000-2023 MPlayer Team\n",
       "1.5 (Debian)"},
      {"Creating config file: /home/u/.mplayer/config\r\nMPlayer 1.4 (C) 2000-2019\r\n", "1.4"},
      {"mplayer: not found\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PlayerVersionFromBanner(c.output), c.version) << c.output;
}

// The stand-in player, set to hang on every question, logging its runs.
class HangingPlayerTest : public ::testing::Test {
 protected:
  // The variables reach the player through the environment it inherits, so they must be set before
  // a question starts it. log_ is already initialised when this body runs.
  HangingPlayerTest() {
    testing::SetVariable("FAKE_PLAYER_QUESTIONS", "hang");
    testing::SetVariable("FAKE_PLAYER_LOG", log_);
  }
  ~HangingPlayerTest() override {
    testing::UnsetVariable("FAKE_PLAYER_QUESTIONS");
    testing::UnsetVariable("FAKE_PLAYER_LOG");
  }
  TempFolder temp_;
  // Declared after temp_, whose folder it lies in.
  std::string log_ = temp_.File("player.log");
};

// No answer in time is nullopt, distinct from false and from an empty version.
TEST_F(HangingPlayerTest, AQuestionWithoutAnswerIsNoAnswerAndLeavesNoProcess) {
  const auto start = std::chrono::steady_clock::now();
  // A late player is not taken for an old one, nor for one without a version.
  EXPECT_EQ(PlayerKnowsAop(FAKE_PLAYER, "/", {500ms, {}}), std::nullopt);
  EXPECT_EQ(ReadPlayerVersionOf(FAKE_PLAYER, "/", {500ms, {}}), std::nullopt);
  EXPECT_EQ(AskPlayer(FAKE_PLAYER, "/", {500ms, {}}), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
  // One run each for the first two questions and two for AskPlayer, which asks for both the banner
  // and the option list.
  EXPECT_EQ(testing::LoggedPids(log_).size(), 4u);
  EXPECT_THAT(testing::LoggedPidsStillRunning(log_, 500ms), IsEmpty());
}

TEST_F(HangingPlayerTest, GoingAwayCallsOffTheQuestionUnderWay) {
  // Held in an optional so that reset() runs the destructor at a chosen moment, while the player
  // still hangs.
  std::optional<PlayerQuestions> questions(std::in_place, FAKE_PLAYER, "/", std::nullopt);
  questions->Ask();
  // Gives the question time to get under way; without the wait there might be nothing to call off.
  std::this_thread::sleep_for(100ms);
  const auto start = std::chrono::steady_clock::now();
  questions.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_THAT(testing::LoggedPidsStillRunning(log_, 500ms), IsEmpty());

  // Whoever waits for an answer can call the wait off too.
  PlayerQuestions asked(FAKE_PLAYER, "/", std::nullopt);
  std::stop_source stop;
  std::thread caller([&] {
    std::this_thread::sleep_for(100ms);
    stop.request_stop();
  });
  const auto waiting = std::chrono::steady_clock::now();
  // Blocks until the other thread requests the stop, about 100 ms later; the player itself would
  // never answer.
  EXPECT_EQ(asked.KnowsAop(stop.get_token()), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - waiting, 800ms);
  // The checks above are EXPECT, not ASSERT, so this join is reached even when they fail. Leaving
  // the test with a joinable thread would end the whole process.
  caller.join();
}

TEST(PlayerQuestionsTest, AsksOnceAndSharesTheAnswers) {
  TempFolder temp;
  const std::string log = temp.File("player.log");
  testing::SetVariable("FAKE_PLAYER_LOG", log);
  // These three outlive the questions object below, whose callback refers to them.
  std::mutex mutex;
  std::condition_variable told;
  std::optional<std::string> version;
  {
    PlayerQuestions questions(FAKE_PLAYER, "/", std::nullopt, [&](const std::string& v) {
      std::lock_guard lock(mutex);
      version = v;
      told.notify_all();
    });
    std::atomic<int> yes{0};
    std::vector<std::thread> askers;
    for (int i = 0; i < 4; ++i) {
      askers.emplace_back([&] {
        questions.Ask();
        // An empty optional does not equal true, so a missing answer is not counted as a yes.
        if (questions.KnowsAop() == true) ++yes;
      });
    }
    for (std::thread& asker : askers) asker.join();
    EXPECT_EQ(yes, 4);  // the stand-in lists no options, like an old player
    std::unique_lock lock(mutex);
    // The predicate covers a version told before this wait began, when the notification has
    // already passed.
    ASSERT_TRUE(told.wait_for(lock, 5s, [&] { return version.has_value(); }));
    EXPECT_EQ(*version, "fake-1.0");
  }
  testing::UnsetVariable("FAKE_PLAYER_LOG");
  std::ifstream in(log);
  std::vector<std::string> runs;
  for (std::string line; std::getline(in, line);) {
    // A log line holds the process id, then a space and the arguments. Only the arguments are
    // compared; the banner question has none and leaves an empty string.
    const size_t space = line.find(' ');
    runs.push_back(space == std::string::npos ? "" : line.substr(space + 1));
  }
  EXPECT_THAT(runs, ::testing::UnorderedElementsAre("-list-options", "")) << "asked once each";
}

// Volume is a percentage turned into decibels, 20 * log10(volume / 100): 50 gives -6.02 and 255
// gives 8.13. Zero has no logarithm and becomes -200. A setting after the list goes to its plug-in
// by name, extrastereo without mul gets 2.5, and an unknown plug-in is dropped.
TEST(AudioPluginFiltersTest, MapsEachPlugInOntoAFilter) {
  const struct {
    const char* aop;
    const char* filters;
  } cases[] = {
      {"list=volume:volume=100", "volume=0"},
      {"list=volume:volume=255", "volume=8.13"},
      {"list=volume:volume=50", "volume=-6.02"},
      {"list=volume:volume=0", "volume=-200"},
      {"list=volnorm", "volnorm"},
      {"list=extrastereo:mul=3", "extrastereo=3"},
      {"list=extrastereo", "extrastereo=2.5"},
      {"list=volume,volnorm,extrastereo:volume=0:mul=0", "volume=-200,volnorm,extrastereo=0"},
      {"list=unknown", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AudioPluginFilters(c.aop), c.filters) << c.aop;
}

// The text stays as it was, quotes included; only the split arguments lose them.
TEST(ArgumentsForPlayerTest, KeepsTheTextForAPlayerThatKnowsPlugIns) {
  const std::string text = "\"/m/a b.avi\" -aop \"list=volnorm\" -fs";
  const PlayerArgumentList list = ArgumentsForPlayer(text, true);
  EXPECT_EQ(list.text, text);
  EXPECT_THAT(list.arguments, ElementsAre("/m/a b.avi", "-aop", "list=volnorm", "-fs"));
}

// The filters made from -aop join the last -af list, or take the place of -aop when there is none.
// Within one -af list the last volume, equalizer, sub or volnorm wins: -2 from the user and 180
// percent from the plug-in leave 5.11. Repeated pan filters stay, as do repeats in -vf. There yuy2
// becomes format=yuy2 only as a whole entry without parameters.
TEST(ArgumentsForPlayerTest, AdaptsFiltersToACurrentPlayer) {
  const struct {
    const char* text;
    const char* adapted;
  } cases[] = {
      {"/m/a.avi -fs", "/m/a.avi -fs"},
      {"\"/m/a b.avi\" -aop \"list=volume,volnorm:volume=80\" -fs",
       "\"/m/a b.avi\" -af volume=-1.94,volnorm -fs"},
      {"/a -aop \"list=extrastereo:mul=2.5\" -af equalizer=0:0:0:0:0:0:0:0:0:0,sub",
       "/a -af equalizer=0:0:0:0:0:0:0:0:0:0,sub,extrastereo=2.5"},
      {"/a -af x -aop \"list=volnorm\" -af y", "/a -af x -af y,volnorm"},
      {"/a -vf yuy2", "/a -vf format=yuy2"},
      {"/a -vf eq,yuy2,pp,crop=304 -autoq 10", "/a -vf eq,format=yuy2,pp,crop=304 -autoq 10"},
      {"/a -vf yuy2x,yuy2:1,format=yuy2 /yuy2", "/a -vf yuy2x,yuy2:1,format=yuy2 /yuy2"},
      {"/a -vf yuy2 -vf ,yuy2,", "/a -vf format=yuy2 -vf ,format=yuy2,"},
      // The user's volume beside the start volume; the user's equalizer and subwoofer beside
      // the program's; filters allowed many times, and other lists, as they were.
      {"/a -af volume=-2 -aop \"list=volume,volnorm:volume=180\"", "/a -af volume=5.11,volnorm"},
      {"/a -af equalizer=1:1:1:1:1:1:1:1:1:1,sub=60,equalizer=0:0:0:0:0:0:0:0:0:0,sub",
       "/a -af equalizer=0:0:0:0:0:0:0:0:0:0,sub"},
      {"/a -af pan=1:1,pan=1:1,volnorm -af volnorm,volnorm",
       "/a -af pan=1:1,pan=1:1,volnorm -af volnorm"},
      {"/a -vf volume,volume", "/a -vf volume,volume"},
  };
  for (const auto& c : cases) {
    const PlayerArgumentList list = ArgumentsForPlayer(c.text, false);
    EXPECT_EQ(list.text, c.adapted) << c.text;
    // The text and the argument list must describe the same command, whichever of them is used.
    EXPECT_EQ(list.arguments, SplitArguments(list.text)) << c.text;
  }
}

// What control needs comes after the designed text, for an old player and a current one
// alike, with the start second when there is one.
TEST(ArgumentsForPlayerTest, AddsWhatControlNeedsAfterTheDesignedText) {
  // Adding control options writes the text anew, with quotes only where an argument needs them:
  // list=volnorm loses its quotes, the path with a space keeps them. The start second is rounded,
  // so 3600.0004 becomes 3600. Zero, negative and infinite seconds add no -ss.
  const struct {
    const char* text;
    bool knows_aop;
    PlayerControlArguments control;
    const char* given;
  } cases[] = {
      {"\"/m/a b.avi\" -fs", true, {}, "\"/m/a b.avi\" -fs"},
      {"\"/m/a b.avi\" -fs",
       true,
       {true, {}},
       "\"/m/a b.avi\" -fs -slave -softvol -softvol-max 100"},
      {"\"/m/a b.avi\" -aop \"list=volnorm\" -fs",
       true,
       {true, 83.5},
       "\"/m/a b.avi\" -aop list=volnorm -fs -slave -softvol -softvol-max 100 -ss 83.5"},
      {"\"/m/a b.avi\" -aop \"list=volnorm\" -fs",
       false,
       {true, 83.5},
       "\"/m/a b.avi\" -af volnorm -fs -slave -softvol -softvol-max 100 -ss 83.5"},
      {"/a -vf yuy2", false, {true, {}}, "/a -vf format=yuy2 -slave -softvol -softvol-max 100"},
      {"/a", false, {false, 3600.0004}, "/a -ss 3600"},
      // The very start, or a second before it, is no start second.
      {"/a", false, {true, 0}, "/a -slave -softvol -softvol-max 100"},
      {"/a", true, {false, -4}, "/a"},
      {"/a", true, {false, std::numeric_limits<double>::infinity()}, "/a"},
  };
  for (const auto& c : cases) {
    const PlayerArgumentList list = ArgumentsForPlayer(c.text, c.knows_aop, c.control);
    EXPECT_EQ(list.text, c.given) << c.text;
    EXPECT_EQ(list.arguments, SplitArguments(list.text)) << c.text;
  }
}

// A player file in `folder`, startable as this system understands it.
std::string PutPlayer(const TempFolder& temp, const std::string& folder) {
  // Written without the right to run on POSIX, hence the chmod below.
  const std::string path = temp.Write(folder + ProgramFileName("mplayer"), "#!/bin/sh\n");
#ifndef _WIN32
  ::chmod(path.c_str(), 0755);
#endif
  return path;
}

TEST(FindPlayerTest, TheProgramFolderFirstThenEachFolderOfPath) {
#ifdef _WIN32
  constexpr char kSeparator = ';';
#else
  constexpr char kSeparator = ':';
#endif
  TempFolder temp;
  // Passed over: a folder of the player's name, and on POSIX a file nobody may run.
  std::filesystem::create_directories(temp.File("folder/" + ProgramFileName("mplayer")));
#ifndef _WIN32
  // No chmod here, unlike in PutPlayer: the missing right to run is the point.
  temp.Write("unrunnable/mplayer", "#!/bin/sh\n");
#endif
  const std::string installed = PutPlayer(temp, "installed/");
  const std::string second = PutPlayer(temp, "second/");
  const char* old_path = std::getenv("PATH");
  // Copied at once, since changing PATH may invalidate the pointer from getenv.
  const std::string saved = old_path != nullptr ? old_path : "";
  // A missing folder and an empty entry, made by the two separators in a row, come first and must
  // not stop the search. Of the two usable players the one in installed/ stands earlier and wins.
  testing::SetVariable("PATH", temp.File("missing") + kSeparator + kSeparator +
                                   temp.File("folder") + kSeparator + temp.File("unrunnable") +
                                   kSeparator + temp.File("installed") + kSeparator +
                                   temp.File("second"));
  // Asked before the program folder has a player, so the answer has to come from PATH. The second
  // call below finds the new file there although PATH still offers the others.
  const std::optional<std::string> from_path = FindPlayer(temp.File("program/"));
  const std::string own = PutPlayer(temp, "program/");
  const std::optional<std::string> from_program_folder = FindPlayer(temp.File("program/"));
  // Put back before the first ASSERT, which could otherwise leave the test with the changed PATH.
  testing::SetVariable("PATH", saved);
  ASSERT_TRUE(from_path.has_value());
  // Compared as paths, so that a different spelling of the separators does not matter.
  EXPECT_EQ(std::filesystem::path(*from_path), std::filesystem::path(installed));
  EXPECT_EQ(from_program_folder, own);
}

#ifndef _WIN32  // the real player is installed only where the Linux suite runs
// The folder given does not exist, which leaves PATH as the only source.
TEST(FindPlayerTest, FindsTheInstalledPlayer) {
  const std::optional<std::string> installed = FindPlayer("/nonexistent/");
  ASSERT_TRUE(installed.has_value());  // Debian's mplayer is installed for the tests
  EXPECT_TRUE(installed->ends_with("/mplayer"));
}

// A player that answers without listing options gives true, unlike one that runs out of time,
// which gives nullopt.
TEST(PlayerKnowsAopTest, AskesTheInstalledPlayer) {
  const testing::PrivateHome home;
  // Debian's MPlayer 1.5 lists -aop only as a removed option.
  EXPECT_EQ(PlayerKnowsAop(*FindPlayer(""), "/", {testing::kPatient, {}}), false);
  // A player that lists nothing is taken for an old one.
  EXPECT_EQ(PlayerKnowsAop(FAKE_PLAYER, "/"), true);
}
#endif

}  // namespace
}  // namespace orv
