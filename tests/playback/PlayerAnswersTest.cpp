#include "playback/PlayerAnswers.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "EnvironmentVariable.h"
#include "TempFolder.h"
#include "playback/ArgumentSplit.h"
#include "playback/PlayerArguments.h"
#include "playback/PlayerQuestions.h"

namespace orv {
namespace {

using testing::TempFolder;
using namespace std::chrono_literals;

class PlayerAnswersTest : public ::testing::Test {
 protected:
  // A player file; its content sets its size.
  std::string Player(const std::string& name, const std::string& content = "#!/bin/sh\n") {
    const std::string path = temp_.Write("bin/" + name, content);
    ::chmod(path.c_str(), 0755);
    return path;
  }
  static FileStamp Stamp(const std::string& path) {
    const std::optional<FileStamp> stamp = StampOf(path);
    EXPECT_TRUE(stamp.has_value()) << path;
    return stamp.value_or(FileStamp{});
  }
  std::string Store() const {
    return folders_.program_folder + std::string(kPlayerAnswersFileName);
  }

  TempFolder temp_;
  DataFolders folders_{temp_.Path() + "program/", temp_.Path() + "profile/"};
  const PlayerAnswers current_{"1.5 (Debian)", false};
  const PlayerAnswers old_{"1.0rc2", true};
};

TEST_F(PlayerAnswersTest, AnswersComeBackOnlyForTheSameFile) {
  const std::string player = Player("mplayer");
  const FileStamp stamp = Stamp(player);
  EXPECT_EQ(RecallPlayerAnswers(folders_, player, stamp), std::nullopt);  // no store yet
  ASSERT_TRUE(KeepPlayerAnswers(folders_, player, stamp, current_));
  EXPECT_EQ(RecallPlayerAnswers(folders_, player, stamp), current_);

  const struct {
    const char* change;
    std::string path;
    FileStamp stamp;
  } misses[] = {
      {"size", player, {stamp.size + 1, stamp.modified}},
      {"modification time", player, {stamp.size, stamp.modified + 1}},
      {"path", Player("mplayer2"), stamp},
  };
  for (const auto& miss : misses) {
    EXPECT_EQ(RecallPlayerAnswers(folders_, miss.path, miss.stamp), std::nullopt) << miss.change;
  }

  // A replaced player is a new one: its answers take the place of the old ones.
  const std::string replaced = Player("mplayer", "#!/bin/sh\n# another build\n");
  ASSERT_NE(Stamp(replaced), stamp);
  ASSERT_TRUE(KeepPlayerAnswers(folders_, replaced, Stamp(replaced), old_));
  EXPECT_EQ(RecallPlayerAnswers(folders_, replaced, Stamp(replaced)), old_);
  EXPECT_EQ(RecallPlayerAnswers(folders_, player, stamp), std::nullopt);
}

TEST_F(PlayerAnswersTest, EachPlayerKeepsItsOwnAnswersAndGonePlayersAreForgotten) {
  const std::string first = Player("mplayer");
  const std::string second = Player("other/mplayer", "#!/bin/sh\n# other\n");
  const std::string gone = Player("gone/mplayer");
  ASSERT_TRUE(KeepPlayerAnswers(folders_, gone, Stamp(gone), old_));
  ASSERT_TRUE(KeepPlayerAnswers(folders_, first, Stamp(first), current_));
  std::filesystem::remove(gone);
  ASSERT_TRUE(KeepPlayerAnswers(folders_, second, Stamp(second), old_));
  EXPECT_EQ(RecallPlayerAnswers(folders_, first, Stamp(first)), current_);
  EXPECT_EQ(RecallPlayerAnswers(folders_, second, Stamp(second)), old_);
  EXPECT_EQ(TempFolder::Read(Store()).find(gone), std::string::npos);
  // Paths differ by case on this system: two players.
  const std::string upper = Player("MPlayer");
  EXPECT_EQ(RecallPlayerAnswers(folders_, upper, Stamp(first)), std::nullopt);
}

TEST_F(PlayerAnswersTest, ADamagedOrUnreadableStoreIsNoAnswerAndIsMended) {
  const std::string player = Player("mplayer");
  const FileStamp stamp = Stamp(player);
  const std::string section = "[Player1]\r\nPath=" + player +
                              "\r\nSize=" + std::to_string(stamp.size) +
                              "\r\nModified=" + std::to_string(stamp.modified) + "\r\n";
  const struct {
    const char* what;
    std::string content;
  } damaged[] = {
      {"bytes", "\x89PNG\r\n\x1a\n\0\0garbage"},
      {"no answer to -aop", section + "Version=1.5\r\n"},
      {"a word for -aop", section + "Version=1.5\r\nAop=yes\r\n"},
      {"no version", section + "Aop=1\r\n"},
      {"a size that is no number", "[Player1]\r\nPath=" + player + "\r\nSize=12x\r\nModified=" +
                                       std::to_string(stamp.modified) +
                                       "\r\nVersion=1\r\nAop=1\r\n"},
  };
  for (const auto& c : damaged) {
    temp_.Write("program/players.ini", c.content);
    EXPECT_EQ(RecallPlayerAnswers(folders_, player, stamp), std::nullopt) << c.what;
    ASSERT_TRUE(KeepPlayerAnswers(folders_, player, stamp, current_)) << c.what;
    EXPECT_EQ(RecallPlayerAnswers(folders_, player, stamp), current_) << c.what;
  }
  // A folder where the store should be: no answers, and nothing breaks.
  std::filesystem::remove(Store());
  std::filesystem::create_directories(Store());
  EXPECT_EQ(RecallPlayerAnswers(folders_, player, stamp), std::nullopt);
}

// Names with line breaks and players that are shell scripts exist on Linux only.
#ifndef _WIN32
TEST_F(PlayerAnswersTest, APathWithALineBreakIsNotKept) {
  const std::string player = Player("line\nfeed");
  EXPECT_FALSE(KeepPlayerAnswers(folders_, player, Stamp(player), current_));
  EXPECT_EQ(RecallPlayerAnswers(folders_, player, Stamp(player)), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(Store()));
}

// The stand-in player, wrapped in a script of its own so that the test can change the file.
class KeptQuestionsTest : public PlayerAnswersTest {
 protected:
  KeptQuestionsTest() { testing::SetVariable("FAKE_PLAYER_LOG", log_); }
  ~KeptQuestionsTest() override {
    testing::UnsetVariable("FAKE_PLAYER_LOG");
    testing::UnsetVariable("FAKE_PLAYER_QUESTIONS");
  }
  std::string Wrapper(const std::string& comment = "") {
    return Player("mplayer",
                  "#!/bin/sh\n# " + comment + "\nexec '" + std::string(FAKE_PLAYER) + "' \"$@\"\n");
  }
  // How many times the player was asked anything, so far.
  size_t Asked() const {
    std::ifstream in(log_);
    size_t runs = 0;
    for (std::string line; std::getline(in, line);) ++runs;
    return runs;
  }
  std::string log_ = temp_.File("player.log");
};

TEST_F(KeptQuestionsTest, APlayerIsAskedOnceUntilItsFileChanges) {
  const std::string player = Wrapper();
  {
    PlayerQuestions first_run(player, "/", folders_);
    EXPECT_EQ(first_run.Recall(), std::nullopt);
    EXPECT_EQ(first_run.KnowsAop(), true);
  }
  EXPECT_EQ(Asked(), 2u);  // its banner and its option list

  // The next run knows the answers at once and asks nothing.
  {
    PlayerQuestions next_run(player, "/", folders_);
    EXPECT_EQ(next_run.Recall(), (PlayerAnswers{"fake-1.0", true}));
    EXPECT_EQ(next_run.KnowsAop(), true);
  }
  EXPECT_EQ(Asked(), 2u);

  // A new build of the player in the same place is asked again, also within a run.
  PlayerQuestions run(player, "/", folders_);
  EXPECT_EQ(run.KnowsAop(), true);
  testing::SetVariable("FAKE_PLAYER_QUESTIONS", "current:0");
  Wrapper("a current build");
  EXPECT_EQ(run.Recall(), std::nullopt);
  EXPECT_EQ(run.KnowsAop(), false);
  EXPECT_EQ(Asked(), 4u);
  EXPECT_EQ(PlayerQuestions(player, "/", folders_).Recall(), (PlayerAnswers{"fake-1.0", false}));
}

TEST_F(KeptQuestionsTest, AnAnswerLaterThanASecondCountsAndANoAnswerIsAskedAgain) {
  const std::string player = Wrapper();
  // A busy machine: the option list comes after 1.5 s. The player is a current one.
  testing::SetVariable("FAKE_PLAYER_QUESTIONS", "current:1500");
  PlayerQuestions questions(player, "/", folders_);
  const std::optional<bool> knows_aop = questions.KnowsAop();
  EXPECT_EQ(knows_aop, false);
  const std::string text = "/m/a.avi -aop \"list=volume,volnorm:volume=180\"";
  EXPECT_EQ(ArgumentsForPlayer(text, knows_aop.value_or(true)).text,
            "/m/a.avi -af volume=5.11,volnorm");

  // No answer within the limit is none: nothing is kept, and the next start asks again.
  testing::SetVariable("FAKE_PLAYER_QUESTIONS", "hang");
  Wrapper("replaced");
  PlayerQuestions hanging(player, "/", folders_, {}, 2s);
  EXPECT_EQ(hanging.KnowsAop(), std::nullopt);
  EXPECT_EQ(hanging.Recall(), std::nullopt);
  const size_t asked = Asked();
  EXPECT_EQ(hanging.KnowsAop(), std::nullopt);
  EXPECT_EQ(Asked(), asked + 2);
}
#endif  // _WIN32

}  // namespace
}  // namespace orv
