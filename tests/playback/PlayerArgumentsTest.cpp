#include "PlayerArguments.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ArgumentSplit.h"
#include "TempFolder.h"

namespace orv {
namespace {

using ::testing::ElementsAre;
using testing::TempFolder;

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

TEST(ArgumentsForPlayerTest, KeepsTheTextForAPlayerThatKnowsPlugIns) {
  const std::string text = "\"/m/a b.avi\" -aop \"list=volnorm\" -fs";
  const PlayerArgumentList list = ArgumentsForPlayer(text, true);
  EXPECT_EQ(list.text, text);
  EXPECT_THAT(list.arguments, ElementsAre("/m/a b.avi", "-aop", "list=volnorm", "-fs"));
}

TEST(ArgumentsForPlayerTest, TurnsPlugInsIntoFiltersForACurrentPlayer) {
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
  };
  for (const auto& c : cases) {
    const PlayerArgumentList list = ArgumentsForPlayer(c.text, false);
    EXPECT_EQ(list.text, c.adapted) << c.text;
    EXPECT_EQ(list.arguments, SplitArguments(list.text)) << c.text;
  }
}

TEST(FindPlayerTest, PrefersTheProgramFolder) {
  TempFolder folder;
  const std::string own = folder.Write("mplayer", "#!/bin/sh\n");
  ASSERT_EQ(::chmod(own.c_str(), 0755), 0);
  EXPECT_EQ(FindPlayer(folder.Path()), own);
  const std::optional<std::string> installed = FindPlayer(folder.File("elsewhere/"));
  ASSERT_TRUE(installed.has_value());  // Debian's mplayer is installed for the tests
  EXPECT_TRUE(installed->ends_with("/mplayer"));
}

TEST(PlayerKnowsAopTest, AskesTheInstalledPlayer) {
  // Debian's MPlayer 1.5 lists -aop only as a removed option.
  EXPECT_FALSE(PlayerKnowsAop(*FindPlayer(""), "/"));
  // A player that lists nothing is taken for an old one.
  EXPECT_TRUE(PlayerKnowsAop(FAKE_PLAYER, "/"));
}

}  // namespace
}  // namespace orv
