/*
 * Checks CaptionText against two tables of templates, where %v stands for the program's version
 * and %m for the player's. The first table passes a player version, which may be an empty string;
 * the second passes std::nullopt.
 */
#include "localization/Caption.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(CaptionTextTest, TheVersionsOnceKnownAsTheTemplateSays) {
  const struct {
    const char* caption_template;
    const char* player_version;
    const char* caption;
  } cases[] = {
      {"Orvane %v / MPlayer %m", "1.5 (Debian)", "Orvane 0.1.0 / MPlayer 1.5 (Debian)"},
      // No player, or one without a version: the template as it stands.
      {"Orvane %v / MPlayer %m", "", "Orvane 0.1.0 / MPlayer "},
      {"MPlayer %m, Orvane %v", "1.4", "MPlayer 1.4, Orvane 0.1.0"},
      {"%v %v", "1.4", "0.1.0 0.1.0"},
      {"Lejátszó", "1.4", "Lejátszó"},
      {"", "1.4", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CaptionText(c.caption_template, "0.1.0", std::string(c.player_version)), c.caption)
        << c.caption_template;
  }
}

// A part that names the player goes with the separator after it, or with the one before it when it
// comes last: "Orvane %v | MPlayer %m / x" becomes "Orvane 0.1.0 | x". A lone part keeps its words
// and loses %m.
TEST(CaptionTextTest, WhileThePlayerIsAskedThePartsThatNameItAreLeftOut) {
  const struct {
    const char* caption_template;
    const char* caption;
  } cases[] = {
      {"Orvane %v / MPlayer %m", "Orvane 0.1.0"},
      {"MPlayer %m, Orvane %v", "Orvane 0.1.0"},
      {"Orvane %v - MPlayer %m - Player", "Orvane 0.1.0 - Player"},
      {"Orvane %v | MPlayer %m / x", "Orvane 0.1.0 | x"},
      {"Orvane %v", "Orvane 0.1.0"},
      {"MPlayer %m", "MPlayer"},
      {"%m", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CaptionText(c.caption_template, "0.1.0", std::nullopt), c.caption)
        << c.caption_template;
  }
}

}  // namespace
}  // namespace orv
