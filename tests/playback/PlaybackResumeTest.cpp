/*
 * Checks how playback positions are kept between runs and turned into start seconds. The first
 * tests take the rules alone: which media count, how far before the kept second a start begins,
 * and what an end does to the position. The fixture tests then drive one PlaybackResume through
 * Starting, Observe and Ended, and read the result back with RecallPosition. Starting sets the
 * file that later reports belong to, so a run needs its own Starting before its reports, and Ended
 * or CalledOff closes it.
 */
#include "playback/PlaybackResume.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "PlaybackStates.h"
#include "TempFolder.h"
#include "playback/ExecUnit.h"
#include "playback/ResumePositions.h"

namespace orv {
namespace {

using testing::PlayingAt;
using testing::TempFolder;
using A = ResumeAction;
using E = PlaybackEnd;

// A drive letter with its colon is not taken for a scheme, nor a leading dash for an option. A
// name with a scheme and :// is ruled out, and so is an empty one.
TEST(ResumeRulesTest, OnlyLocalFilesAreRemembered) {
  const struct {
    const char* media;
    bool resumable;
  } cases[] = {
      {"/m/a.avi", true},
      {"C:\\Films\\a.avi", true},
      {"-a.avi", true},
      {"http://radio.example/live", false},
      {"mms://server/stream", false},
      {"dvd://1", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsResumable(c.media), c.resumable) << c.media;
}

// The lead is 5 seconds, so 100 gives 95. A kept second equal to the lead would give 0, and that
// comes back as no start second rather than as 0.
TEST(ResumeRulesTest, AStartBeginsAFewSecondsBeforeTheKeptSecondAndNeverBeforeZero) {
  const struct {
    std::optional<double> kept;
    std::optional<double> start_at;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {0, std::nullopt},
      {3, std::nullopt},
      {kResumeLeadSeconds, std::nullopt},
      {5.5, 0.5},
      {100, 95},
      {7200.25, 7195.25},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResumeStartAt(c.kept), c.start_at) << c.kept.value_or(-1);
  }
}

// With a length of 600, 594 is remembered and 596 forgotten, so the margin at the end lies between
// 4 and 6 seconds. Without a usable length the exit code of an ended player decides: 0 means the
// file was played through, 139 a crash whose position is still worth keeping. Without a position
// the store is left as it is.
TEST(ResumeRulesTest, WhatTheEndKeeps) {
  const std::optional<double> none;
  const struct {
    const char* what;
    PlaybackEnd end;
    int exit_code;
    std::optional<double> position;
    std::optional<double> length;
    ResumeVerdict verdict;
  } cases[] = {
      {"stopped in the middle", E::kStopped, kStoppedExitCode, 100, 600, {A::kRemember, 100}},
      {"closed in the middle", E::kClosing, 0, 100, 600, {A::kRemember, 100}},
      {"stopped, length unknown", E::kStopped, kStoppedExitCode, 100, none, {A::kRemember, 100}},
      {"played to its end", E::kEnded, 0, 599.8, 600, {A::kForget}},
      {"ended at the end, length unknown", E::kEnded, 0, 100, none, {A::kForget}},
      {"a length of 0 is none", E::kEnded, 0, 100, 0, {A::kForget}},
      {"quit in the player's window", E::kEnded, 0, 100, 600, {A::kRemember, 100}},
      {"crashed in the middle", E::kEnded, 139, 100, 600, {A::kRemember, 100}},
      {"crashed, length unknown", E::kEnded, 139, 100, none, {A::kRemember, 100}},
      {"crashed at the end", E::kEnded, 139, 598, 600, {A::kForget}},
      {"stopped in the last seconds", E::kStopped, kStoppedExitCode, 596, 600, {A::kForget}},
      {"stopped just before the margin",
       E::kStopped,
       kStoppedExitCode,
       594,
       600,
       {A::kRemember, 594}},
      {"stopped in the first seconds", E::kStopped, kStoppedExitCode, 4, 600, {A::kForget}},
      {"no position reported", E::kStopped, kStoppedExitCode, none, 600, {A::kLeave}},
      {"ended before any report", E::kEnded, 0, none, none, {A::kLeave}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JudgeEnd(c.end, c.exit_code, c.position, c.length), c.verdict) << c.what;
  }
}

class PlaybackResumeTest : public ::testing::Test {
 protected:
  std::optional<double> Kept(const std::string& media) const {
    return RecallPosition(folders_, media);
  }

  // The order of these members matters: folders_ is built from the path of temp_, and resume_ from
  // folders_.
  TempFolder temp_;
  DataFolders folders_{temp_.Path(), temp_.Path() + "profile" + TempFolder::Delimiter()};
  PlaybackResume resume_{folders_};
};

TEST_F(PlaybackResumeTest, AStoppedFileResumesAndAFileToItsEndForgets) {
  EXPECT_EQ(resume_.Starting("/m/a.avi", true), std::nullopt);
  // Ended goes by the last position that counted, here 120.5.
  for (const double second : {1.0, 50.0, 120.5}) resume_.Observe(PlayingAt("/m/a.avi", second));
  // The report after the player's end, and one of another file, are not the position.
  PlaybackState after_end;
  after_end.media = "/m/a.avi";
  after_end.position = 0;
  resume_.Observe(after_end);
  resume_.Observe(PlayingAt("/m/other.avi", 7));
  ASSERT_TRUE(resume_.Ended(E::kStopped, kStoppedExitCode));
  EXPECT_EQ(Kept("/m/a.avi"), 120.5);
  EXPECT_EQ(Kept("/m/other.avi"), std::nullopt);

  // The kept 120.5 less the lead of 5.
  EXPECT_EQ(resume_.Starting("/m/a.avi", true), 115.5);
  // A report without a name is the playing file's.
  PlaybackState unnamed = PlayingAt("", 599.9);
  resume_.Observe(unnamed);
  ASSERT_TRUE(resume_.Ended(E::kEnded, 0));
  EXPECT_EQ(Kept("/m/a.avi"), std::nullopt);
  EXPECT_EQ(resume_.Starting("/m/a.avi", true), std::nullopt);
}

TEST_F(PlaybackResumeTest, NothingIsFollowedWhenOffForAStreamOrAStartThatRanNoPlayer) {
  // A position stored beforehand reveals an unwanted write: 300 has to survive both the run that
  // is off and the one called off.
  ASSERT_TRUE(KeepPosition(folders_, "/m/a.avi", 300));
  // Off: nothing resumed, and the end changes nothing.
  EXPECT_EQ(resume_.Starting("/m/a.avi", false), std::nullopt);
  resume_.Observe(PlayingAt("/m/a.avi", 40));
  // With nothing followed there is nothing to store, and Ended still returns true.
  EXPECT_TRUE(resume_.Ended(E::kStopped, kStoppedExitCode));
  EXPECT_EQ(Kept("/m/a.avi"), 300);

  EXPECT_EQ(resume_.Starting("http://radio.example/live", true), std::nullopt);
  resume_.Observe(PlayingAt("http://radio.example/live", 40, std::nullopt));
  EXPECT_TRUE(resume_.Ended(E::kStopped, kStoppedExitCode));
  EXPECT_EQ(Kept("http://radio.example/live"), std::nullopt);

  // Reports of a start that ran no player change nothing, nor does a later end.
  EXPECT_EQ(resume_.Starting("/m/a.avi", true), 295);
  resume_.Observe(PlayingAt("/m/a.avi", 10));
  resume_.CalledOff();
  resume_.Observe(PlayingAt("/m/a.avi", 20));
  EXPECT_TRUE(resume_.Ended(E::kStopped, kStoppedExitCode));
  EXPECT_EQ(Kept("/m/a.avi"), 300);
  // The fixture only names this folder; neither keeping nor recalling a position here may create
  // it.
  EXPECT_FALSE(std::filesystem::exists(folders_.user_profile_folder));
}

// A playlist's rows, one after the other: each start follows its own file.
TEST_F(PlaybackResumeTest, EachRowOfAPlaylistRunIsKeptOnItsOwn) {
  ASSERT_TRUE(KeepPosition(folders_, "/m/2.avi", 60));
  EXPECT_EQ(resume_.Starting("/m/1.avi", true), std::nullopt);
  resume_.Observe(PlayingAt("/m/1.avi", 598));
  ASSERT_TRUE(resume_.Ended(E::kEnded, 0));
  // 60 less the lead of 5: the end of the first row has not touched this file's entry.
  EXPECT_EQ(resume_.Starting("/m/2.avi", true), 55);
  resume_.Observe(PlayingAt("/m/2.avi", 70));
  ASSERT_TRUE(resume_.Ended(E::kClosing));
  EXPECT_EQ(Kept("/m/1.avi"), std::nullopt);
  EXPECT_EQ(Kept("/m/2.avi"), 70);
}

}  // namespace
}  // namespace orv
